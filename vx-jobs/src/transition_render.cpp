#include <algorithm>
#include <array>
#include <string_view>

#include <fmt/format.h>

#include "vx_jobs/transitions.hpp"

namespace vx_jobs::transitions {
namespace {

using vx_render::transitions::Transition;

constexpr std::array<std::string_view, 25> kKindNames = {
    "Whip", "Zoom",  "Flash", "Glitch",   "Blur",    "Circle", "Blob",     "Tiles", "Torn",
    "Leak", "Push",  "Slide", "ZoomIn",   "ZoomOut", "Spin",   "Dissolve", "Dip",   "Split",
    "Iris", "Clock", "Ink",   "Pixelate", "Page",    "Wipe",   "Shake"};

// The kinds whose look uses the colour.
bool coloured(Kind kind) {
  switch (kind) {
    case Kind::Circle:
    case Kind::Blob:
    case Kind::Tiles:
    case Kind::Torn:
    case Kind::Leak:
    case Kind::ZoomOut:
    case Kind::Dip:
      return true;
    default:
      return false;
  }
}

}  // namespace

std::vector<Transition> for_render(const vx_core::schema::plan::EditPlan& plan,
                                   std::span<const std::int64_t> frame_times,
                                   std::span<const Item> items) {
  const auto entries =
      collect_join_entries(plan, plan.output_starts(), frame_times, {0, plan.keeps.size()});
  auto out = placed_to_render(placed_items(items, entries, plan.source_rate.get()));
  std::stable_sort(out.begin(), out.end(),
                   [](const Transition& a, const Transition& b) { return a.join < b.join; });
  out.erase(std::unique(out.begin(), out.end(),
                        [](const Transition& a, const Transition& b) { return a.join == b.join; }),
            out.end());
  return out;
}

std::string key_part(std::span<const Transition> transitions) {
  if (transitions.empty()) return {};
  std::string out = "transitions-v3\n";
  for (const auto& t : transitions) {
    const auto kind = static_cast<std::size_t>(t.kind);
    out += fmt::format("t {} {} {} {}", t.join,
                       kind < kKindNames.size() ? kKindNames[kind] : std::string_view("?"),
                       t.frames_a, t.frames_b);
    if (coloured(t.kind)) out += fmt::format(" [{}, {}, {}]", t.color[0], t.color[1], t.color[2]);
    out += '\n';
  }
  return out;
}

}  // namespace vx_jobs::transitions
