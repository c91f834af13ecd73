#pragma once
// Timeline export to other editors: the inputs every timeline writer takes,
// the error they all return, and the placing of sound clips on frames.

#include <cstdint>
#include <expected>
#include <optional>
#include <string>
#include <vector>

#include "vx_core/error.hpp"
#include "vx_core/json_value.hpp"
#include "vx_core/rational.hpp"
#include "vx_core/schema/media.hpp"

namespace vx_nle {

using vx_core::error::TimeError;
using vx_core::rational::Rational;
using vx_core::schema::media::MediaInfo;

class NleError {
 public:
  enum class Kind { NoVideo, NoKeeps, MediaMismatch, BadKeep, BadMediaUrl, EdlUnsupported, Time };

  static NleError no_video(std::string path);
  static NleError no_keeps(std::string path);
  static NleError media_mismatch(std::string path, std::string planned, std::string actual);
  static NleError bad_keep(std::string path, std::uint64_t index, std::string detail);
  static NleError bad_media_url(std::string given);
  static NleError edl_unsupported(std::string path, std::string message);
  static NleError time(std::string path, TimeError error);

  Kind kind() const { return kind_; }
  const std::string& path() const { return path_; }
  std::uint64_t index() const { return index_; }
  const std::string& detail() const { return detail_; }

  // The display text, which the export shows as the failure of the timeline.
  std::string message() const;

  friend bool operator==(const NleError&, const NleError&) = default;

 private:
  explicit NleError(Kind k) : kind_(k) {}
  Kind kind_;
  std::string path_;
  std::uint64_t index_ = 0;
  std::string detail_;  // the keep detail, the EDL message or the time error's text
  std::string planned_;
  std::string actual_;
};

// A sound under the picture, in seconds on the timeline.
struct SoundClip {
  std::string path;
  Rational start;
  Rational duration;
  std::int32_t gain_db = 0;
  bool muted = false;
};

struct PlacedSound {
  std::uint32_t lane = 0;
  std::int64_t start = 0;   // timeline frame, never negative
  std::int64_t length = 1;  // frames, at least 1
  const SoundClip* sound = nullptr;
};

// One key of a clip's motion; `at` counts timeline frames from the clip's
// first frame, offsets are shares of the frame, y grows downwards.
struct MotionKey {
  std::int64_t at = 0;
  double scale = 1.0;
  double x = 0.0;
  double y = 0.0;
  double rotation = 0.0;
  double opacity = 1.0;
};

struct AnimationEffect {
  std::string name;
  vx_core::json::Value value;
};

struct ClipMotion {
  std::vector<MotionKey> keys;
  std::vector<AnimationEffect> effects;
};

// A rendered picture layer that runs from timeline frame 0.
struct TimelineOverlay {
  std::string path;
  std::string name;
  std::int64_t frames = 0;
  double scale = 1.0;
  double x = 0.0;
  double y = 0.0;
  std::uint32_t width = 0;
  std::uint32_t height = 0;
};

struct SourceMedia {
  MediaInfo media;
  std::string media_url;
};

struct TimelineInput {
  std::string name;
  std::string media_url;
  std::vector<SoundClip> sounds;
  std::vector<std::optional<ClipMotion>> motion;  // one entry per timeline clip
  std::vector<SourceMedia> sources;               // empty for a one-file recording
  std::vector<std::uint32_t> keep_sources;        // per keep, its index in `sources`
  std::vector<TimelineOverlay> overlays;
};

// What every writer returns: the document and the notes for the user.
struct Written {
  std::string text;
  std::vector<std::string> notes;
};

// Places the sounds on frames and lanes: ordered by start (stably), each on the
// first lane that is free at its start frame.
std::expected<std::vector<PlacedSound>, TimeError> sound_frames(
    const std::vector<SoundClip>& sounds, Rational seconds_per_frame);

// A motion value as every writer prints it: four decimals at most, no
// trailing zeros or point, never "-0".
std::string short_decimal(double v);

// The clip's motion keys, or none when the clip has no motion entry.
const std::vector<MotionKey>* keys_of(const TimelineInput& input, std::size_t clip);

}  // namespace vx_nle
