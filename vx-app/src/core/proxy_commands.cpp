// The core's preview-proxy commands over its proxy queue.

#include "vx_app/app_core.hpp"
#include "vx_app/media/proxies.hpp"
#include "vx_pipeline/proxy.hpp"

namespace vx_app {

namespace {

std::shared_ptr<proxies::Proxies> proxies_of(AppCore& core, std::mutex& mutex,
                                             std::shared_ptr<proxies::Proxies>& slot,
                                             std::shared_ptr<Emitter> emitter) {
  std::lock_guard lock(mutex);
  if (slot) return slot;
  std::weak_ptr<AppCore> weak = core.weak_from_this();
  proxies::Maker maker;
  maker.load = [weak](std::int64_t id) -> std::expected<vx_jobs::analyze::Analysis, AppError> {
    auto core = weak.lock();
    if (!core) return std::unexpected(AppError::message(std::string(proxies::kStopped)));
    return core->load_job(id);
  };
  maker.make = [tools = core.config().tools](const vx_jobs::analyze::Analysis& job,
                                             const proxies::CancelToken& token,
                                             const std::function<void(float)>& hook)
      -> std::expected<std::filesystem::path, vx_jobs::analyze::JobError> {
    if (!tools)
      return std::unexpected(vx_jobs::analyze::JobError(
          vx_jobs::analyze::JobError::Failed{job.media.path, "ffmpeg isn't available", "preview"}));
    return vx_jobs::proxy::ensure_proxy_with(*tools, job, &token, hook);
  };
  slot = std::make_shared<proxies::Proxies>(std::move(emitter), std::move(maker),
                                            proxies::detached_thread("preview-proxy"));
  return slot;
}

}  // namespace

std::expected<std::filesystem::path, AppError> AppCore::preview_proxy(std::int64_t id) {
  auto job = load_job(id);
  if (!job) return std::unexpected(job.error());
  auto p = proxies_of(*this, proxies_mutex_, proxies_, emitter_);
  return p->preview_proxy(id, vx_jobs::proxy::proxy_path(*job));
}

bool AppCore::preview_proxy_cancel(std::int64_t id) {
  auto p = proxies_of(*this, proxies_mutex_, proxies_, emitter_);
  return p->preview_proxy_cancel(id);
}

}  // namespace vx_app
