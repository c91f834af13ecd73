#pragma once
// The manifest beside a video combined from several recordings: which
// recordings go into it, in order, the canvas chosen for it, the pieces of a
// project's timeline, and what the last build produced.

#include <array>
#include <cstdint>
#include <expected>
#include <filesystem>
#include <functional>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "vx_core/files.hpp"
#include "vx_core/schema/media.hpp"
#include "vx_core/schema/plan.hpp"

namespace vx_media::sidecar {
class Sidecar;
}  // namespace vx_media::sidecar

namespace vx_vision {
struct Frame;
}  // namespace vx_vision

namespace vx_jobs::combine {

// The tag of the combining rules; a new tag puts new combinations into new
// folders.
inline constexpr std::string_view kVersion = "combine-v2";

// A stretch of one recording, in frames at the canvas frame rate and in
// samples at the canvas sample rate.
struct ClipRange {
  std::int64_t from_frame = 0;
  std::int64_t frames = 0;
  std::int64_t from_sample = 0;
  std::int64_t samples = 0;
  friend bool operator==(const ClipRange&, const ClipRange&) = default;
};

// One piece of a project's timeline: `at` is its span [start, end) in samples
// at the canvas rate, `src_at` the source job's sample where it begins.
struct Part {
  std::string source;  // the source job's key
  std::array<std::int64_t, 2> at{};
  std::int64_t src_at = 0;
  std::uint32_t src_rate = 0;
  std::optional<std::uint64_t> add;  // the addition of videos that brought it in
  friend bool operator==(const Part&, const Part&) = default;
};

struct Canvas {
  std::uint32_t width = 0;
  std::uint32_t height = 0;
  std::array<std::int64_t, 2> fps{};  // numerator, denominator
  std::uint32_t sample_rate = 0;
  std::uint32_t channels = 0;
  friend bool operator==(const Canvas&, const Canvas&) = default;
};

// Where one recording landed in the built video.
struct BuiltClip {
  std::filesystem::path path;
  std::string name;
  vx_core::schema::media::MediaInfo media;
  std::int64_t start_frame = 0;
  std::int64_t frames = 0;
  std::int64_t start_sample = 0;
  std::int64_t samples = 0;
  double source_start_s = 0.0;
  std::optional<ClipRange> range;
  std::optional<std::array<std::uint32_t, 2>> scale;  // fitted to the canvas: width, height
  std::optional<std::array<std::uint32_t, 2>> crop;   // left, top of the canvas-sized window
  std::optional<std::array<double, 2>> face;          // the face that placed the crop
  friend bool operator==(const BuiltClip&, const BuiltClip&) = default;
};

struct Built {
  std::string version;  // kVersion when built by these rules
  std::string mode;     // "copy" or "normalized"
  Canvas canvas;
  std::vector<BuiltClip> clips;
  friend bool operator==(const Built&, const Built&) = default;
};

struct ClipEntry {
  std::filesystem::path path;
  std::string name;
  std::optional<ClipRange> range;  // none: the whole recording
  friend bool operator==(const ClipEntry&, const ClipEntry&) = default;
};

struct Manifest {
  std::string name;
  std::vector<ClipEntry> clips;
  std::optional<Built> built;  // none until the combination has been built
  std::optional<Canvas> canvas;
  std::vector<Part> parts;
  friend bool operator==(const Manifest&, const Manifest&) = default;
};

// The combined video's path with ".clips.json" appended.
std::filesystem::path manifest_path(const std::filesystem::path& video);

// The manifest of a combined video, or none when it is missing, unreadable
// or damaged.
std::optional<Manifest> load(const std::filesystem::path& video);

// Writes the manifest atomically beside the video, creating the folder.
std::expected<void, vx_core::files::FileError> save(const std::filesystem::path& video,
                                                    const Manifest& manifest);

// The first sample of frame `frame`: (frame × sample_rate × fps[1] + fps[0]
// div 2) div fps[0], exact. None for a frame rate that is not positive or a
// sample beyond 64 bits.
std::optional<std::int64_t> sample_of_frame(std::int64_t frame, std::uint32_t sample_rate,
                                            const std::array<std::int64_t, 2>& fps);

// The last canvas frame whose first sample is at or before `sample`.
std::int64_t frame_at_or_before(std::int64_t sample, const Canvas& canvas);
// The fewest canvas frames that last a whole number of samples, that number
// being a multiple of every positive count given.
std::int64_t frame_cycle_with(const std::vector<std::int64_t>& counts, const Canvas& canvas);

// The picture's size as shown: a quarter turn either way swaps the sides.
std::array<std::uint32_t, 2> displayed_size(const vx_core::schema::media::VideoInfo& video);
// The canvas one recording would give on its own; none without a picture,
// a sound or a frame rate.
std::optional<Canvas> canvas_of(const vx_core::schema::media::MediaInfo& media);

// Recording times, in seconds since 1970 UTC: read from an ISO-like text
// ("2024-05-06T12:34:56.5+02:00"), or asked of ffprobe for a file.
std::optional<double> parse_time(std::string_view text);
std::optional<double> recorded_at(const vx_media::sidecar::Sidecar& tools,
                                  const std::filesystem::path& path);

// Names as a person reads them: "clip2" before "clip10", case folded, runs
// of digits by value, bytes deciding between names equal in that walk.
int natural_cmp(std::string_view a, std::string_view b);

// One recording's sort key.
struct OrderKey {
  std::optional<double> recorded;
  std::string name;
};

// Play order of recordings, as indices into `keys`: by recording time, names
// deciding between times within a millisecond, recordings without a time
// last in name order. Times that chain within a millisecond of each other
// form one group ordered by name, so that the order is the same whatever
// order the recordings came in.
std::vector<std::size_t> play_order(const std::vector<OrderKey>& keys);
// The same for files, their times asked of ffprobe.
std::vector<std::size_t> order(const vx_media::sidecar::Sidecar& tools,
                               const std::vector<std::filesystem::path>& paths);

// Whether recordings can be joined without re-encoding: no canvas is
// imposed, every one has a picture of the first one's format, and none is
// cut to a range (a stream copy cannot start the picture where the range
// starts, so its sound would run ahead of it).
bool copy_mode(const std::vector<std::pair<ClipEntry, vx_core::schema::media::MediaInfo>>& clips,
               const std::optional<Canvas>& canvas);

// The ffconcat list of a copy-mode join: each recording by its absolute
// path, quoted so that no character of a name is read as syntax, and its
// length in seconds. A path that the list cannot carry (a line break or NUL
// in it) is refused with "writing the clip list: ...".
std::expected<std::string, std::string> concat_list(const std::vector<BuiltClip>& clips,
                                                    const Canvas& canvas);

// A recording's length in canvas frames, at least 1.
std::int64_t frames_in(const vx_core::schema::media::MediaInfo& media, const Canvas& canvas);
// The standard frame rate nearest to num/den (the earlier one on a tie).
std::array<std::int64_t, 2> nearest_standard_rate(std::int64_t num, std::int64_t den);

using Recording = std::pair<ClipEntry, vx_core::schema::media::MediaInfo>;

// Each recording's length in frames at `fps`: its range's frame count when
// it is cut to one, else its whole length, at least 1.
std::vector<std::int64_t> clip_frames(const std::vector<Recording>& clips,
                                      const std::array<std::int64_t, 2>& fps);
// Each recording's media description, in order.
std::vector<vx_core::schema::media::MediaInfo> clip_media(const std::vector<Recording>& clips);
// Each built recording's file as recorded, in order.
std::vector<std::filesystem::path> source_paths(const std::vector<BuiltClip>& clips);

// Where each recording after the first begins in the combined video: its
// first canvas sample and its first timestamp in the combined video's time
// base (`video`), rounded to the nearest tick. A timestamp beyond 64 bits
// leaves its recording out; no video stream, no joins.
std::vector<std::pair<std::int64_t, std::int64_t>> join_points(
    const std::vector<BuiltClip>& clips, const Canvas& canvas,
    const std::optional<vx_core::schema::media::VideoInfo>& video);

// Joins the recordings, in the order given, into one video on one canvas at
// `output`: by stream copy when they share one format and none is cut to a
// range, else each one fitted onto the canvas. Returns where each landed.
std::expected<Built, std::string> build_in(const vx_media::sidecar::Sidecar& tools,
                                           const std::vector<Recording>& clips,
                                           const std::optional<Canvas>& canvas,
                                           const std::filesystem::path& output,
                                           const std::function<void(float)>& progress);

// Where a face sits in a recording's displayed picture, as fractions from
// the top left: its centre and its top edge.
struct Face {
  double x = 0;
  double y = 0;
  double top = 0;
  friend bool operator==(const Face&, const Face&) = default;
};

// A recording scaled to cover the canvas, and the canvas-sized window cut
// from it: the face kept near the upper middle, the window centred without
// one. All four numbers are even.
struct Fill {
  std::array<std::uint32_t, 2> scale{};
  std::array<std::uint32_t, 2> crop{};
  friend bool operator==(const Fill&, const Fill&) = default;
};
Fill fill_crop(std::uint32_t width, std::uint32_t height, std::uint32_t canvas_width,
               std::uint32_t canvas_height, const std::optional<Face>& face);

// The speaker's face over the analysed frames: in each frame the largest
// face seen with confidence 0.5 or more (the later one on a tie), then the
// median of each measure. None when no frame has one.
std::optional<Face> face_in(const std::vector<vx_vision::Frame>& frames);
// The same from the vision helper's look at the recording twice a second;
// none when the helper is missing or fails.
std::optional<Face> face_of(const std::filesystem::path& recording);

// The filters that bring a stream to BT.709 limited range: through the
// tone-mapping table for HDR, by a matrix conversion otherwise.
std::expected<std::string, std::string> to_bt709(const vx_core::schema::media::VideoInfo& video);

// A normalized recording's whole video chain on the canvas: fitted, re-timed,
// cut to its placement (its last picture repeated when it runs short) and
// converted to BT.709.
std::expected<std::string, std::string> clip_chain(const BuiltClip& clip, const Canvas& canvas);

// What an export needs to render from the original recordings rather than
// the combined file.
struct Originals {
  std::vector<std::filesystem::path> paths;
  std::vector<std::string> chains;
  std::array<std::int64_t, 2> fps{};
  friend bool operator==(const Originals&, const Originals&) = default;
};
// None unless the combination was normalized and every chain can be built.
std::optional<Originals> originals_from(const Built& built, const Canvas& canvas);
// The same from a combined video's manifest, on the manifest's own canvas
// when it keeps one.
std::optional<Originals> originals(const std::filesystem::path& video);

// Where recordings meet in a combined video: the first canvas sample of
// every recording after the first; none without a built manifest.
std::vector<std::int64_t> joins(const std::filesystem::path& video);

// The plan with every keep that crosses a join cut there, gaps staying in
// front of the first piece of their keep.
vx_core::schema::plan::EditPlan split_at_joins(const vx_core::schema::plan::EditPlan& plan,
                                               const Built& built,
                                               const vx_core::schema::media::MediaInfo& combined);

// The plan in the units of the recordings its keeps come from, and the
// recording of each keep.
struct Localized {
  vx_core::schema::plan::EditPlan plan;
  std::vector<std::size_t> recording;
};
Localized localize(const vx_core::schema::plan::EditPlan& plan, const Built& built,
                   const vx_core::schema::media::MediaInfo& combined);

}  // namespace vx_jobs::combine
