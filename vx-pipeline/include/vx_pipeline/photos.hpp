#pragma once
// The marker beside a still video made from a photo: where the photo came
// from, the prepared picture and thumbnail, how they were prepared, the
// canvas and how many frames the still holds and shows. Its presence alone
// marks a video as a still.

#include <cstdint>
#include <expected>
#include <filesystem>
#include <functional>
#include <optional>
#include <string>
#include <string_view>
#include <variant>
#include <vector>

#include "vx_core/files.hpp"
#include "vx_core/schema/plan.hpp"
#include "vx_pipeline/combine.hpp"
#include "vx_jobs/transform.hpp"

namespace vx_media::sidecar {
class Sidecar;
}  // namespace vx_media::sidecar

namespace vx_jobs::analyze {
class JobError;
struct Analysis;
}  // namespace vx_jobs::analyze

namespace vx_jobs::photos {

struct Prepared {
  std::uint32_t width = 0;
  std::uint32_t height = 0;
  bool alpha = false;
  std::uint32_t orientation = 0;
  std::string profile;
  std::string by;  // "imageio" or "ffmpeg"
  friend bool operator==(const Prepared&, const Prepared&) = default;
};

struct Still {
  std::uint32_t version = 1;
  std::filesystem::path original;
  std::uint64_t original_size = 0;
  std::optional<std::uint64_t> original_mtime_s;  // none: the file system gave no time
  std::filesystem::path image;                    // "photo.png" in the still's folder
  std::filesystem::path thumb;                    // "thumb.png" in the still's folder
  std::optional<Prepared> prepared;               // none until the photo is prepared
  combine::Canvas canvas;
  std::int64_t shown_frames = 0;
  std::int64_t frames = 0;
  std::int64_t lead_frames = 0;
  friend bool operator==(const Still&, const Still&) = default;
};

// The still video's path with ".photo.json" appended.
std::filesystem::path marker_path(const std::filesystem::path& still_video);

// Whether the still video has a marker at all.
bool is_still(const std::filesystem::path& still_video);

// The marker, or none when it is missing, unreadable or damaged.
std::optional<Still> load(const std::filesystem::path& still_video);

// Writes the marker atomically beside the still video, creating the folder.
std::expected<void, vx_core::files::FileError> save(const std::filesystem::path& still_video,
                                                    const Still& still);

// How long a photo stands at the canvas frame rate r = fps[0] / max(fps[1], 1):
// shown 3 s, a lead of 0.1 s rounded up and 20 s after it, each at least one
// frame; rounding to the nearest frame, halves away from zero.
struct StillFrames {
  std::int64_t shown_frames = 0;
  std::int64_t lead_frames = 0;
  std::int64_t frames = 0;
  friend bool operator==(const StillFrames&, const StillFrames&) = default;
};
StillFrames still_frames(const std::array<std::int64_t, 2>& fps);

// A new marker for `photo` shown as `still_video` on `canvas`: the photo's
// size and modification time, the picture and thumbnail beside the still,
// nothing prepared yet. Fails when the photo's size cannot be read.
std::expected<Still, vx_core::files::FileError> new_still(const std::filesystem::path& photo,
                                                          const std::filesystem::path& still_video,
                                                          const combine::Canvas& canvas);

// The cuts that keep a still's lead and its tail out of the edit, one per
// span [start, end) in samples that holds anything; the user may switch them
// back on.
std::vector<vx_core::schema::plan::Cut> still_cuts(
    const std::vector<std::array<std::int64_t, 2>>& spans);

// The arguments of one ffmpeg run: the leading ones as given, then every
// further one as text (a number in its plain decimal form).
using Arg = std::variant<std::string, std::filesystem::path, std::int64_t, double>;
std::vector<std::string> ffmpeg_args(const std::optional<std::vector<std::string>>& leading,
                                     const std::vector<Arg>& further);

// Whether the file's extension names a picture format a photo comes in,
// whatever its letter case.
bool is_photo(const std::filesystem::path& path);

// Makes the prepared picture (a PNG no wider or taller than 4096, turned
// upright) at `image` from the photo.
std::expected<Prepared, std::string> prepare(const vx_media::sidecar::Sidecar& tools,
                                             const std::filesystem::path& original,
                                             const std::filesystem::path& image);
// Makes the small picture, at most 320 a side, at `thumb`.
std::expected<void, std::string> thumbnail(const vx_media::sidecar::Sidecar& tools,
                                           const std::filesystem::path& image,
                                           const std::filesystem::path& thumb);
// Renders the prepared picture into the still video: the photo covering the
// canvas, centred on black, with silent sound, `frames` frames long.
std::expected<void, std::string> make_still(const vx_media::sidecar::Sidecar& tools,
                                            const std::filesystem::path& still_video,
                                            const Still& still);

// Brings a still's picture, thumbnail and video up to date, making only
// what is missing; does nothing for a video that is not a still.
using StageProgress = std::function<void(std::string_view stage, float fraction)>;
std::expected<void, analyze::JobError> ensure(const vx_media::sidecar::Sidecar& tools,
                                              const std::filesystem::path& still_video,
                                              const StageProgress& progress);

// The spans of the job's timeline, in samples, that stay on screen with no
// speech to follow: a still's shown span, or the parts of a project that
// are stills or have no speech.
std::vector<std::array<std::int64_t, 2>> held(const analyze::Analysis& job);
// The cuts that trim a still job to the span its photo is shown.
std::vector<vx_core::schema::plan::Cut> own_cuts(const analyze::Analysis& job);

// The pieces of a project made from photos, with their still records, in
// timeline order; a piece whose folder, media record or still record is
// missing is left out.
std::vector<std::pair<combine::Part, Still>> photo_parts(const analyze::Analysis& job);

// The key under which the photo brought in by add `n` keeps its place.
std::string element(std::uint64_t n);

// Where the output frame cuts its picture from a source: thousandths across
// and down (centred down without one); above 1000 counts as 1000.
struct FrameCrop {
  std::uint16_t x = 500;
  std::optional<std::uint16_t> y;
};

// How a source covering the output frame is seen in it: its pixels scaled
// by `scale`, the frame's top-left corner at (x, y) of the scaled source.
struct Window {
  double scale = 1;
  double x = 0;
  double y = 0;
  static Window of(std::uint32_t width, std::uint32_t height, std::uint32_t out_width,
                   std::uint32_t out_height, const FrameCrop& crop);
  friend bool operator==(const Window&, const Window&) = default;
};

// A photo of a still as the output frame shows it: where it sits by default
// (covering the canvas), where its place puts it, and that place in terms of
// the output frame.
struct OnFrame {
  transform::Box natural;
  transform::Box placed;
  transform::Place place;
};
OnFrame on_frame(const Prepared& picture, const combine::Canvas& canvas, const Window& window,
                 std::uint32_t out_width, std::uint32_t out_height,
                 const std::optional<transform::Place>& place);
// The reverse: a place the user set on the output frame, in canvas terms.
transform::Place place_on_canvas(const Prepared& picture, const combine::Canvas& canvas,
                                 const Window& window, std::uint32_t out_width,
                                 std::uint32_t out_height, const transform::Place& place);

// When each of the plan's placed photos is on the output and where, in
// output seconds; ordered by photo, then by keep.
struct Shown {
  double start = 0;
  double end = 0;
  std::size_t still = 0;
  transform::Box box;
  friend bool operator==(const Shown&, const Shown&) = default;
};
std::vector<Shown> shown_on_frame(const vx_core::schema::media::MediaInfo& source,
                                  const vx_core::schema::plan::EditPlan& plan,
                                  std::uint32_t out_width, std::uint32_t out_height,
                                  const FrameCrop& crop);

// The plan's pictures of the photos the user placed on the frame.
std::vector<vx_core::schema::plan::StillPicture> stills(const analyze::Analysis& job);

}  // namespace vx_jobs::photos
