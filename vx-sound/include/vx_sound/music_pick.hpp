#pragma once
// The automatic music of a video: the vibe kept from the AI service's
// answer, the song the ranking puts first, and where in that song the music
// starts and where it enters the edit.

#include <cstdint>
#include <filesystem>
#include <optional>
#include <span>
#include <string>
#include <string_view>

#include "vx_sound/music.hpp"

namespace vx_jobs::music {

// What the caller knows of the video when the music is placed for it.
struct PartHints {
  std::optional<double> hook_end;   // seconds: where the video's hook ends
  std::optional<double> drop_at_s;  // seconds: where the song's drop should land
};

// Where the song enters (samples at `rate`) and the song position played
// there: the stored start and song position first, else the drop on its
// cue, else the first section after the hook from the song's strong part,
// else the strong part itself.
AutoPart auto_part(const Song& song, const Edits& edits, const PartHints& hints,
                   std::uint32_t rate);

// The cache key of the vibe answer for a words key.
std::string vibe_key(std::string_view words_key);
// The cached vibe answer ("vibe_{key}.json" in the job's "music" folder):
// moods, energy and topic; none when there is no usable answer.
std::optional<Vibe> load_vibe(const std::filesystem::path& job_dir, std::string_view key);

// The song the ranking puts first for the vibe; none for an empty library.
std::optional<std::string> auto_pick(std::span<const Song> songs, const Vibe& vibe, double video_s,
                                     std::span<const std::string> recent);

}  // namespace vx_jobs::music
