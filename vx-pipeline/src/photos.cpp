#include "vx_pipeline/photos.hpp"

#include <algorithm>
#include <chrono>
#include <system_error>

#include "vx_core/files_through.hpp"
#include "vx_core/int128.hpp"
#include "vx_jobs/loaders.hpp"
#include "vx_pipeline/loaders.hpp"
#include "vx_pipeline/photos_json.hpp"

namespace vx_jobs::photos {

namespace fs = std::filesystem;
using vx_core::i128;

namespace {

// n / d for d > 0, to the nearest integer with halves away from zero.
i128 round_div(i128 n, i128 d) {
  return n >= 0 ? (2 * n + d) / (2 * d) : -((-2 * n + d) / (2 * d));
}

// n / d for d > 0, rounded up.
i128 ceil_div(i128 n, i128 d) {
  return n >= 0 ? (n + d - 1) / d : n / d;
}

std::int64_t at_least_one(i128 v) {
  return static_cast<std::int64_t>(std::clamp<i128>(v, 1, vx_core::kI64Max));
}

std::optional<std::uint64_t> mtime_seconds(const fs::path& file) {
  std::error_code ec;
  const auto t = fs::last_write_time(file, ec);
  if (ec) return std::nullopt;
  const auto s = std::chrono::duration_cast<std::chrono::seconds>(
                     std::chrono::file_clock::to_sys(t).time_since_epoch())
                     .count();
  if (s < 0) return std::nullopt;
  return static_cast<std::uint64_t>(s);
}

}  // namespace

fs::path marker_path(const fs::path& still_video) {
  fs::path p = still_video;
  p += ".photo.json";
  return p;
}

bool is_still(const fs::path& still_video) {
  std::error_code ec;
  return fs::exists(marker_path(still_video), ec);
}

std::optional<Still> load(const fs::path& still_video) {
  return loaders::load<Still>(loaders::rows::photo_still, marker_path(still_video))
      .value_or(std::nullopt);
}

std::expected<void, vx_core::files::FileError> save(const fs::path& still_video,
                                                    const Still& still) {
  // Beside the still video, for whoever may read the video.
  // Written through "{record}.tmp", the temporary name readers of the
  // folder know to pass over.
  const std::filesystem::path file = marker_path(still_video);
  return vx_core::files::save_json_through(file, file.filename().string() + ".tmp", still, {},
                                           vx_core::files::Reach::everyone);
}

StillFrames still_frames(const std::array<std::int64_t, 2>& fps) {
  // Exact in integers: 0.1 × 30 in doubles lies above 3 and would round up
  // to a lead of four frames.
  const i128 num = fps[0];
  const i128 den = std::max<std::int64_t>(fps[1], 1);
  const std::int64_t lead = at_least_one(ceil_div(num, 10 * den));
  const std::int64_t body = at_least_one(round_div(20 * num, den));
  return StillFrames{
      at_least_one(round_div(3 * num, den)), lead,
      static_cast<std::int64_t>(std::min<i128>(static_cast<i128>(lead) + body, vx_core::kI64Max))};
}

std::expected<Still, vx_core::files::FileError> new_still(const fs::path& photo,
                                                          const fs::path& still_video,
                                                          const combine::Canvas& canvas) {
  std::error_code ec;
  const auto size = fs::file_size(photo, ec);
  if (ec)
    return std::unexpected(
        vx_core::files::FileError{"reading the photo's size", photo, ec.message(), ec.value()});
  const auto frames = still_frames(canvas.fps);
  const fs::path folder = still_video.parent_path();
  return Still{1,
               photo,
               static_cast<std::uint64_t>(size),
               mtime_seconds(photo),
               folder / "photo.png",
               folder / "thumb.png",
               std::nullopt,
               canvas,
               frames.shown_frames,
               frames.frames,
               frames.lead_frames};
}

}  // namespace vx_jobs::photos
