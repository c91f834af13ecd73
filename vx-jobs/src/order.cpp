#include "vx_jobs/order.hpp"

#include <algorithm>
#include <numeric>
#include <optional>

namespace vx_jobs::order {

namespace plan = vx_core::schema::plan;

std::vector<std::size_t> permutation(const plan::EditPlan& p, std::span<const std::int64_t> order) {
  const auto n = p.keeps.size();
  std::vector<double> key(n);
  double prev = -1;
  for (std::size_t i = 0; i < n; ++i) {
    const auto& k = p.keeps[i];
    auto hit = std::find_if(order.begin(), order.end(),
                            [&](std::int64_t x) { return k.a_in.value <= x && x < k.a_out.value; });
    key[i] = hit != order.end() ? static_cast<double>(hit - order.begin())
                                : prev + static_cast<double>(i + 1) * 0.000001;
    prev = key[i];
  }
  std::vector<std::size_t> perm(n);
  std::iota(perm.begin(), perm.end(), 0);
  std::stable_sort(perm.begin(), perm.end(),
                   [&](std::size_t a, std::size_t b) { return key[a] < key[b]; });
  return perm;
}

void apply(plan::EditPlan& p, std::span<const std::int64_t> order,
           std::span<const Listener> listeners) {
  if (order.empty() || p.keeps.size() < 2) return;
  const auto perm = permutation(p, order);
  bool moved = false;
  for (std::size_t i = 0; i < perm.size(); ++i) moved = moved || perm[i] != i;
  if (!moved) return;

  const auto n = perm.size();
  std::vector<std::size_t> new_index(n);
  for (std::size_t i = 0; i < n; ++i) new_index[perm[i]] = i;
  std::vector<plan::Keep> keeps;
  keeps.reserve(n);
  for (auto old : perm) keeps.push_back(p.keeps[old]);
  p.keeps = std::move(keeps);

  for (auto& g : p.gaps)
    if (g.before < n) {
      const auto to = new_index[g.before];
      g.before = to > UINT32_MAX ? UINT32_MAX : static_cast<std::uint32_t>(to);
    }
  std::stable_sort(p.gaps.begin(), p.gaps.end(),
                   [](const plan::Gap& a, const plan::Gap& b) { return a.before < b.before; });

  const auto& old = p.seams;
  auto seam_at = [&](std::size_t h) -> const plan::Seam* {
    return h < old.size() ? &old[h] : nullptr;
  };
  std::optional<std::uint32_t> smallest;
  for (const auto& s : old)
    smallest = std::min(smallest.value_or(s.xfade_samples), s.xfade_samples);
  std::vector<plan::Seam> seams;
  for (std::size_t k = 0; k + 1 < n; ++k) {
    const auto h = perm[k];
    const auto h2 = perm[k + 1];
    if (h2 == h + 1) {
      if (const auto* s = seam_at(h)) seams.push_back(*s);
      continue;
    }
    const auto* left = h + 1 < n ? seam_at(h) : nullptr;
    const auto* right = h2 >= 1 ? seam_at(h2 - 1) : nullptr;
    plan::Seam s;
    s.left_tail_ms = left ? left->left_tail_ms : 0;
    s.right_head_ms = right ? right->right_head_ms : 0;
    s.verifier_moves = 0;
    if (left && right)
      s.xfade_samples = std::min(left->xfade_samples, right->xfade_samples);
    else if (left || right)
      s.xfade_samples = (left ? left : right)->xfade_samples;
    else
      s.xfade_samples = smallest.value_or(0);
    auto worst = plan::SeamStatus::Ok;
    bool unapproved_flag = false;
    for (const auto* a : {left, right})
      if (a) {
        worst = std::max(worst, a->status);
        unapproved_flag =
            unapproved_flag || (a->status == plan::SeamStatus::Flagged && !a->approved);
      }
    s.status = worst;
    s.approved = !unapproved_flag;
    seams.push_back(s);
  }
  p.seams = std::move(seams);
  const auto starts = p.output_starts();
  for (std::size_t k = 0; k < p.seams.size(); ++k)
    p.seams[k].at_output_sample = k + 1 < starts.size() ? starts[k + 1] : 0;
  for (const auto& l : listeners) l(perm);
}

}  // namespace vx_jobs::order
