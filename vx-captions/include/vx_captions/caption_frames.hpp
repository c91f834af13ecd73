#pragma once
// Caption frames: the record of which pictures were drawn for one caption
// segment, so that a segment drawn before is not drawn again, and the pruning
// of the picture folder.
//
// Layout of one caption-frames folder: "segs/<segment key>.json" (a `Drawn`)
// and "pics/<picture file>".

#include <array>
#include <cstddef>
#include <cstdint>
#include <expected>
#include <filesystem>
#include <map>
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include <chrono>

#include "vx_core/files.hpp"

namespace vx_media::sidecar {
class Sidecar;
class CancelToken;
}  // namespace vx_media::sidecar

namespace vx_render::video {
struct Subtitles;
}  // namespace vx_render::video

namespace vx_jobs::caption_frames {

struct Drawn {
  // One entry per frame of the segment: its picture's file name in "pics",
  // or none when the frame has no picture.
  std::vector<std::optional<std::string>> pics;
  friend bool operator==(const Drawn&, const Drawn&) = default;
};

// The pictures of a segment drawn before, or none when the segment must be
// drawn (again): no record, a record that does not read, or one naming a
// picture that is gone. A key or picture name that could leave its folder
// counts as not drawn.
std::optional<Drawn> load_drawn(const std::filesystem::path& frames_dir, std::string_view key);

// Writes the record compactly, atomically, creating "segs" when missing.
std::expected<void, vx_core::files::FileError> save_drawn(const std::filesystem::path& frames_dir,
                                                          std::string_view key, const Drawn& drawn);

inline constexpr std::size_t kPicsKept = 6000;
// When "pics" holds more than `keep` files, deletes all but the `keep`
// newest by modification time. Files whose time cannot be read stay, and a
// deletion that fails is passed over. Returns the number deleted.
std::size_t prune_pics(const std::filesystem::path& frames_dir, std::size_t keep = kPicsKept);

// ---------------------------------------------------------------------------
// Frame states: what shows at an output frame, as key lines

struct FrameRate {
  std::int64_t num = 30;
  std::int64_t den = 1;
};

// A picture file placed on the output.
struct PlacedPicture {
  std::string path;
  std::array<std::int64_t, 3> place{};  // the numbers of its placement
  double start = 0;                     // seconds
  double end = 0;
};
struct PictureSpan {
  std::string key;
  std::uint64_t first = 0;  // frames, both included
  std::uint64_t last = 0;
  friend bool operator==(const PictureSpan&, const PictureSpan&) = default;
};

// One caption line of the generated subtitle script, without its times.
struct Cue {
  std::string text;
  std::size_t style = 0;  // index in the style list
  std::int64_t start_ms = 0;
  std::int64_t end_ms = 0;
  bool moving = false;  // its text animates
  friend bool operator==(const Cue&, const Cue&) = default;
};
// Whether a script line's text holds an animation or karaoke tag.
bool moving_text(std::string_view text);

// The first frame whose start, in whole milliseconds, is at or after `ms`.
std::uint64_t frame_at_ms(FrameRate rate, std::int64_t ms);

// The picture's key (the first 16 hex digits of its bytes' BLAKE3, empty
// when it cannot be read, then its placement) and frame span.
PictureSpan placed_picture_span(const PlacedPicture& picture, FrameRate rate);
std::vector<PictureSpan> placed_picture_spans(std::span<const PlacedPicture> first,
                                              std::span<const PlacedPicture> second,
                                              FrameRate rate);
std::vector<PictureSpan> pictures_at_frame(std::span<const PictureSpan> spans, std::uint64_t frame);
std::vector<Cue> cues_at_frame(std::span<const Cue> cues, FrameRate rate, std::uint64_t total,
                               std::uint64_t frame);
// "{name}:{first 16 hex digits of the style text's BLAKE3}" per style.
std::vector<std::string> style_lines(std::span<const std::string> style_texts,
                                     std::span<const std::string> names);
// "{name}|{text}" for a still cue; a moving one adds the frame's time from
// the cue's start and the cue's length, so that its line changes each frame.
std::string cue_line(const Cue& cue, std::span<const std::string> names,
                     std::span<const std::size_t> moving_styles, FrameRate rate,
                     std::uint64_t frame);
std::vector<std::string> cue_lines(std::span<const Cue> cues, std::span<const std::string> names,
                                   std::span<const std::size_t> moving_styles, FrameRate rate,
                                   std::uint64_t frame);

// ---------------------------------------------------------------------------
// Segments and drawing

// A run of output frames drawn as one unit: [first, end) when ranged, else
// the first frame alone; `key` names its picture list in "segs".
struct Segment {
  std::string key;
  std::uint64_t first = 0;
  std::uint64_t end = 0;
  bool ranged = false;
  friend bool operator==(const Segment&, const Segment&) = default;
};

std::vector<Segment> segments_to_draw(std::span<const Segment> segments,
                                      const std::filesystem::path& frames_dir);
std::vector<std::uint64_t> segment_frames(std::span<const Segment> segments);
std::vector<std::optional<std::string>> segment_pictures(
    std::pair<std::uint64_t, std::uint64_t> range,
    const std::map<std::uint64_t, std::string>& rendered);
// "eq(n,a)" or "between(n,a,b)" per frame range, relative to `base`.
std::vector<std::string> select_terms(
    std::span<const std::pair<std::uint64_t, std::uint64_t>> ranges, std::uint64_t base);
// The terms nested pairwise as "(a+b)", halves first, so that a long list
// stays shallow for ffmpeg's expression parser.
std::string balanced_sum(std::span<const std::string> terms);
// (modification time, path) of every entry of "pics" whose time can be read.
std::vector<std::pair<std::filesystem::file_time_type, std::filesystem::path>> picture_files(
    const std::filesystem::path& pics_dir);

// ---------------------------------------------------------------------------
// The caption frames of one output

// Milliseconds of an ASS time "H:MM:SS.cc" (the fraction counts hundredths
// whatever its length); none for any other form.
std::optional<std::int64_t> ass_time_ms(std::string_view text);

// Draws the given output frames of the caption layers at `width` by
// `height` into "pics" of `folder`, each picture named by its pixels; a frame
// with nothing visible has none.
using DrawnFrames = std::map<std::uint64_t, std::optional<std::string>>;
std::expected<DrawnFrames, std::string> draw_frames(
    const vx_media::sidecar::Sidecar& tools, std::span<const vx_render::video::Subtitles> layers,
    std::uint32_t out_width, std::uint32_t out_height, std::int64_t num, std::int64_t den,
    std::span<const std::uint64_t> frames, std::uint32_t width, std::uint32_t height,
    const std::filesystem::path& work, const vx_media::sidecar::CancelToken* cancel,
    const std::filesystem::path& folder);

// What to draw: nothing, the segment that shows one frame, or the missing
// segments nearest a focus frame until the time budget is spent.
struct DrawMode {
  enum class Kind : std::uint8_t { none, frame, near };
  Kind kind = Kind::none;
  std::uint64_t frame = 0;
  std::chrono::milliseconds budget{0};
};

// Output frames [from, to) that show one picture (none: nothing visible).
struct CaptionRun {
  std::uint64_t from = 0;
  std::uint64_t to = 0;
  std::optional<std::string> file;
  friend bool operator==(const CaptionRun&, const CaptionRun&) = default;
};

struct CaptionFrames {
  std::uint32_t version = 3;
  std::string key;  // changes whenever any segment changes
  std::array<std::int64_t, 2> fps{};
  std::uint32_t width = 0;
  std::uint32_t height = 0;
  std::uint64_t frames = 0;
  std::vector<CaptionRun> runs;
  std::vector<std::array<std::uint64_t, 2>> pending;  // [from, to) not drawn yet
  std::filesystem::path folder;                       // where the pictures are
};

// The caption frames of an output whose caption layers are `layers`, kept in
// base/name/"{w}x{h}": each span of frames with one look drawn once and
// reused; none without layers.
std::expected<std::optional<CaptionFrames>, std::string> frames_for(
    const vx_media::sidecar::Sidecar& tools, std::span<const vx_render::video::Subtitles> layers,
    std::string_view name, const std::filesystem::path& base, std::uint32_t out_width,
    std::uint32_t out_height, std::uint32_t width, std::uint32_t height, std::int64_t num,
    std::int64_t den, std::uint64_t frames, const DrawMode& mode, const std::filesystem::path& work,
    const vx_media::sidecar::CancelToken* cancel);

}  // namespace vx_jobs::caption_frames
