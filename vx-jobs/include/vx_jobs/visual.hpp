#pragma once
// The visual stage's file: the visual track with the key of the media and
// vision parameters that produced it.

#include <cstdint>
#include <filesystem>
#include <optional>
#include <string>
#include <string_view>

#include "vx_core/schema/visual.hpp"

namespace vx_core::profile {
struct VisionParams;
}

namespace vx_jobs::visual {

struct VisualFile {
  std::string hash;  // the analysis key, 64 lower-case hexadecimal digits
  vx_core::schema::visual::VisualTrack track;
  friend bool operator==(const VisualFile&, const VisualFile&) = default;
};

// Why a job has no visual analysis.
inline constexpr std::string_view kSwitchedOff = "Visual analysis is switched off.";
inline constexpr std::string_view kPhoto = "A photo: no visual analysis.";
inline constexpr std::string_view kAudioOnly = "Audio only: no visual analysis.";

// The track stored when the analysis did not run: not available, model
// "none", the reason as its note (one of the above or the vision helper's
// error), nothing counted and no events.
vx_core::schema::visual::VisualTrack not_analysed(std::string note);

// The number of analysed frames as the track stores it: at most the largest
// 32-bit count.
std::uint32_t stored_frames(std::uint64_t analysed);

// "visual/track.json" under a job's work folder.
std::filesystem::path track_path(const std::filesystem::path& job_folder);

// The stored analysis, or none when the file is missing, unreadable or
// damaged (the stage then analyses again).
std::optional<VisualFile> load_visual(const std::filesystem::path& job_folder);

// BLAKE3 over the text that identifies the job's media, the vision
// parameters as compact JSON and "visual-v3": a stored track is reused only
// while this key is unchanged.
std::string analysis_key(std::string_view media_identity,
                         const vx_core::profile::VisionParams& vision);

}  // namespace vx_jobs::visual
