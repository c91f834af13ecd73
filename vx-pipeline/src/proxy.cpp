#include "vx_pipeline/proxy.hpp"

#include <fmt/core.h>

#include <algorithm>
#include <map>
#include <memory>
#include <mutex>

#include "vx_core/files.hpp"
#include "vx_core/int128.hpp"
#include "vx_render/preview_copy.hpp"

namespace vx_jobs::proxy {

namespace fs = std::filesystem;
using vx_media::sidecar::Tool;

namespace {

constexpr std::string_view kStage = "preview";
constexpr vx_render::preview_copy::CopyPreset kPreset{0.12, 2000000, 6000000, 540, 30};

// One maker per proxy file: two makers would write the same ".part" file.
std::shared_ptr<std::mutex> maker_lock(const fs::path& target) {
  static std::mutex guard;
  static std::map<fs::path, std::shared_ptr<std::mutex>> locks;
  std::lock_guard hold(guard);
  auto& slot = locks[target];
  if (!slot) slot = std::make_shared<std::mutex>();
  return slot;
}

}  // namespace

bool is_made(const fs::path& file) {
  std::error_code ec;
  return fs::is_regular_file(file, ec);
}

fs::path proxy_path(const Analysis& job) {
  return job.dir.media_stage(job.media.blake3, kStage) / fmt::format("proxy_540p_r{}.mp4", 6);
}

std::int64_t duration_ms(const vx_core::schema::media::MediaInfo& media) {
  if (!media.duration_pts) return 0;
  const auto tb = media.duration_time_base.get();
  if (tb.den() == 0) return 0;
  const vx_core::i128 ms = static_cast<vx_core::i128>(*media.duration_pts) * tb.num() * 1000 /
                           static_cast<vx_core::i128>(tb.den());
  if (ms > vx_core::kI64Max || ms < vx_core::kI64Min) return 0;
  return static_cast<std::int64_t>(ms);
}

std::expected<fs::path, JobError> ensure_proxy_with(const vx_media::sidecar::Sidecar& tools,
                                                    const Analysis& job,
                                                    const vx_media::sidecar::CancelToken* cancel,
                                                    const Reporter& progress) {
  const fs::path target = proxy_path(job);
  if (is_made(target)) return target;
  if (!job.media.video)
    return std::unexpected(
        JobError(JobError::Failed{job.media.path, "this file has no picture to preview", kStage}));

  const auto lock = maker_lock(target);
  std::lock_guard making(*lock);
  // Another caller may have made it while this one waited.
  if (is_made(target)) return target;

  const fs::path folder = target.has_parent_path() ? target.parent_path() : job.dir.stage(kStage);
  std::error_code ec;
  fs::create_directories(folder, ec);
  if (ec)
    return std::unexpected(JobError(JobError::Io{folder, kStage, "creating preview dir", ec}));

  fs::path part = target;
  part.replace_extension("mp4.part");
  // Only a crashed maker leaves one behind; this maker is the only one.
  fs::remove(part, ec);
  auto args = vx_render::preview_copy::copy_args(job.media.path, part, job.media, kPreset);
  if (!args)
    return std::unexpected(JobError(JobError::Failed{job.media.path, args.error(), kStage}));

  const std::int64_t total_ms = duration_ms(job.media);
  vx_media::sidecar::RunOptions options;
  options.stage = kStage;
  options.path = job.media.path;
  options.cancel = cancel;
  options.timeout = std::chrono::seconds(14400);
  if (progress && total_ms != 0)
    options.on_progress =
        vx_media::sidecar::time_progress(progress, static_cast<double>(total_ms) / 1000.0);
  auto ran = tools.run(Tool::Ffmpeg, *args, options);
  if (!ran) {
    fs::remove(part, ec);
    return std::unexpected(JobError(ran.error()));
  }
  if (progress) progress(1.0f);
  fs::rename(part, target, ec);
  if (ec) return std::unexpected(JobError(JobError::Io{target, kStage, "finishing proxy", ec}));
  return target;
}

}  // namespace vx_jobs::proxy
