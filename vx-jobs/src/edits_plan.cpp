// The user's edits folded into a freshly planned plan.

#include <algorithm>
#include <limits>

#include "vx_jobs/edits.hpp"

namespace vx_jobs::edits {

namespace plan = vx_core::schema::plan;
using vx_core::i128;

vx_plan::planner::CutRequest UserCut::request() const {
  vx_plan::planner::CutRequest r;
  r.signals = {"user: edited in review"};
  if (pin[0] || pin[1]) {
    r.signals.emplace_back("user: tight cut through speech");
    r.note = "Tight cut — listen to check";
  }
  if (forced) r.signals.emplace_back("user: forced by hand");
  r.a_in = a_in.value;
  r.a_out = a_out.value;
  r.word_range = word_range;
  r.pin = pin;
  r.origin = CutOrigin::User;
  r.label = label;
  return r;
}

void list_disabled(plan::EditPlan& p, const PlanEdits& edits) {
  for (const auto& u : edits.disabled) {
    plan::Cut c;
    c.a_in = u.a_in;
    c.a_out = u.a_out;
    c.label = u.label;
    c.origin = u.origin;
    c.word_range = u.word_range;
    c.enabled = false;
    c.signals = {"user: switched off in review"};
    c.category = plan::category_of(u.label);
    p.cuts.push_back(std::move(c));
  }
  std::stable_sort(p.cuts.begin(), p.cuts.end(), [](const plan::Cut& a, const plan::Cut& b) {
    return std::tuple(a.a_in, a.a_out, !a.enabled) < std::tuple(b.a_in, b.a_out, !b.enabled);
  });
}

std::size_t gap_clip_index(const plan::EditPlan& p, std::int64_t at) {
  if (at == std::numeric_limits<std::int64_t>::max()) return p.keeps.size();
  auto it = std::find_if(p.keeps.begin(), p.keeps.end(),
                         [&](const plan::Keep& k) { return k.a_out.value > at; });
  return static_cast<std::size_t>(it - p.keeps.begin());
}

void add_gaps(plan::EditPlan& p, const PlanEdits& edits) {
  const i128 rate = p.source_rate.get();
  const i128 num = p.fps.get().num();
  const i128 den = p.fps.get().den();
  auto to_frames = [&](i128 len) { return (len * num + rate * den / 2) / (rate * den); };
  auto to_samples = [&](i128 frames) { return (frames * rate * den + num / 2) / num; };
  struct Pending {
    std::size_t before;
    std::uint32_t frames;
    std::int64_t samples;
  };
  std::vector<Pending> gaps;
  const auto& keeps = p.keeps;
  for (const auto& u : edits.added) {
    if (!u.gap) continue;
    const auto mid =
        static_cast<std::int64_t>((static_cast<i128>(u.a_in.value) + u.a_out.value) / 2);
    auto it = std::find_if(keeps.begin(), keeps.end(),
                           [&](const plan::Keep& k) { return k.a_in.value > mid; });
    const auto k = static_cast<std::size_t>(it - keeps.begin());
    if (k > 0 && mid < keeps[k - 1].a_out.value) continue;  // its middle is kept
    const auto start = std::max(u.a_in.value, k > 0 ? keeps[k - 1].a_out.value : 0);
    const auto end =
        k < keeps.size() ? std::min(u.a_out.value, keeps[k].a_in.value) : u.a_out.value;
    const auto frames = to_frames(std::max<i128>(0, static_cast<i128>(end) - start));
    if (frames <= 0) continue;
    gaps.push_back({k, frames > UINT32_MAX ? UINT32_MAX : static_cast<std::uint32_t>(frames),
                    std::max<std::int64_t>(0, end - start)});
  }
  for (const auto& g : edits.gaps) {
    const auto k = gap_clip_index(p, g.at.value);
    std::erase_if(gaps, [&](const Pending& x) { return x.before == k; });
    if (g.frames > 0)
      gaps.push_back({k, g.frames, static_cast<std::int64_t>(to_samples(g.frames))});
  }
  std::stable_sort(gaps.begin(), gaps.end(),
                   [](const Pending& a, const Pending& b) { return a.before < b.before; });
  p.gaps.clear();
  for (const auto& g : gaps)
    p.gaps.push_back(
        plan::Gap{static_cast<std::uint32_t>(std::min<std::size_t>(g.before, UINT32_MAX)), g.frames,
                  g.samples});
}

}  // namespace vx_jobs::edits
