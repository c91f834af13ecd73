#pragma once
// The marker beside a still video made from a photo: where the photo came
// from, the prepared picture and thumbnail, how they were prepared, the
// canvas and how many frames the still holds and shows. Its presence alone
// marks a video as a still.

#include <cstdint>
#include <expected>
#include <filesystem>
#include <optional>
#include <string>
#include <variant>
#include <vector>

#include "vx_core/files.hpp"
#include "vx_core/schema/plan.hpp"
#include "vx_jobs/combine.hpp"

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

}  // namespace vx_jobs::photos
