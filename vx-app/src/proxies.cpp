#include "vx_app/media/proxies.hpp"

#include <thread>

#include "core/threads.hpp"
#include "json_text.hpp"
#include "vx_core/log.hpp"

namespace vx_app::proxies {

namespace fs = std::filesystem;
using vx_jobs::analyze::JobError;

bool in_progress(const ProxyStatus& s) {
  return std::holds_alternative<Queued>(s) || std::holds_alternative<Making>(s);
}

void ProxyQueue::queue_proxy(std::int64_t job) {
  std::lock_guard lock(mutex_);
  if (auto it = runs_.find(job); it != runs_.end() && in_progress(it->second.status)) return;
  runs_.insert_or_assign(job, Run{Queued{}, CancelToken()});
  waiting_.push_back(job);
  cv_.notify_all();
}

std::expected<fs::path, std::string> ProxyQueue::wait_proxy(std::int64_t job) {
  std::unique_lock lock(mutex_);
  for (;;) {
    auto it = runs_.find(job);
    if (it == runs_.end()) return std::unexpected(std::string(kStopped));
    const auto& s = it->second.status;
    if (const auto* ready = std::get_if<Ready>(&s)) return ready->path;
    if (const auto* failed = std::get_if<Failed>(&s))
      return std::unexpected("preview: " + failed->message);
    if (std::holds_alternative<Cancelled>(s)) return std::unexpected(std::string(kStopped));
    cv_.wait(lock);
  }
}

bool ProxyQueue::cancel_proxy(std::int64_t job) {
  std::lock_guard lock(mutex_);
  auto it = runs_.find(job);
  if (it == runs_.end() || !in_progress(it->second.status) || it->second.cancel.is_cancelled())
    return false;
  it->second.cancel.cancel();
  if (std::holds_alternative<Queued>(it->second.status)) {
    it->second.status = Cancelled{};
    std::erase(waiting_, job);
  }
  cv_.notify_all();
  return true;
}

void ProxyQueue::set_status(std::int64_t job, ProxyStatus status) {
  std::lock_guard lock(mutex_);
  if (auto it = runs_.find(job); it != runs_.end()) it->second.status = std::move(status);
  cv_.notify_all();
}

std::optional<std::pair<std::int64_t, CancelToken>> ProxyQueue::take() {
  std::unique_lock lock(mutex_);
  for (;;) {
    if (stopped_) return std::nullopt;
    while (!waiting_.empty()) {
      const std::int64_t job = waiting_.front();
      waiting_.pop_front();
      auto it = runs_.find(job);
      if (it == runs_.end() || !std::holds_alternative<Queued>(it->second.status)) continue;
      it->second.status = Making{0.0};
      cv_.notify_all();
      return std::pair{job, it->second.cancel};
    }
    cv_.wait(lock);
  }
}

void ProxyQueue::stop() {
  std::lock_guard lock(mutex_);
  stopped_ = true;
  cv_.notify_all();
}

std::optional<ProxyStatus> ProxyQueue::status(std::int64_t job) {
  std::lock_guard lock(mutex_);
  if (auto it = runs_.find(job); it != runs_.end()) return it->second.status;
  return std::nullopt;
}

std::vector<std::int64_t> ProxyQueue::waiting() {
  std::lock_guard lock(mutex_);
  return {waiting_.begin(), waiting_.end()};
}

void emit_proxy(Emitter& emitter, std::int64_t job, std::string_view status, float fraction) {
  emitter.emit(
      "preview://proxy",
      vx_core::json::Object{{"job_id", vx_core::json::Value(job)},
                            {"status", vx_core::json::Value(status)},
                            {"fraction", vx_core::json::Value(json_text::widen(fraction))}});
}

MakingProgress::MakingProgress(ProxyQueue& queue, Emitter& emitter, std::int64_t job,
                               Clock::duration every, progress_hooks::Now now)
    : queue_(queue), emitter_(emitter), job_(job), throttle_(every, std::move(now)) {}

void MakingProgress::operator()(float fraction) {
  queue_.set_status(job_, Making{static_cast<double>(fraction)});
  if (!throttle_.due()) return;
  emit_proxy(emitter_, job_, "making", fraction);
}

void serve(ProxyQueue& queue, Emitter& emitter, const Maker& maker, std::int64_t job,
           const CancelToken& token) {
  emit_proxy(emitter, job, "making", 0.0f);
  std::expected<fs::path, std::string> outcome = std::unexpected(std::string(kInternal));
  try {
    MakingProgress progress(queue, emitter, job);
    const std::function<void(float)> hook = [&](float f) { progress(f); };
    auto loaded = maker.load(job);
    if (!loaded) {
      outcome = std::unexpected(loaded.error().text());
    } else {
      auto made = maker.make(*loaded, token, hook);
      if (made)
        outcome = std::move(*made);
      else
        outcome = std::unexpected(made.error().message());
    }
  } catch (...) {
    outcome = std::unexpected(std::string(kInternal));
  }
  ProxyStatus final_status;
  std::string_view event;
  if (token.is_cancelled()) {
    final_status = Cancelled{};
    event = "cancelled";
  } else if (outcome) {
    final_status = Ready{*outcome};
    event = "ready";
  } else {
    final_status = Failed{outcome.error()};
    event = "failed";
    vx_core::log::emit(vx_core::log::Level::Warn, "vx_app",
                       "preview proxy failed: " + outcome.error(),
                       {{"job_id", std::to_string(job)}});
  }
  queue.set_status(job, std::move(final_status));
  emit_proxy(emitter, job, event, event == "ready" ? 1.0f : 0.0f);
}

Spawn detached_thread(std::string name) {
  return [name = std::move(name)](std::function<void()> body) -> std::expected<void, std::string> {
    try {
      std::thread([name, body = std::move(body)] {
        name_this_thread(name);
        body();
      }).detach();
      return {};
    } catch (const std::system_error& e) {
      return std::unexpected(std::string(e.what()));
    }
  };
}

Proxies::Proxies(std::shared_ptr<Emitter> emitter, Maker maker, Spawn spawn)
    : emitter_(std::move(emitter)), maker_(std::move(maker)), spawn_(std::move(spawn)) {}

Proxies::~Proxies() {
  queue_->stop();
}

std::expected<void, AppError> Proxies::ensure_worker() {
  std::lock_guard lock(start_mutex_);
  if (started_) return {};
  // The worker keeps what it uses alive, never the owner of this queue.
  auto started = spawn_([queue = queue_, emitter = emitter_, maker = maker_] {
    while (auto next = queue->take()) serve(*queue, *emitter, maker, next->first, next->second);
  });
  if (!started)
    return std::unexpected(AppError::message("spawn the preview proxy worker: " + started.error()));
  started_ = true;
  return {};
}

std::expected<fs::path, AppError> Proxies::preview_proxy(std::int64_t job,
                                                         const fs::path& proxy_file) {
  std::error_code ec;
  if (fs::is_regular_file(proxy_file, ec)) return proxy_file;
  if (auto worker = ensure_worker(); !worker) return std::unexpected(worker.error());
  queue_->queue_proxy(job);
  auto waited = queue_->wait_proxy(job);
  if (!waited) return std::unexpected(AppError::message(waited.error()));
  return *waited;
}

bool Proxies::preview_proxy_cancel(std::int64_t job) {
  const bool stopped = queue_->cancel_proxy(job);
  if (stopped) emit_proxy(*emitter_, job, "cancelled", 0.0f);
  return stopped;
}

}  // namespace vx_app::proxies
