#include <algorithm>
#include <utility>

#include "vx_export/export_editor_layers.hpp"
#include "vx_export/export_soundtrack.hpp"
#include "vx_export/export_timelines.hpp"

namespace vx_jobs::export_ {

namespace {

using vx_core::rational::Rational;

std::expected<vx_nle::SoundClip, std::string> clip_of(const std::filesystem::path& file,
                                                      std::int64_t start, std::int64_t len,
                                                      std::uint32_t rate) {
  auto at = Rational::make(start, rate);
  if (!at) return std::unexpected(at.error().message());
  auto duration = Rational::make(len, rate);
  if (!duration) return std::unexpected(duration.error().message());
  return vx_nle::SoundClip{file.string(), *at, *duration};
}

}  // namespace

Companions export_companions(const vx_media::sidecar::Sidecar& runner, const Naming& naming,
                             const std::filesystem::path& folder,
                             const std::filesystem::path& source,
                             const vx_core::schema::plan::EditPlan& plan,
                             const audio_mix::MixOptions& chosen,
                             const vx_media::sidecar::CancelToken* cancel) {
  Companions out;
  const std::uint32_t rate = plan.source_rate.get();
  if (chosen.sounds && !chosen.sounds->placed.empty()) {
    auto written = [&]() -> std::expected<std::vector<vx_nle::SoundClip>, std::string> {
      auto place = companion_folder(naming, folder, source, Companion::Sounds);
      if (!place) return std::unexpected(place.error());
      auto files = sounds::write_files(runner, chosen.sounds->library, chosen.sounds->placed, 48000,
                                       *place, cancel);
      if (!files) return std::unexpected(files.error());
      std::vector<vx_nle::SoundClip> clips;
      for (const auto& [file, placed] : *files) {
        auto clip = clip_of(file, std::max<std::int64_t>(placed.start, 0), placed.len, rate);
        if (!clip) return std::unexpected(clip.error());
        // The user's volume and mute travel with the clip, not in the file.
        clip->gain_db = placed.volume_db;
        clip->muted = placed.muted;
        clips.push_back(std::move(*clip));
      }
      return clips;
    }();
    if (written)
      out.sounds = std::move(*written);
    else
      out.failures.push_back(std::move(written.error()));
  }
  if (chosen.voiceover && !chosen.voiceover->takes.empty()) {
    auto written = [&]() -> std::expected<std::vector<vx_nle::SoundClip>, std::string> {
      auto place = companion_folder(naming, folder, source, Companion::Voiceover);
      if (!place) return std::unexpected(place.error());
      auto files = voiceover::write_files(runner, *chosen.voiceover, rate, *place, cancel);
      if (!files) return std::unexpected(files.error());
      std::vector<vx_nle::SoundClip> clips;
      for (const auto& [file, at, len] : *files) {
        auto clip = clip_of(file, at, len, rate);
        if (!clip) return std::unexpected(clip.error());
        clips.push_back(std::move(*clip));
      }
      return clips;
    }();
    if (written)
      out.voiceover = std::move(*written);
    else
      out.failures.push_back(std::move(written.error()));
  }
  return out;
}

std::function<ExportOutcome(ExportKind)> timelines_with_companions(
    const vx_media::sidecar::Sidecar& runner, const ExportRequest& request,
    std::shared_ptr<TimelineJob> timeline, const vx_media::sidecar::CancelToken* cancel) {
  auto done = std::make_shared<bool>(false);
  auto chosen = request.soundtrack;
  // An EDL alone references no companion folder, so none is written for it.
  const bool companions = std::any_of(request.kinds.begin(), request.kinds.end(), takes_companions);
  return [&runner, chosen, timeline, done, cancel, companions,
          kinds = request.kinds](ExportKind kind) {
    if (!*done && chosen && companions) {
      auto made = export_companions(runner, timeline->naming, timeline->folder,
                                    timeline->media.path, timeline->plan, *chosen, cancel);
      timeline->sounds = std::move(made.sounds);
      timeline->voiceover = std::move(made.voiceover);
      timeline->voiceover_folder = !timeline->voiceover.empty();
      if (!made.failures.empty()) timeline->companion_failure = std::move(made.failures.front());
    }
    if (!*done) place_editor_pictures(*timeline, kinds);
    *done = true;
    return write_timeline(kind, *timeline);
  };
}

}  // namespace vx_jobs::export_
