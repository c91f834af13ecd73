#pragma once
// What the export mixes under the edit's sound, gathered from what the job
// and the person keep: the music clips of the job's music edits with the
// song library, the sound effects placed by hand with the sound library,
// and the job's voice-over takes.

#include <cstdint>
#include <filesystem>
#include <memory>
#include <optional>
#include <span>
#include <string>

#include "vx_app/settings/settings.hpp"
#include "vx_core/schema/plan.hpp"
#include "vx_core/schema/speech.hpp"
#include "vx_sound/audio_mix_render.hpp"
#include "vx_sound/voiceover.hpp"

namespace vx_app::export_sound {

// Where the person's libraries and the job's own records lie.
struct Sources {
  std::filesystem::path db_path;     // the person's libraries lie beside it
  std::filesystem::path review_dir;  // the job's user-stage "review" folder
  std::filesystem::path mix_dir;     // the job's "mix" folder
  vx_jobs::voiceover::Voiceover voiceover;
  const vx_core::schema::speech::SpeechTrack* speech = nullptr;
  // The job's work folder (its transcript, loudness frames and kept AI
  // answers) and the tools that measure the built-in sounds.
  std::filesystem::path job_dir;
  const vx_media::sidecar::Sidecar* runner = nullptr;
};

// The music clips of the job's edits that can still play: the song is in
// the library and the clip starts before the edit ends (cut to end with
// it); without clips, the chosen song, or else the automatic pick, placed
// from its automatic part. Timeline positions count samples at the plan's
// rate.
std::optional<vx_jobs::audio_mix::Music> music_of(const Sources& from,
                                                  const vx_core::schema::plan::EditPlan& plan,
                                                  double music_level_db);

// The job's sound plan placed on the edit: the kept automatic sounds with
// the person's changes and the added ones, tied to their words or to a
// point; a job whose plan holds nothing gets the automatic sounds of its
// cues.
std::optional<vx_jobs::audio_mix::Sounds> sounds_of(const Sources& from,
                                                    const vx_core::schema::plan::EditPlan& plan,
                                                    double sounds_level_db);

// The whole soundtrack for the settings, leaving out the parts named in
// `without`, with the voice clean-up and loudness finish the settings ask
// for and the volumes of the main track and its clips; none when nothing is
// to be mixed or processed.
std::shared_ptr<const vx_jobs::audio_mix::MixOptions> soundtrack(
    const Sources& from, const vx_core::schema::plan::EditPlan& plan, const settings::Settings& s,
    std::span<const std::string> without);

}  // namespace vx_app::export_sound
