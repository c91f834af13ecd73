#include "vx_looks/corner/render_items.hpp"

#include <type_traits>
#include <variant>

namespace vx_jobs::corner::render {

using vx_render::layers::Item;

Item item_at_chunk(const Item& item, double t0) {
  Item out = item;
  out.start_s = item.start_s - t0;
  out.end_s = item.end_s - t0;
  const double skipped = out.start_s < 0 ? -out.start_s : 0;
  if (skipped > 0) out.start_s = 0;
  std::visit(
      [&](auto& s) {
        using S = std::decay_t<decltype(s)>;
        if constexpr (std::is_same_v<S, vx_render::layers::VideoSource>) {
          s.src_in_s += skipped;
          for (auto& k : s.zoom) k.t_s -= t0;
        } else if constexpr (std::is_same_v<S, vx_render::layers::StackedSource>) {
          s.seek_s += skipped;
        } else if constexpr (std::is_same_v<S, vx_render::layers::DrawnSource>) {
          // A single drawn picture looks the same at every moment.
          if (s.frames) s.seek_s += skipped;
        }
      },
      out.source);
  return out;
}

std::vector<Item> items_in_chunk(std::span<const Item> items, double t0, double t1) {
  std::vector<Item> out;
  for (const auto& item : items)
    if (t0 < item.end_s && item.start_s < t1) out.push_back(item_at_chunk(item, t0));
  return out;
}

}  // namespace vx_jobs::corner::render
