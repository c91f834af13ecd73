#pragma once
// The small callables a stage hands to the routines it calls, built the same
// way everywhere: progress scaled into the callee's share of the stage,
// cancel checks, and putting a list into the user's order.

#include <atomic>
#include <cstddef>
#include <functional>
#include <span>
#include <utility>
#include <vector>

#include "vx_media/sidecar.hpp"

namespace vx_jobs::adapters {

using Progress = std::function<void(float)>;

// base + scale × f, in 32-bit floating point.
inline Progress scaled(Progress to, float base, float scale) {
  return [to = std::move(to), base, scale](float f) {
    if (to) to(base + scale * f);
  };
}
// The assembly of cached segments: 0.05 to 1.
inline Progress segments_progress(Progress to) {
  return scaled(std::move(to), 0.05f, 0.95f);
}
// A full render, after 0.01 and 0.08 were reported: 0.08 to 1.
inline Progress full_render_progress(Progress to) {
  return scaled(std::move(to), 0.08f, 0.92f);
}
// The splice of changed frames: 0.02 to 1.
inline Progress splice_progress(Progress to) {
  return scaled(std::move(to), 0.02f, 0.98f);
}

// Yes once the job's token, when there is one, is cancelled.
inline std::function<bool()> token_check(const vx_media::sidecar::CancelToken* token) {
  return [token] { return token && token->is_cancelled(); };
}
// The same, or once the stop flag is set.
inline std::function<bool()> token_or_stop(const vx_media::sidecar::CancelToken* token,
                                           const std::atomic<bool>& stop) {
  return [token, &stop] { return stop.load() || (token && token->is_cancelled()); };
}

// The list in the order's sequence (entry order[0] first) when the order is
// as long as the list and names only positions inside it; otherwise the list
// stays as it is.
template <class T>
void reorder(std::vector<T>& list, std::span<const std::size_t> order) {
  if (order.size() != list.size()) return;
  for (auto i : order)
    if (i >= list.size()) return;
  std::vector<T> moved;
  moved.reserve(list.size());
  for (auto i : order) moved.push_back(list[i]);
  list = std::move(moved);
}

}  // namespace vx_jobs::adapters
