// Turning a photo into a still: its prepared picture, its thumbnail and the
// still video, each written under a part name and moved into place whole.

#include <fmt/format.h>

#include <algorithm>
#include <array>
#include <cmath>
#include <system_error>

#include "vx_pipeline/analysis.hpp"
#include "vx_pipeline/photos.hpp"
#include "vx_media/probe.hpp"
#include "vx_media/sidecar.hpp"

namespace vx_jobs::photos {

namespace fs = std::filesystem;
using vx_media::sidecar::RunOptions;
using vx_media::sidecar::Tool;

namespace {

fs::path part_of(const fs::path& file, std::string_view extension) {
  fs::path part = file;
  part.replace_extension(extension);
  return part;
}

std::expected<void, std::string> move_into_place(const fs::path& part, const fs::path& file) {
  std::error_code ec;
  fs::rename(part, file, ec);
  if (ec) return std::unexpected(fmt::format("saving {}: {}", file.string(), ec.message()));
  return {};
}

std::expected<void, std::string> run(const vx_media::sidecar::Sidecar& tools,
                                     const std::vector<std::string>& args, std::string_view label,
                                     const fs::path& about, int seconds) {
  RunOptions options;
  options.stage = label;
  options.path = about;
  options.timeout = std::chrono::seconds(seconds);
  auto ran = tools.run(Tool::Ffmpeg, args, std::move(options));
  if (!ran) return std::unexpected(ran.error().message());
  return {};
}

// Transparency is told by the pixel format's name: an "a" channel, but not
// the "a" of a grey format's name.
bool has_alpha(std::string_view pix_fmt) {
  return (pix_fmt.find('a') != std::string_view::npos && !pix_fmt.starts_with("gray")) ||
         pix_fmt.starts_with("ya");
}

}  // namespace

bool is_photo(const fs::path& path) {
  std::string ext = path.extension().string();
  if (ext.size() < 2) return false;
  ext.erase(0, 1);
  std::transform(ext.begin(), ext.end(), ext.begin(), [](char c) {
    return c >= 'A' && c <= 'Z' ? static_cast<char>(c - 'A' + 'a') : c;
  });
  static constexpr std::array<std::string_view, 9> kKinds = {"jpg",  "png",  "tif",  "gif", "jpeg",
                                                             "heic", "heif", "webp", "tiff"};
  return std::find(kKinds.begin(), kKinds.end(), ext) != kKinds.end();
}

std::expected<Prepared, std::string> prepare(const vx_media::sidecar::Sidecar& tools,
                                             const fs::path& original, const fs::path& image) {
  std::error_code ec;
  fs::create_directories(image.parent_path(), ec);
  if (ec)
    return std::unexpected(
        fmt::format("creating {}: {}", image.parent_path().string(), ec.message()));
  const fs::path part = part_of(image, "part.png");
  fs::remove(part, ec);
  // The platform's picture reader turns a photo upright and keeps its colour
  // profile; this platform's vision helper has no such call, so ffmpeg
  // prepares every photo.
  auto source = vx_media::probe::probe(tools, original, nullptr);
  if (!source) return std::unexpected(source.error().message());
  if (!source->video) return std::unexpected(fmt::format("{} has no picture", original.string()));
  const bool alpha = has_alpha(source->video->pix_fmt.value_or(""));
  const std::string filter = fmt::format(
      "scale=w='min({},iw)':h='min({},ih)':force_original_aspect_ratio=decrease:flags=lanczos,"
      "format={}",
      4096, 4096, alpha ? "rgba" : "rgb24");
  auto made = run(tools,
                  {"-v", "error", "-nostdin", "-i", original.string(), "-frames:v", "1", "-vf",
                   filter, "-f", "image2", "-c:v", "png", part.string()},
                  "preparing a photo", original, 120);
  if (!made) return std::unexpected(made.error());
  auto written = vx_media::probe::probe(tools, part, nullptr);
  if (!written) return std::unexpected(written.error().message());
  if (!written->video) return std::unexpected("the prepared picture has no picture");
  Prepared prepared{written->video->width, written->video->height, alpha, 1, "", "ffmpeg"};
  if (auto moved = move_into_place(part, image); !moved) return std::unexpected(moved.error());
  return prepared;
}

std::expected<void, std::string> thumbnail(const vx_media::sidecar::Sidecar& tools,
                                           const fs::path& image, const fs::path& thumb) {
  const fs::path part = part_of(thumb, "part.png");
  auto made =
      run(tools,
          {"-v", "error", "-nostdin", "-i", image.string(), "-frames:v", "1", "-vf",
           fmt::format("scale=w={}:h={}:force_original_aspect_ratio=decrease:flags=area", 320, 320),
           "-f", "image2", "-c:v", "png", part.string()},
          "a photo's thumbnail", image, 60);
  if (!made) return made;
  return move_into_place(part, thumb);
}

std::expected<void, std::string> make_still(const vx_media::sidecar::Sidecar& tools,
                                            const fs::path& still_video, const Still& still) {
  if (!still.prepared) return std::unexpected("the photo isn't prepared");
  const fs::path part = part_of(still_video, "part.mov");
  std::error_code ec;
  fs::remove(part, ec);
  const combine::Canvas& canvas = still.canvas;
  const double w = canvas.width;
  const double h = canvas.height;
  const double pw = std::max<std::uint32_t>(still.prepared->width, 1);
  const double ph = std::max<std::uint32_t>(still.prepared->height, 1);
  // Cover the canvas: whatever overflows it is cut off.
  const double s = std::max(w / pw, h / ph);
  auto even = [](double v) {
    return 2 * std::max<std::int64_t>(1, static_cast<std::int64_t>(std::round(v / 2)));
  };
  const std::string rate = fmt::format("{}/{}", canvas.fps[0], canvas.fps[1]);
  const std::int64_t samples =
      combine::sample_of_frame(still.frames, canvas.sample_rate, canvas.fps).value_or(0);
  const std::string graph = fmt::format(
      "[0:v]format=rgba,scale={}:{}:flags=lanczos[p];color=c=black:s={}x{}:r={},format=rgba[bg];"
      "[bg][p]overlay=x={}-overlay_w/2:y={}-overlay_h/2:format=auto,format=rgb24[v];"
      "anullsrc=r={}:cl={},atrim=end_sample={}[a]",
      even(s * pw), even(s * ph), canvas.width, canvas.height, rate,
      static_cast<std::int64_t>(std::round(w / 2)), static_cast<std::int64_t>(std::round(h / 2)),
      canvas.sample_rate, canvas.channels == 1 ? "mono" : "stereo", samples);
  auto made = run(tools,
                  {"-v",
                   "error",
                   "-nostdin",
                   "-loop",
                   "1",
                   "-framerate",
                   rate,
                   "-i",
                   still.image.string(),
                   "-filter_complex",
                   graph,
                   "-map",
                   "[v]",
                   "-map",
                   "[a]",
                   "-frames:v",
                   std::to_string(still.frames),
                   "-c:v",
                   "qtrle",
                   "-g",
                   "1000000",
                   "-r",
                   rate,
                   "-c:a",
                   "pcm_s16le",
                   "-f",
                   "mov",
                   part.string()},
                  "making a photo's still", still_video, 300);
  if (!made) return made;
  return move_into_place(part, still_video);
}

std::expected<void, analyze::JobError> ensure(const vx_media::sidecar::Sidecar& tools,
                                              const fs::path& still_video,
                                              const StageProgress& progress) {
  auto still = load(still_video);
  if (!still) return {};
  std::error_code ec;
  auto there = [&](const fs::path& p) { return fs::exists(p, ec); };
  if (there(still_video) && still->prepared && there(still->image) && there(still->thumb))
    return {};
  auto failed = [&](std::string message) {
    return std::unexpected(analyze::JobError(
        analyze::JobError::Failed{still->original, std::move(message), "combining"}));
  };
  auto report = [&](float fraction) {
    if (progress) progress("combining", fraction);
  };
  report(0.0F);
  if (!still->prepared || !there(still->image)) {
    auto prepared = prepare(tools, still->original, still->image);
    if (!prepared) return failed(prepared.error());
    still->prepared = *prepared;
    if (auto saved = save(still_video, *still); !saved)
      return failed(fmt::format("saving the photo's details: {}", saved.error().detail));
  }
  report(0.3F);
  if (!there(still->thumb)) {
    if (auto made = thumbnail(tools, still->image, still->thumb); !made)
      return failed(made.error());
  }
  report(0.5F);
  if (!there(still_video)) {
    if (auto made = make_still(tools, still_video, *still); !made) return failed(made.error());
  }
  report(1.0F);
  return {};
}

}  // namespace vx_jobs::photos
