#pragma once
// Preview proxies of the interface: the queue between the command that asks
// for a job's proxy, the command that stops one, and the single
// "preview-proxy" worker that makes them one at a time in request order;
// the throttled progress of the making and the "preview://proxy" event.

#include <chrono>
#include <condition_variable>
#include <cstdint>
#include <deque>
#include <expected>
#include <filesystem>
#include <functional>
#include <map>
#include <memory>
#include <mutex>
#include <optional>
#include <string>
#include <string_view>
#include <variant>
#include <vector>

#include "vx_app/emitter.hpp"
#include "vx_app/error.hpp"
#include "vx_app/progress_hooks.hpp"
#include "vx_pipeline/analysis.hpp"
#include "vx_media/sidecar.hpp"

namespace vx_app::proxies {

using vx_media::sidecar::CancelToken;

struct Queued {
  friend bool operator==(const Queued&, const Queued&) = default;
};
struct Making {
  double fraction = 0;
  friend bool operator==(const Making&, const Making&) = default;
};
struct Ready {
  std::filesystem::path path;
  friend bool operator==(const Ready&, const Ready&) = default;
};
struct Failed {
  std::string message;
  friend bool operator==(const Failed&, const Failed&) = default;
};
struct Cancelled {
  friend bool operator==(const Cancelled&, const Cancelled&) = default;
};
using ProxyStatus = std::variant<Queued, Making, Ready, Failed, Cancelled>;
bool in_progress(const ProxyStatus& s);

struct Run {
  ProxyStatus status;
  CancelToken cancel;
};

inline constexpr std::string_view kStopped = "The preview was stopped.";
inline constexpr std::string_view kInternal = "it stopped on an internal error";

class ProxyQueue {
 public:
  // A request for a job already queued or being made joins it.
  void queue_proxy(std::int64_t job);
  // Blocks until the job's request ends: its path, or why not.
  std::expected<std::filesystem::path, std::string> wait_proxy(std::int64_t job);
  // Whether a request in progress was stopped.
  bool cancel_proxy(std::int64_t job);
  void set_status(std::int64_t job, ProxyStatus status);

  // The worker's step: the next queued request, now being made from 0, with
  // its token; none once `stop` was called.
  std::optional<std::pair<std::int64_t, CancelToken>> take();
  // Ends `take` for good (the owner is closing).
  void stop();

  std::optional<ProxyStatus> status(std::int64_t job);
  std::vector<std::int64_t> waiting();

 private:
  std::mutex mutex_;
  std::condition_variable cv_;
  std::deque<std::int64_t> waiting_;
  std::map<std::int64_t, Run> runs_;
  bool stopped_ = false;
};

// Sends "preview://proxy": {"job_id", "status", "fraction"}.
void emit_proxy(Emitter& emitter, std::int64_t job, std::string_view status, float fraction);

// The progress hook handed to the maker for one job: every fraction is
// stored, at most one "making" event goes out per `every`.
class MakingProgress {
 public:
  using Clock = progress_hooks::Clock;
  MakingProgress(ProxyQueue& queue, Emitter& emitter, std::int64_t job,
                 Clock::duration every = std::chrono::milliseconds(250),
                 progress_hooks::Now now = Clock::now);
  void operator()(float fraction);

 private:
  ProxyQueue& queue_;
  Emitter& emitter_;
  std::int64_t job_;
  progress_hooks::Throttle throttle_;
};

// What the worker needs of the core.
struct Maker {
  std::function<std::expected<vx_jobs::analyze::Analysis, AppError>(std::int64_t)> load;
  std::function<std::expected<std::filesystem::path, vx_jobs::analyze::JobError>(
      const vx_jobs::analyze::Analysis&, const CancelToken&, const std::function<void(float)>&)>
      make;
};

// Makes one taken request and reports how it ended; never throws.
void serve(ProxyQueue& queue, Emitter& emitter, const Maker& maker, std::int64_t job,
           const CancelToken& token);

// Starts a thread; an error text when the system refused.
using Spawn = std::function<std::expected<void, std::string>(std::function<void()>)>;
// A detached thread named `name`.
Spawn detached_thread(std::string name);

// The queue of one core with its worker, started on first use.
class Proxies : public std::enable_shared_from_this<Proxies> {
 public:
  Proxies(std::shared_ptr<Emitter> emitter, Maker maker, Spawn spawn);
  // Stops the worker after the request it is making.
  ~Proxies();

  // The proxy's path at once when its file exists; otherwise queued, made
  // by the worker and waited for.
  std::expected<std::filesystem::path, AppError> preview_proxy(
      std::int64_t job, const std::filesystem::path& proxy_file);
  bool preview_proxy_cancel(std::int64_t job);

  ProxyQueue& queue() { return *queue_; }

 private:
  std::expected<void, AppError> ensure_worker();

  std::shared_ptr<Emitter> emitter_;
  Maker maker_;
  Spawn spawn_;
  std::shared_ptr<ProxyQueue> queue_ = std::make_shared<ProxyQueue>();
  std::mutex start_mutex_;
  bool started_ = false;
};

}  // namespace vx_app::proxies
