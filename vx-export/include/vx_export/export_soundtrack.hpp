#pragma once
// The export's soundtrack over the edit's sound: the caller's choices of
// sound effects, music and voice-over mixed with the layer videos' sound,
// the job's speech deciding where the music ducks.

#include <expected>
#include <filesystem>
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "vx_pipeline/analysis.hpp"
#include "vx_sound/audio_mix_render.hpp"
#include "vx_export/export_audio.hpp"
#include "vx_export/export_driver.hpp"
#include "vx_export/export_timelines.hpp"
#include "vx_nle/nle.hpp"

namespace vx_jobs::export_ {

struct Soundtrack {
  audio_mix::MixOptions options;
  vx_core::schema::speech::SpeechTrack speech;
  std::filesystem::path mix_dir;  // the job's "mix" folder
};

// The caller's choices with the job's speech and mix folder; none without
// choices.
std::shared_ptr<const Soundtrack> soundtrack_for(
    const analyze::Analysis& job, std::shared_ptr<const audio_mix::MixOptions> chosen);

// Mixes the input's soundtrack and layer sounds into the built edit (the
// voice's clean-up listens to `source`); a finished loudness is kept in the
// mix folder.
std::expected<void, std::string> mix_soundtrack(const AudioInput& input,
                                                vx_render::audio::FinalAudio& built,
                                                const vx_render::audio::SourceAudio& source = {});

// The sound effects and voice-over takes written into their folders beside
// the timelines ("{} sounds", "{} voiceover"), as the timelines' clips.
struct Companions {
  std::vector<vx_nle::SoundClip> sounds;
  std::vector<vx_nle::SoundClip> voiceover;
  std::vector<std::string> failures;  // each writer's message; its folder is left out
};
Companions export_companions(const vx_media::sidecar::Sidecar& runner, const Naming& naming,
                             const std::filesystem::path& folder,
                             const std::filesystem::path& source,
                             const vx_core::schema::plan::EditPlan& plan,
                             const audio_mix::MixOptions& chosen,
                             const vx_media::sidecar::CancelToken* cancel);

// The timeline step: the companions written once, when the first timeline
// kind comes up, and shared by the rest; a companion that failed is a
// warning of every timeline.
std::function<ExportOutcome(ExportKind)> timelines_with_companions(
    const vx_media::sidecar::Sidecar& runner, const ExportRequest& request,
    std::shared_ptr<TimelineJob> timeline, const vx_media::sidecar::CancelToken* cancel);

}  // namespace vx_jobs::export_
