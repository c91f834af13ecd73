#include "vx_layers/color.hpp"

#include <algorithm>

#include "vx_jobs/folder.hpp"
#include "vx_layers/color_json.hpp"
#include "vx_jobs/loaders.hpp"
#include "vx_layers/loaders.hpp"

namespace vx_jobs::color {

namespace fs = std::filesystem;

namespace {
// 0 when the ranges do not overlap; unsigned, so that ranges spanning most
// of the 64-bit positions cannot overflow it.
std::uint64_t color_overlap(const Entry& e, std::int64_t start, std::int64_t end) {
  const std::int64_t lo = std::max(e.a_in, start), hi = std::min(e.a_out, end);
  return hi > lo ? static_cast<std::uint64_t>(hi) - static_cast<std::uint64_t>(lo) : 0;
}
}  // namespace

fs::path color_path(const fs::path& review_dir) {
  return review_dir / "color.json";
}

ColorEdits load(const fs::path& review_dir) {
  return loaders::load_or_empty<ColorEdits>(loaders::rows::color_edits, color_path(review_dir));
}

std::expected<void, vx_core::files::FileError> save(const fs::path& review_dir,
                                                    const ColorEdits& edits) {
  if (auto made = detail::make_folder(review_dir, "creating review dir"); !made) return made;
  return vx_core::files::save_json(color_path(review_dir), edits);
}

const Entry* best_overlap(std::span<const Entry> remaining, std::int64_t start, std::int64_t end,
                          const Entry* best) {
  for (const Entry& e : remaining) {
    const std::uint64_t o = color_overlap(e, start, end);
    if (o > 0 && (!best || o >= color_overlap(*best, start, end))) best = &e;
  }
  return best;
}

const Entry* of_range(const ColorEdits& edits, std::int64_t start, std::int64_t end) {
  return best_overlap(edits.clips, start, end, nullptr);
}

std::vector<ClipColor> clip_colors(std::span<const vx_core::schema::plan::Keep> keeps,
                                   const ColorEdits& edits) {
  std::vector<ClipColor> out;
  out.reserve(keeps.size());
  const std::span<const Entry> all(edits.clips);
  for (const auto& k : keeps) {
    const std::int64_t start = k.a_in.value, end = k.a_out.value;
    auto first = std::find_if(all.begin(), all.end(),
                              [&](const Entry& e) { return color_overlap(e, start, end) > 0; });
    const Entry* chosen = nullptr;
    if (first != all.end())
      chosen = best_overlap(all.subspan(first - all.begin() + 1), start, end, &*first);
    out.push_back({start, end, chosen});
  }
  return out;
}

}  // namespace vx_jobs::color
