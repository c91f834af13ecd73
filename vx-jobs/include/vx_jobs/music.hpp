#pragma once
// The music of a video: the song clips placed on its edited timeline.

#include <cstdint>
#include <optional>
#include <string>

namespace vx_jobs::music {

// One song clip on the edited output.
struct Clip {
  std::uint32_t id = 0;  // unique within the video's music
  std::string song;      // the song's id in the music library
  std::int64_t at = 0;   // start on the output timeline, in frames
  std::int64_t len = 0;  // length, on the scale of `at`
  double song_in_s = 0;  // where in the song the clip starts
  std::optional<std::uint32_t> fade_in_ms;
  std::optional<std::uint32_t> fade_out_ms;
  friend bool operator==(const Clip&, const Clip&) = default;
};

}  // namespace vx_jobs::music
