#pragma once
// The rows of the job-folder loaders (vx_jobs/loaders.hpp) owned by this
// component: the music, sound and audio-mix files of a job and the sound and music libraries. A
// module that adds a loaded file adds its row here and in loaders.cpp.

#include <span>

#include "vx_jobs/loaders.hpp"

namespace vx_jobs::loaders::rows {
extern const Row music_edits;
extern const Row music_library;
extern const Row sound_edits;
extern const Row user_sounds;
extern const Row sound_index;
extern const Row mix_detection;
extern const Row mix_report;
}  // namespace vx_jobs::loaders::rows

namespace vx_sound::loaders {

std::span<const vx_jobs::loaders::Row* const> table();

}  // namespace vx_sound::loaders
