#include "vx_pipeline/visual_stage.hpp"

#include <cstdio>
#include <cstdlib>
#include <system_error>

#include "vx_acoustic/arrays.hpp"
#include "vx_core/files.hpp"
#include "vx_core/json.hpp"
#include "vx_core/log.hpp"
#include "vx_pipeline/photos.hpp"
#include "vx_jobs/visual.hpp"
#include "vx_jobs/visual_json.hpp"

namespace vx_jobs::visual {

namespace fs = std::filesystem;
using vx_core::rational::Rational;
using vx_core::rational::Rounding;
using vx_core::schema::visual::VisualEvent;
using vx_core::schema::visual::VisualTrack;

namespace {

constexpr std::string_view kVisualStage = "visual";

// A stored track is reused when it is an analysis or a lasting reason for
// having none; a helper that failed once is asked again next time.
bool lasting_track(const VisualTrack& track) {
  return track.available || track.note == kSwitchedOff || track.note == kPhoto ||
         track.note == kAudioOnly;
}

VisualTrack analysed_track(const analyze::Analysis& analysis, const vx_vision::Observation& seen,
                           const vx_vision::Events& events) {
  VisualTrack track{true,
                    std::nullopt,
                    "apple-vision",
                    seen.info.hz,
                    stored_frames(seen.frames.size()),
                    events.face_fraction,
                    {}};
  for (const auto& e : events.events) {
    const auto start = sample_at(analysis.media, e.start, Rounding::Floor);
    const auto end = sample_at(analysis.media, e.end, Rounding::Ceil);
    if (!start || !end || *start >= *end) continue;
    track.events.push_back(VisualEvent{vx_core::time::SampleTime{*start},
                                       vx_core::time::SampleTime{*end}, e.kind, e.label,
                                       e.confidence});
  }
  return track;
}

}  // namespace

std::optional<std::int64_t> sample_at(const vx_core::schema::media::MediaInfo& media, Rational t,
                                      Rounding mode) {
  if (media.audio.empty()) return std::nullopt;
  const auto& audio = media.audio.front();
  auto start = Rational::integer(audio.start_pts).checked_mul(audio.time_base.get());
  if (!start) return std::nullopt;
  auto from = t.checked_sub(*start);
  if (!from) return std::nullopt;
  auto at = from->mul_round(Rational::integer(audio.sample_rate.get()), mode);
  if (!at) return std::nullopt;
  return std::max<std::int64_t>(*at, 0);
}

std::expected<VisualTrack, analyze::JobError> visual_stage(const analyze::Analysis& analysis,
                                                           const vx_core::profile::Profile& profile,
                                                           const std::function<bool()>& keep_going,
                                                           const VisionRoutines& routines) {
  const auto& vision = profile.vision;
  const std::string key = analysis_key(analysis.media.blake3, vision);
  const fs::path folder = analysis.dir.path();
  if (auto stored = load_visual(folder);
      stored && stored->hash == key && lasting_track(stored->track))
    return stored->track;

  const fs::path& video = analysis.media.path;
  std::error_code ec;
  VisualTrack track;
  if (!analysis.media.video) {
    track = not_analysed(std::string(kAudioOnly));
  } else if (fs::is_regular_file(photos::marker_path(video), ec)) {
    track = not_analysed(std::string(kPhoto));
  } else if (vision.enabled) {
    const std::function<bool()> cancelled = [&] { return keep_going && !keep_going(); };
    auto seen = routines.observe ? routines.observe(video, vision.sample_hz, cancelled)
                                 : vx_vision::observe(video, vision.sample_hz, cancelled);
    if (!seen && seen.error().cancelled())
      return std::unexpected(analyze::JobError(
          vx_media::MediaError(vx_media::MediaError::Cancelled{std::string(kVisualStage), video})));
    if (!seen || !routines.events) {
      const std::string why = seen ? std::string("visual events are not available in this build")
                                   : seen.error().message();
      vx_core::log::emit(vx_core::log::Level::Warn, "vx_jobs::visual",
                         "visual analysis unavailable", {{"error", why}});
      // Not kept: the next run asks the helper again.
      return not_analysed(why);
    }
    if (routines.save_faces) routines.save_faces(analysis, *seen);
    track = analysed_track(analysis, *seen, routines.events(*seen, seen->info.hz, vision));
  } else {
    track = not_analysed(std::string(kSwitchedOff));
  }

  const fs::path stage = folder / "visual";
  if (auto made = vx_core::files::create_folders(stage, vx_core::files::Reach::everyone); !made)
    return std::unexpected(
        analyze::JobError::Io{stage, kVisualStage, "creating cache dir",
                              std::error_code(made.error().code, std::generic_category())});
  auto text = vx_core::json::to_json(VisualFile{key, track});
  if (!text) {
    std::fputs("serializes\n", stderr);
    std::abort();
  }
  if (auto w = vx_acoustic::arrays::write_atomic(track_path(folder), *text); !w)
    return std::unexpected(analyze::JobError(std::move(w.error())));
  return track;
}

}  // namespace vx_jobs::visual
