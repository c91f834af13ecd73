// What planning takes from photos: the spans held on screen without speech
// and the cuts that trim a still to its shown span.

#include <system_error>

#include "vx_core/schema/media_json.hpp"
#include "vx_pipeline/analysis.hpp"
#include "vx_jobs/loaders.hpp"
#include "vx_pipeline/photos.hpp"
#include "vx_pipeline/project_compose.hpp"
#include "vx_media/decode.hpp"

namespace vx_jobs::photos {

namespace fs = std::filesystem;
using Span = std::array<std::int64_t, 2>;

namespace {

std::int64_t samples_at(std::int64_t frame, const combine::Canvas& canvas) {
  return combine::sample_of_frame(frame, canvas.sample_rate, canvas.fps).value_or(0);
}

Span shown(const Still& still) {
  return {samples_at(still.lead_frames, still.canvas),
          samples_at(still.lead_frames + still.shown_frames, still.canvas)};
}

}  // namespace

std::vector<Span> held(const analyze::Analysis& job) {
  if (auto still = load(job.media.path)) return {shown(*still)};
  std::vector<Span> out;
  const std::uint32_t rate = job.track.source_rate.get();
  for (const combine::Part& part : project::parts(job)) {
    auto folder = project::source_dir(job, part.source);
    if (!folder) continue;
    auto media = loaders::load<vx_core::schema::media::MediaInfo>(loaders::rows::media_photos,
                                                                  *folder / "probe" / "media.json")
                     .value_or(std::nullopt);
    if (!media) continue;
    const auto [start, end] = part.at;
    std::error_code ec;
    if (vx_media::decode::has_silent_track(*media) ||
        fs::exists(*folder / "transcribe" / "no_speech", ec)) {
      if (start < end) out.push_back({start, end});
      continue;
    }
    if (auto still = load(media->path)) {
      const auto [a0, b0] = shown(*still);
      const std::int64_t a = std::max(project::part_to_project(a0, part, rate), start);
      const std::int64_t b = std::min(project::part_to_project(b0, part, rate), end);
      if (a < b) out.push_back({a, b});
    }
  }
  return out;
}

std::vector<vx_core::schema::plan::Cut> own_cuts(const analyze::Analysis& job) {
  auto still = load(job.media.path);
  if (!still) return {};
  const auto [lead_end, tail_start] = shown(*still);
  return still_cuts({{0, lead_end}, {tail_start, samples_at(still->frames, still->canvas)}});
}

}  // namespace vx_jobs::photos
