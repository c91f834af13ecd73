#include <algorithm>
#include <limits>

#include "vx_core/int128.hpp"
#include "vx_pipeline/combine.hpp"

namespace vx_jobs::combine {
namespace {

using vx_core::i128;
using vx_core::schema::media::MediaInfo;
using vx_core::schema::plan::EditPlan;
using vx_core::schema::plan::Gap;
using vx_core::schema::plan::Keep;

bool fits_64(i128 v) {
  return v >= vx_core::kI64Min && v <= vx_core::kI64Max;
}

// The combined video's timestamp of a recording's first frame.
std::optional<std::int64_t> join_pts(const BuiltClip& clip, const Canvas& canvas,
                                     const vx_core::schema::media::VideoInfo& v) {
  const i128 n = v.time_base.get().num();
  const i128 d = v.time_base.get().den();
  const i128 num = canvas.fps[0];
  const i128 den = canvas.fps[1];
  i128 pts = v.start_pts + (clip.start_frame * den * d + num * n / 2) / (num * n);
  if (!fits_64(pts)) return std::nullopt;
  return static_cast<std::int64_t>(pts);
}

// A combined-video timestamp in the recording's own time base.
std::optional<std::int64_t> recording_pts(std::int64_t t, const BuiltClip& clip,
                                          const Canvas& canvas, const MediaInfo& combined) {
  if (!combined.video || !clip.media.video) return std::nullopt;
  const auto& v = *combined.video;
  const i128 n = v.time_base.get().num();
  const i128 d = v.time_base.get().den();
  const i128 g = clip.media.video->time_base.get().num();
  const i128 h = clip.media.video->time_base.get().den();
  const i128 num = canvas.fps[0];
  const i128 den = canvas.fps[1];
  const i128 o = (num * n * (static_cast<i128>(t) - v.start_pts) - clip.start_frame * den * d) * h;
  const i128 whole = num * d * g;
  const i128 rounded = o >= 0 ? (o + whole / 2) / whole : -((whole / 2 - o) / whole);
  const i128 mapped = clip.media.video->start_pts + rounded;
  if (!fits_64(mapped)) return std::nullopt;
  return static_cast<std::int64_t>(mapped);
}

std::uint32_t gap_index(std::size_t n) {
  return static_cast<std::uint32_t>(
      std::min<std::size_t>(n, std::numeric_limits<std::uint32_t>::max()));
}

}  // namespace

std::vector<std::int64_t> joins(const std::filesystem::path& video) {
  std::vector<std::int64_t> out;
  auto manifest = load(video);
  if (!manifest || !manifest->built) return out;
  for (std::size_t k = 1; k < manifest->built->clips.size(); ++k)
    out.push_back(manifest->built->clips[k].start_sample);
  return out;
}

std::vector<std::pair<std::int64_t, std::int64_t>> join_points(
    const std::vector<BuiltClip>& clips, const Canvas& canvas,
    const std::optional<vx_core::schema::media::VideoInfo>& video) {
  std::vector<std::pair<std::int64_t, std::int64_t>> pairs;
  if (!video) return pairs;
  for (std::size_t k = 1; k < clips.size(); ++k) {
    if (auto pts = join_pts(clips[k], canvas, *video))
      pairs.emplace_back(clips[k].start_sample, *pts);
  }
  return pairs;
}

EditPlan split_at_joins(const EditPlan& plan, const Built& built, const MediaInfo& combined) {
  const auto pairs = join_points(built.clips, built.canvas, combined.video);
  EditPlan out = plan;
  if (pairs.empty()) return out;
  out.keeps.clear();
  out.gaps.clear();
  for (std::size_t e = 0; e < plan.keeps.size(); ++e) {
    for (const Gap& gap : plan.gaps) {
      if (gap.before != e) continue;
      Gap moved = gap;
      moved.before = gap_index(out.keeps.size());
      out.gaps.push_back(moved);
    }
    Keep rest = plan.keeps[e];
    for (const auto& [s, p] : pairs) {
      if (rest.a_in.value < s && s < rest.a_out.value && rest.v_in_pts < p && p < rest.v_out_pts) {
        out.keeps.push_back(Keep{rest.a_in, {s}, rest.v_in_pts, p});
        rest = Keep{{s}, rest.a_out, p, rest.v_out_pts};
      }
    }
    out.keeps.push_back(rest);
  }
  for (const Gap& gap : plan.gaps) {
    if (gap.before < plan.keeps.size()) continue;
    Gap moved = gap;
    moved.before = gap_index(out.keeps.size());
    out.gaps.push_back(moved);
  }
  return out;
}

Localized localize(const EditPlan& plan, const Built& built, const MediaInfo& combined) {
  Localized out{plan, {}};
  if (built.clips.empty()) return out;
  for (Keep& keep : out.plan.keeps) {
    std::size_t c = 0;
    for (std::size_t k = 1; k < built.clips.size(); ++k)
      if (built.clips[k].start_sample <= keep.a_in.value) ++c;
    c = std::min(c, built.clips.size() - 1);
    out.recording.push_back(c);
    const BuiltClip& clip = built.clips[c];
    if (!clip.media.video) continue;
    auto v_in = recording_pts(keep.v_in_pts, clip, built.canvas, combined);
    auto v_out = recording_pts(keep.v_out_pts, clip, built.canvas, combined);
    if (v_in && v_out) {
      keep.v_in_pts = *v_in;
      keep.v_out_pts = *v_out;
    }
    const i128 rate = clip.media.audio.empty()
                          ? static_cast<i128>(built.canvas.sample_rate)
                          : static_cast<i128>(clip.media.audio.front().sample_rate.get());
    auto local = [&](std::int64_t value) -> std::int64_t {
      i128 r = (static_cast<i128>(value) - clip.start_sample) * rate / built.canvas.sample_rate;
      return fits_64(r) ? static_cast<std::int64_t>(r) : 0;
    };
    keep.a_in.value = local(keep.a_in.value);
    keep.a_out.value = local(keep.a_out.value);
  }
  return out;
}

}  // namespace vx_jobs::combine
