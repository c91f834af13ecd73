// Merged clips' pictures on the edit: where they replace the main video, the
// light copy for the interface's player, and the clearing of pictures no
// longer used.

#include <fmt/format.h>

#include <algorithm>
#include <cmath>
#include <mutex>
#include <system_error>

#include "vx_core/int128.hpp"
#include "vx_pipeline/combine.hpp"
#include "vx_layers/compound.hpp"
#include "vx_media/sidecar.hpp"

namespace vx_jobs::compound {

namespace fs = std::filesystem;
using vx_core::i128;

std::int64_t snapped_start(std::int64_t start, std::uint32_t rate,
                           const std::array<std::int64_t, 2>& fps) {
  const i128 a = std::max<std::uint32_t>(rate, 1);
  const i128 b = fps[0];
  const i128 c = std::max<std::int64_t>(fps[1], 1);
  const i128 frames = static_cast<i128>(std::max<std::int64_t>(start, 0)) * b / (a * c);
  if (frames > vx_core::kI64Max) return 0;
  return static_cast<std::int64_t>(c * a * frames / std::max<i128>(b, 1));
}

std::vector<vx_core::schema::plan::MergedPicture> pictures(
    const vx_core::schema::plan::EditPlan& plan, const vx_core::schema::media::VideoInfo& source,
    std::uint32_t out_width, std::uint32_t out_height, const FrameCrop& crop,
    const MergedClip& merged, const std::string& picture, const std::array<std::int64_t, 2>& fps) {
  const auto [sw0, sh0] = combine::displayed_size(source);
  const double sw = std::max<std::uint32_t>(sw0, 1);
  const double sh = std::max<std::uint32_t>(sh0, 1);
  const double ow = out_width;
  const double oh = out_height;
  const double u = std::max(ow / sw, oh / sh);
  const double down = crop.y ? std::min<std::uint16_t>(*crop.y, 1000) / 1000.0 : 0.5;
  auto side = [](double v) {
    const auto n = static_cast<std::uint32_t>(std::round(v));
    return n < 3 ? 2u : n;
  };
  const Crop window{static_cast<std::int64_t>(std::round(std::min<std::uint16_t>(crop.x, 1000) /
                                                         1000.0 * (u * sw - ow) / u)),
                    static_cast<std::int64_t>(std::round((u * sh - oh) * down / u)), side(ow / u),
                    side(oh / u)};
  const std::int64_t from = snapped_start(merged.start, plan.source_rate.get(), fps);
  const std::vector<std::int64_t> starts = plan.output_starts();
  return merged_pictures(plan.keeps, starts, merged.spans, picture, from, window);
}

std::expected<fs::path, std::string> preview_copy(const vx_media::sidecar::Sidecar& tools,
                                                  const fs::path& picture) {
  fs::path preview = picture;
  preview.replace_extension("preview.mov");
  std::error_code ec;
  if (fs::exists(preview, ec)) return preview;
  static std::mutex drawing;
  std::lock_guard lock(drawing);
  if (fs::exists(preview, ec)) return preview;
  fs::path part = picture;
  part.replace_extension("preview.part.mov");
  fs::remove(part, ec);
  // The player needs the transparency, and this platform's HEVC encoder has
  // no alpha channel: ProRes 4444 keeps it.
  vx_media::sidecar::RunOptions options;
  options.stage = "merged clip preview";
  options.path = picture;
  options.timeout = std::chrono::seconds(1800);
  auto ran = tools.run(vx_media::sidecar::Tool::Ffmpeg,
                       {"-v",
                        "error",
                        "-nostdin",
                        "-i",
                        picture.string(),
                        "-map",
                        "0:v:0",
                        "-c:v",
                        "prores_ks",
                        "-profile:v",
                        "4444",
                        "-pix_fmt",
                        "yuva444p10le",
                        "-color_primaries",
                        "bt709",
                        "-color_trc",
                        "bt709",
                        "-colorspace",
                        "bt709",
                        "-movflags",
                        "+faststart",
                        "-f",
                        "mov",
                        part.string()},
                       std::move(options));
  if (!ran) return std::unexpected(ran.error().message());
  fs::rename(part, preview, ec);
  if (ec) return std::unexpected(fmt::format("{}: {}", preview.string(), ec.message()));
  return preview;
}

void prune(const fs::path& job_dir, std::span<const fs::path> in_use) {
  std::vector<std::string> kept;
  for (const auto& p : in_use) kept.push_back(p.stem().string());
  std::error_code ec;
  for (fs::directory_iterator it(job_dir / "merged", ec), end; !ec && it != end; it.increment(ec)) {
    const std::string name = it->path().filename().string();
    const std::string prefix = name.substr(0, name.find('.'));
    if (std::find(kept.begin(), kept.end(), prefix) != kept.end()) continue;
    std::error_code gone;
    fs::remove_all(it->path(), gone);
  }
}

}  // namespace vx_jobs::compound
