#include "vx_pipeline/strip.hpp"

#include <fmt/core.h>

#include <algorithm>
#include <mutex>

#include "vx_pipeline/proxy.hpp"
#include "vx_media/probe.hpp"
#include "vx_render/preview_copy.hpp"

namespace vx_jobs::strip {

namespace fs = std::filesystem;

namespace {

constexpr std::string_view kStage = "preview";
constexpr std::uint32_t kThumbHeight = 128;

std::uint64_t ceil_div(std::uint64_t a, std::uint64_t b) {
  return a / b + (a % b != 0);
}

}  // namespace

Layout layout(std::uint64_t duration_ms) {
  const std::uint64_t d = std::max<std::uint64_t>(duration_ms, 1);
  const std::uint64_t step = std::max<std::uint64_t>(ceil_div(d, 1200), 250);
  const std::uint64_t count = std::max<std::uint64_t>(ceil_div(d, step), 1);
  const std::uint64_t cols = std::min<std::uint64_t>(count, 30);
  const std::uint64_t rows = ceil_div(count, cols);
  auto u32 = [](std::uint64_t v) {
    return static_cast<std::uint32_t>(std::min<std::uint64_t>(v, UINT32_MAX));
  };
  return {u32(step), u32(count), u32(cols), u32(rows)};
}

fs::path strip_path(const Analysis& job) {
  return job.dir.media_stage(job.media.blake3, kStage) / fmt::format("strip_r{}.jpg", 4);
}

std::expected<std::optional<Strip>, JobError> ensure_strip(const vx_media::sidecar::Sidecar& tools,
                                                           const Analysis& job,
                                                           const std::optional<fs::path>& source,
                                                           const YieldToPreview& yield) {
  const std::int64_t ms = proxy::duration_ms(job.media);
  if (!job.media.video || !job.media.duration_pts || ms <= 0) return std::nullopt;
  const Layout lay = layout(static_cast<std::uint64_t>(ms));
  const fs::path target = strip_path(job);
  if (proxy::is_made(target)) return Strip{target, lay};

  static std::mutex one_at_a_time;
  std::lock_guard hold(one_at_a_time);
  if (proxy::is_made(target)) return Strip{target, lay};
  if (yield) yield("timeline thumbnails");

  const fs::path folder = target.has_parent_path() ? target.parent_path() : job.dir.stage(kStage);
  std::error_code ec;
  fs::create_directories(folder, ec);
  if (ec)
    return std::unexpected(JobError(JobError::Io{folder, kStage, "creating preview dir", ec}));

  fs::path from = job.media.path;
  if (source) {
    auto probed = vx_media::probe::probe(tools, *source, nullptr);
    if (!probed) return std::unexpected(JobError(probed.error()));
    from = *source;
  }
  fs::path part = target;
  part.replace_extension("jpg.part");
  fs::remove(part, ec);
  auto args = vx_render::preview_copy::strip_args(from, part, job.media, lay.step, kThumbHeight,
                                                  lay.cols, lay.rows);
  if (!args)
    return std::unexpected(JobError(JobError::Failed{job.media.path, args.error(), kStage}));
  vx_media::sidecar::RunOptions options;
  options.stage = kStage;
  options.path = from;
  options.timeout = std::chrono::seconds(1800);
  auto ran = tools.run(vx_media::sidecar::Tool::Ffmpeg, *args, options);
  if (!ran) {
    fs::remove(part, ec);
    return std::unexpected(JobError(ran.error()));
  }
  fs::rename(part, target, ec);
  if (ec)
    return std::unexpected(JobError(JobError::Io{target, kStage, "finishing thumbnails", ec}));
  return Strip{target, lay};
}

}  // namespace vx_jobs::strip
