#pragma once
// The music made audible: each clip placed with its fades and level, where
// the speech lies on the edited output, the duck curve that lets the music
// rise in the pauses, and every placed clip mixed into one float buffer.
// Timeline positions are frames of the edited output at the mix's rate.

#include <cstdint>
#include <expected>
#include <filesystem>
#include <optional>
#include <span>
#include <string>
#include <utility>
#include <vector>

#include "vx_core/schema/plan.hpp"
#include "vx_core/schema/speech.hpp"
#include "vx_sound/music.hpp"
#include "vx_media/sidecar.hpp"

namespace vx_jobs::music {

// One clip ready for mixing.
struct PlacedClip {
  std::string song_id;
  std::string song_name;
  std::vector<Piece> pieces;  // one stretch of the song per piece
  std::int64_t at = 0;
  std::int64_t end = 0;
  double song_in_s = 0;
  std::int64_t fade_in = 0;  // frames
  std::int64_t fade_out = 0;
  double gain_db = 0;  // brings the song to the wanted level
  std::int32_t volume_db = 0;
  bool muted = false;
  bool auto_pick = false;  // "auto": the automatic pick; the mixer ignores it
  friend bool operator==(const PlacedClip&, const PlacedClip&) = default;
};

// The clip with its fades: a fade stays within a third of the clip; a clip
// that continues its neighbour's song without a jump joins it without one,
// another neighbour gets a 10 ms cross-fade, a lone edge 0.5 s in and 1.5 s
// out. `level_a` + `level_b` is the level the song is brought to.
PlacedClip place_clip(const Song& song, const Clip& clip, std::span<const Clip> clips,
                      const Edits& edits, std::uint32_t rate, bool auto_pick, double level_a,
                      double level_b);

using Span = std::pair<std::int64_t, std::int64_t>;

// The speech of the track moved onto the edited output through the plan's
// keeps, sorted, touching spans merged.
std::vector<Span> speech_spans(const vx_core::schema::speech::SpeechTrack& track,
                               const vx_core::schema::plan::EditPlan& plan);

// One dB offset per 10 ms: 0 under the spans and in pauses shorter than half
// a second, rising to `depth_db` over 0.4 s in a longer pause and falling
// back over its last 0.15 s (a pause that reaches the end does not fall).
std::vector<float> duck_envelope_depth(std::span<const Span> spans, std::int64_t total,
                                       std::uint32_t rate, double depth_db);
std::vector<float> duck_envelope(std::span<const Span> spans, std::int64_t total,
                                 std::uint32_t rate);

// The envelope's offset at a frame, linear between its points; `hop` is the
// frames between points.
double envelope_at(std::span<const float> envelope, std::int64_t frame, std::int64_t hop);

// The song's first audio stream at `rate` and `channels`, interleaved.
std::expected<std::vector<float>, std::string> decode(const vx_media::sidecar::Sidecar& runner,
                                                      const std::filesystem::path& file,
                                                      std::uint32_t rate, std::uint32_t channels,
                                                      const vx_media::sidecar::CancelToken* cancel);

// Every clip mixed into `frames` × `channels` zeros, each song decoded once;
// the first song that cannot be decoded ends it with the decoder's message.
std::expected<std::vector<float>, std::string> render_all(
    const vx_media::sidecar::Sidecar& runner, std::span<const std::pair<Song, PlacedClip>> clips,
    std::int64_t frames, std::uint32_t rate, std::uint32_t channels,
    std::optional<std::span<const float>> envelope, const vx_media::sidecar::CancelToken* cancel);

}  // namespace vx_jobs::music
