// The two checks every finished plan passes before it is returned.

#include <fmt/core.h>

#include "vx_plan/planner.hpp"

namespace vx_plan::planner {

namespace {

using vx_core::i128;

// Products of the duration check may not fit even in 128 bits; such a keep
// skips the check.
bool mul_ok(i128 a, i128 b, i128& out) {
  return !__builtin_mul_overflow(a, b, &out);
}

}  // namespace

std::vector<std::string> check_invariants(const EditPlan& plan, const grid::PlanGrid& grid,
                                          const vx_core::avmap::AvClock& clock) {
  std::vector<std::string> bad;
  const i128 rate = plan.source_rate.get();
  if (rate <= 0) grid::broken("valid");
  const i128 tb_num = clock.time_base.get().num();
  const i128 tb_den = clock.time_base.get().den();
  for (std::size_t i = 0; i < plan.keeps.size(); ++i) {
    const auto& k = plan.keeps[i];
    if (k.a_in >= k.a_out || k.v_in_pts >= k.v_out_pts)
      bad.push_back(fmt::format("keep {} is empty", i));
    if (i > 0) {
      const auto& p = plan.keeps[i - 1];
      if (k.v_in_pts < p.v_out_pts || k.a_in < p.a_out)
        bad.push_back(fmt::format("keep {} overlaps keep {}", i, i - 1));
    }
    for (auto t : {k.v_in_pts, k.v_out_pts})
      if (!grid.has_pts(t)) bad.push_back(fmt::format("keep {}: {} is not a frame boundary", i, t));
    {
      i128 audio = 0, video = 0, video2 = 0, diff = 0;
      const i128 alen = static_cast<i128>(k.a_out.value) - k.a_in.value;
      const i128 vlen = static_cast<i128>(k.v_out_pts) - k.v_in_pts;
      if (mul_ok(alen, tb_den, audio) && mul_ok(vlen, tb_num, video) &&
          mul_ok(video, rate, video2) && !__builtin_sub_overflow(audio, video2, &diff) &&
          (diff > tb_den || -diff > tb_den))
        bad.push_back(fmt::format(
            "keep {}: audio length differs from video duration by more than 1 sample", i));
    }
    const std::pair<std::int64_t, std::int64_t> edges[] = {{k.v_in_pts, k.a_in.value},
                                                           {k.v_out_pts, k.a_out.value}};
    for (auto [t, a] : edges) {
      auto exact = clock.samples_exact(t);
      if (!exact) continue;
      auto [num, den] = *exact;
      i128 scaled = 0, diff = 0;
      if (den < 0) {
        num = -num;
        den = -den;
      }
      if (!mul_ok(a, den, scaled) || __builtin_sub_overflow(num, scaled, &diff)) continue;
      if (diff > den || -diff > den)
        bad.push_back(
            fmt::format("keep {}: audio edge {} is more than 1 sample from its video edge", i, a));
    }
  }
  return bad;
}

std::vector<std::string> check_protection(const EditPlan& plan, std::span<const Range> protect,
                                          std::int64_t margin, std::span<const std::int64_t> exempt,
                                          std::optional<std::int64_t> start_pts,
                                          std::optional<std::int64_t> end_pts) {
  std::vector<std::string> bad;
  if (protect.empty() || plan.keeps.empty()) return bad;
  auto exempted = [&](std::int64_t x) {
    for (auto y : exempt)
      if (static_cast<i128>(x) - y < 2 && static_cast<i128>(y) - x < 2) return true;
    return false;
  };
  for (auto [s, e] : protect) {
    bool hit = false;
    for (const auto& k : plan.keeps) hit = hit || (k.a_in.value < e && s < k.a_out.value);
    if (!hit) continue;
    const i128 lo = static_cast<i128>(s) - margin;
    const i128 hi = static_cast<i128>(e) + margin;
    for (std::size_t i = 0; i < plan.keeps.size(); ++i) {
      const auto& k = plan.keeps[i];
      const bool in_free = exempted(k.a_in.value) || (start_pts && k.v_in_pts == *start_pts);
      if (!in_free && lo < k.a_in.value && k.a_in.value < hi)
        bad.push_back(
            fmt::format("keep {} edge {} is inside protected word {}..{}", i, k.a_in.value, s, e));
      const bool out_free = exempted(k.a_out.value) || (end_pts && k.v_out_pts == *end_pts);
      if (!out_free && lo < k.a_out.value && k.a_out.value < hi)
        bad.push_back(
            fmt::format("keep {} edge {} is inside protected word {}..{}", i, k.a_out.value, s, e));
    }
  }
  return bad;
}

}  // namespace vx_plan::planner
