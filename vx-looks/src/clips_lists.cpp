// One-pass list steps of the job modules: each keeps the order of what it
// keeps.

#include <algorithm>

#include "vx_looks/clips.hpp"

namespace vx_jobs::clips::find {

std::vector<Candidate> without_overlaps(
    std::vector<Candidate> candidates,
    std::span<const std::pair<std::uint32_t, std::uint32_t>> taken) {
  std::erase_if(candidates, [&](const Candidate& c) {
    return std::ranges::any_of(taken,
                               [&](const auto& t) { return t.first <= c.w1 && c.w0 <= t.second; });
  });
  return candidates;
}

}  // namespace vx_jobs::clips::find
