#include "vx_jobs/transitions.hpp"

#include <algorithm>
#include <cstdlib>
#include <limits>

#include "vx_jobs/folder.hpp"
#include "vx_jobs/loaders.hpp"
#include "vx_jobs/transitions_json.hpp"

namespace vx_jobs::transitions {
namespace fs = std::filesystem;
using vx_core::schema::plan::EditPlan;
using vx_core::schema::plan::Keep;

fs::path file_path(const fs::path& review_dir) {
  return review_dir / "transitions.json";
}

std::vector<Item> load(const fs::path& review_dir) {
  return loaders::load_or_empty<Saved>(loaders::rows::transitions, file_path(review_dir)).items;
}

std::expected<void, vx_core::files::FileError> save(const fs::path& review_dir,
                                                    const std::vector<Item>& items) {
  if (auto made = detail::make_folder(review_dir, "creating review dir"); !made) return made;
  return vx_core::files::save_json(file_path(review_dir), Saved{items});
}

namespace {

// Frame times t of the keep with v_in_pts <= t < v_out_pts.
std::uint32_t transition_frames_in(const Keep& keep, std::span<const std::int64_t> times) {
  if (keep.v_out_pts <= keep.v_in_pts) return 0;
  auto from = std::lower_bound(times.begin(), times.end(), keep.v_in_pts);
  auto to = std::lower_bound(from, times.end(), keep.v_out_pts);
  const auto n = static_cast<std::uint64_t>(to - from);
  return static_cast<std::uint32_t>(std::min<std::uint64_t>(n, UINT32_MAX));
}

bool transition_straight(const std::vector<Keep>& keeps, std::size_t i) {
  const std::int64_t end = keeps[i].a_out.value;
  const std::int64_t next = keeps[i + 1].a_in.value;
  if (next < end) return false;
  for (std::size_t k = 0; k < keeps.size(); ++k)
    if (k != i && k != i + 1 && keeps[k].a_in.value >= end && keeps[k].a_out.value <= next)
      return false;
  return true;
}

std::uint64_t transition_distance(std::int64_t a, std::int64_t b) {
  return a >= b ? static_cast<std::uint64_t>(a) - static_cast<std::uint64_t>(b)
                : static_cast<std::uint64_t>(b) - static_cast<std::uint64_t>(a);
}

}  // namespace

std::vector<JoinEntry> collect_join_entries(const EditPlan& plan,
                                            std::span<const std::int64_t> output_starts,
                                            std::span<const std::int64_t> frame_times,
                                            std::pair<std::size_t, std::size_t> joins) {
  std::vector<JoinEntry> out;
  const std::size_t count = plan.keeps.empty() ? 0 : plan.keeps.size() - 1;
  for (std::size_t i = joins.first; i < std::min(joins.second, count); ++i) {
    const Keep& before = plan.keeps[i];
    const Keep& after = plan.keeps[i + 1];
    out.push_back(JoinEntry{
        .join = i,
        .next_start = i + 1 < output_starts.size() ? output_starts[i + 1] : 0,
        .left_edge = before.a_out.value,
        .right_edge = after.a_in.value,
        .left_frames = transition_frames_in(before, frame_times),
        .right_frames = transition_frames_in(after, frame_times),
        .black_hold = plan.gap_frames_before(i + 1) != 0,
        .straight = transition_straight(plan.keeps, i),
    });
  }
  return out;
}

std::optional<std::size_t> match_join(const Item& item, std::span<const JoinEntry> entries,
                                      std::uint32_t rate) {
  const auto tolerance = static_cast<std::uint64_t>(static_cast<double>(rate) * 0.15);
  std::optional<std::size_t> best;
  std::uint64_t best_sum = 0;
  for (std::size_t e = 0; e < entries.size(); ++e) {
    const std::uint64_t left = transition_distance(entries[e].left_edge, item.a_out);
    const std::uint64_t right = transition_distance(entries[e].right_edge, item.b_in);
    if (left > tolerance || right > tolerance) continue;
    if (!best || left + right < best_sum) best = e, best_sum = left + right;
  }
  return best;
}

std::vector<Placed> placed_items(std::span<const Item> items, std::span<const JoinEntry> entries,
                                 std::uint32_t rate) {
  std::vector<Placed> out;
  out.reserve(items.size());
  for (const Item& item : items) {
    Placed p{item, std::nullopt};
    if (auto e = match_join(item, entries, rate); e && !entries[*e].black_hold)
      p.join = entries[*e].join;
    out.push_back(std::move(p));
  }
  return out;
}

void drop_join_items(std::vector<Item>& items, std::span<const JoinEntry> entries,
                     std::uint32_t rate, std::size_t join) {
  std::erase_if(items, [&](const Item& item) {
    auto e = match_join(item, entries, rate);
    return e && entries[*e].join == join;
  });
}

}  // namespace vx_jobs::transitions
