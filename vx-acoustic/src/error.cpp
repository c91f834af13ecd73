#include "vx_acoustic/error.hpp"

#include <fmt/format.h>

#include "vx_core/error.hpp"

namespace vx_acoustic::error {
namespace {

template <class... F>
struct Visit : F... {
  using F::operator()...;
};
template <class... F>
Visit(F...) -> Visit<F...>;

std::string shown(const std::filesystem::path& p) {
  return p.string();
}
std::string q(std::string_view text) {
  return vx_core::error::quoted(text);
}
std::string q(const std::filesystem::path& p) {
  return q(std::string_view(p.native()));
}

}  // namespace

std::string AcousticError::message() const {
  return std::visit(
      Visit{
          [](const Model& e) {
            return fmt::format(
                "[acoustic] {}: Silero VAD model not usable: {}. Run `python3 "
                "scripts/fetch_models.py` to fetch and verify it.",
                shown(e.path), e.msg);
          },
          [](const Inference& e) {
            return fmt::format("[acoustic] {}: VAD inference failed at frame {}: {}", shown(e.path),
                               e.frame, e.msg);
          },
          [](const Io& e) {
            return fmt::format("[acoustic] {}: {}: {}", shown(e.path), e.what, e.source);
          },
          [](const BadArray& e) {
            return fmt::format("[acoustic] {}: invalid array file: {}", shown(e.path), e.msg);
          },
          [](const Invalid& e) { return fmt::format("[acoustic] {}", e.text); },
      },
      kind_);
}

std::string AcousticError::debug_form() const {
  return std::visit(
      Visit{
          [](const Model& e) {
            return fmt::format("Model {{ path: {}, msg: {} }}", q(e.path),
                               q(std::string_view(e.msg)));
          },
          [](const Inference& e) {
            return fmt::format("Inference {{ path: {}, frame: {}, msg: {} }}", q(e.path), e.frame,
                               q(std::string_view(e.msg)));
          },
          [](const Io& e) {
            return fmt::format("Io {{ path: {}, what: {}, source: {} }}", q(e.path), q(e.what),
                               q(std::string_view(e.source)));
          },
          [](const BadArray& e) {
            return fmt::format("BadArray {{ path: {}, msg: {} }}", q(e.path),
                               q(std::string_view(e.msg)));
          },
          [](const Invalid& e) { return fmt::format("Invalid({})", q(std::string_view(e.text))); },
      },
      kind_);
}

}  // namespace vx_acoustic::error
