#include "vx_core/aspect.hpp"

#include <array>
#include <utility>

namespace vx_core::aspect {
namespace {
constexpr std::array<std::pair<Aspect, std::string_view>, 4> kNames{{
    {Aspect::Portrait9x16, "9:16"},
    {Aspect::Portrait4x5, "4:5"},
    {Aspect::Square, "1:1"},
    {Aspect::Landscape4x3, "4:3"},
}};
}  // namespace

std::string_view to_text(Aspect a) {
  for (auto& [v, t] : kNames)
    if (v == a) return t;
  return "9:16";
}

std::optional<Aspect> from_text(std::string_view text) {
  for (auto& [v, t] : kNames)
    if (t == text) return v;
  return std::nullopt;
}

}  // namespace vx_core::aspect
