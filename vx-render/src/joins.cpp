#include "vx_render/joins.hpp"

#include <algorithm>

namespace vx_render::transitions {

std::vector<SourceFrames> source_frames(const vx_core::schema::plan::EditPlan& plan,
                                        const std::vector<std::int64_t>& frames,
                                        const std::vector<Transition>& transitions) {
  const auto keep_frames = [&](std::size_t k) {
    const auto& keep = plan.keeps[k];
    const auto from = std::lower_bound(frames.begin(), frames.end(), keep.v_in_pts);
    const auto to = std::lower_bound(from, frames.end(), keep.v_out_pts);
    return std::vector<std::int64_t>(from, to);
  };
  std::vector<SourceFrames> out;
  for (const auto& t : transitions) {
    const std::uint64_t k = t.join;
    if (k + 1 >= plan.keeps.size() || plan.gap_frames_before(k + 1) != 0) continue;
    const auto a = keep_frames(k);
    const auto b = keep_frames(k + 1);
    std::size_t avail_a = a.size();
    std::size_t avail_b = b.size();
    for (const auto& other : transitions) {
      if (other.join + 1 == k) avail_a = a.size() / 2;
    }
    for (const auto& other : transitions) {
      if (other.join == k + 1) avail_b = b.size() / 2;
    }
    const auto wanted = [](std::uint32_t n) { return std::clamp<std::size_t>(n, 1, 30); };
    const std::size_t use_a = std::min(avail_a, wanted(t.frames_a));
    const std::size_t use_b = std::min(avail_b, wanted(t.frames_b));
    if (use_a == 0 || use_b == 0) continue;
    SourceFrames e{t, std::vector<std::int64_t>(a.end() - use_a, a.end()),
                   std::vector<std::int64_t>(b.begin(), b.begin() + use_b)};
    e.transition.frames_a = static_cast<std::uint32_t>(use_a);
    e.transition.frames_b = static_cast<std::uint32_t>(use_b);
    out.push_back(std::move(e));
  }
  return out;
}

}  // namespace vx_render::transitions
