// One-pass list steps of the job modules: each keeps the order of what it
// keeps.

#include <algorithm>
#include <filesystem>
#include <system_error>

#include "vx_jobs/transitions.hpp"

namespace vx_jobs::transitions {

std::optional<std::array<std::uint8_t, 3>> rgb(std::string_view text) {
  if (text.size() != 7 || text[0] != '#') return std::nullopt;
  auto digit = [](char c) -> int {
    if (c >= '0' && c <= '9') return c - '0';
    if (c >= 'a' && c <= 'f') return c - 'a' + 10;
    if (c >= 'A' && c <= 'F') return c - 'A' + 10;
    return -1;
  };
  std::array<std::uint8_t, 3> out{};
  for (std::size_t i = 0; i < 3; ++i) {
    const int hi = digit(text[1 + 2 * i]);
    const int lo = digit(text[2 + 2 * i]);
    if (hi < 0 || lo < 0) return std::nullopt;
    out[i] = static_cast<std::uint8_t>(hi * 16 + lo);
  }
  return out;
}

namespace {

std::array<std::uint8_t, 3> kind_color(Kind kind) {
  switch (kind) {
    case Kind::Tiles:
      return {242, 242, 242};
    case Kind::Torn:
      return {243, 236, 221};
    case Kind::Leak:
      return {255, 168, 80};
    case Kind::ZoomOut:
    case Kind::Dip:
      return {0, 0, 0};
    default:
      return vx_render::transitions::Transition::kDefaultColor;
  }
}

}  // namespace

std::array<std::uint8_t, 3> color_of(const std::optional<std::string>& text, Kind kind) {
  const auto color = text ? rgb(*text) : std::nullopt;
  return color.value_or(kind_color(kind));
}

std::vector<vx_render::transitions::Transition> placed_to_render(std::vector<Placed> placed) {
  std::vector<vx_render::transitions::Transition> out;
  for (const Placed& p : placed) {
    if (!p.join) continue;
    out.push_back({*p.join, p.item.kind, p.item.frames_a, p.item.frames_b,
                   color_of(p.item.color, p.item.kind)});
  }
  return out;
}

}  // namespace vx_jobs::transitions
