#pragma once
// The application core: the one object through which commands, job workers,
// render workers and background runs reach the job store, the settings and
// the per-job state. Built once at start, shared by every thread it starts.

#include <atomic>
#include <condition_variable>
#include <cstdint>
#include <expected>
#include <filesystem>
#include <map>
#include <memory>
#include <mutex>
#include <optional>
#include <set>
#include <string>
#include <thread>
#include <vector>

#include "vx_app/cache.hpp"
#include "vx_app/cancel.hpp"
#include "vx_app/db.hpp"
#include "vx_app/emitter.hpp"
#include "vx_app/error.hpp"
#include "vx_app/export.hpp"
#include "vx_app/run.hpp"
#include "vx_app/scan.hpp"

namespace vx_jobs::analyze {
struct Analysis;
}

namespace vx_app {

// The start-up record, moved into the core and never changed afterwards.
struct CoreConfig {
  std::filesystem::path db_path;     // its folder is created when missing
  std::filesystem::path cache_root;  // job folders lie under its "jobs" folder
  std::uint64_t cache_cap = 21'474'836'480;
  // The evaluation corpus's real-clip file; its folder also holds
  // "pairs/registry.json". Empty: no corpus.
  std::filesystem::path corpus_path;
  unsigned workers = 1;  // job workers; at least one is started
  std::shared_ptr<run::Stages> stages;
  std::shared_ptr<ExportDriver> exporter;
  // The runner of ffmpeg and ffprobe with the located executables.
  std::optional<vx_media::sidecar::Sidecar> tools;
};

// What adding videos did: the new job ids in order, and what was left out.
struct ScanReport {
  std::vector<std::int64_t> added;
  std::vector<scan::Skipped> skipped;
};
vx_core::json::Value to_value(const ScanReport& report);

// The number of job workers for this machine: half the physical cores, at
// least 1. `default_workers_for` is the rule; `physical_cores` reads sysfs.
unsigned default_workers_for(unsigned physical_cores);
unsigned physical_cores();
unsigned default_workers();

// The name the system gave the calling thread ("vantrel-worker-0"), empty for
// threads it did not name.
const std::string& thread_name();

class ExportChannel;
namespace proxies {
class Proxies;
}

class AppCore : public std::enable_shared_from_this<AppCore> {
 public:
  // Opens the store, recovers interrupted work and cleans up after it; before
  // any worker starts.
  static std::expected<std::shared_ptr<AppCore>, AppError> create(CoreConfig config,
                                                                  std::shared_ptr<Emitter> emitter);
  // Stops and joins every thread the core started.
  ~AppCore();
  AppCore(const AppCore&) = delete;
  AppCore& operator=(const AppCore&) = delete;

  db::Db& db() { return db_; }
  const CoreConfig& config() const { return config_; }
  Emitter& emitter() { return *emitter_; }

  // Threads: three render workers and max(workers, 1) job workers.
  void start_workers();
  void wake_workers();

  // Rows for the interface.
  std::expected<db::JobRow, AppError> get_job(std::int64_t id);
  std::expected<std::vector<db::JobRow>, AppError> list_jobs();
  void emit_job(std::int64_t id);
  std::optional<std::string> waiting_of(std::int64_t id);
  void set_waiting(std::int64_t id, std::optional<std::string_view> reason);
  std::optional<vx_core::json::Value> stale_of(const db::JobRow& row);
  std::expected<std::filesystem::path, AppError> job_dir(std::int64_t id);
  std::expected<std::string, AppError> media_path(std::int64_t id);
  std::expected<db::JobRow, AppError> open_job(std::int64_t id);
  std::expected<std::optional<std::int64_t>, AppError> current_job();

  // What a finished job's analysis left in its folder: the bundle, a window
  // of the mono analysis audio (at most 120 s), one acoustic array whole.
  std::expected<vx_jobs::analyze::Analysis, AppError> load_job(std::int64_t id);
  std::expected<std::string, AppError> pcm(std::int64_t id, std::uint64_t first, std::uint64_t end);
  std::expected<std::string, AppError> array(std::int64_t id, std::string_view name);

  // The job cache: its size, clearing it, and trimming it to the cap while
  // sparing `keep`. Only rebuildable files are ever removed.
  vx_core::json::Value cache_info();
  std::expected<vx_core::json::Value, AppError> clear_cache();
  void trim_cache(std::optional<std::string_view> keep = std::nullopt);
  // The folder keys that trimming and clearing must leave alone.
  std::expected<std::set<std::string, std::less<>>, AppError> busy_jobs(
      const std::vector<cache::JobFolder>& folders);
  // Why an application update has to wait; none when nothing is running.
  std::expected<std::optional<std::string>, AppError> busy_reason();
  // The cache keys the evaluation corpus refers to; never fails.
  std::set<std::string, std::less<>> corpus_keys() const;

  // Adds the media files among the dropped paths as queued jobs.
  std::expected<ScanReport, AppError> scan_paths(const std::vector<std::filesystem::path>& paths);
  // Stores the current new-video defaults as the job's options.
  std::expected<void, AppError> options_for_new(std::int64_t id);

  // Job commands.
  std::expected<void, AppError> cancel_job(std::int64_t id);
  std::expected<void, AppError> retry_job(std::int64_t id,
                                          std::optional<std::string_view> from_stage);

  // Exports: the command side and the render worker's run.
  std::expected<std::vector<std::int64_t>, AppError> export_jobs(
      const std::vector<std::int64_t>& ids, const std::vector<ExportKind>& kinds,
      const std::filesystem::path& dest, std::optional<std::string_view> name,
      const std::map<std::int64_t, std::vector<std::string>>& without = {});
  void run_export(const ExportTask& task);

  // Preview proxies, made one at a time by the "preview-proxy" worker; the
  // call blocks until the job's proxy is made or stopped.
  std::expected<std::filesystem::path, AppError> preview_proxy(std::int64_t id);
  bool preview_proxy_cancel(std::int64_t id);

  // The pause each stage start is held for (0: none), and whether face
  // detection starts after transcription.
  std::atomic<std::uint64_t> stage_pause_ms{0};
  std::atomic<bool> face_tracking{false};

 private:
  AppCore(CoreConfig config, db::Db db, std::shared_ptr<Emitter> emitter);

  void worker_loop(std::stop_token stop);
  void idle_wait(std::stop_token stop);
  void run_claimed(const db::JobRow& row);
  void run_analysis(const db::JobRow& row);
  void run_clip_job(const db::JobRow& row);
  void job_panicked(const db::JobRow& row, const std::string& what);
  void render_loop(std::stop_token stop, ExportChannel& channel);
  void fail_export(const ExportTask& task, const std::string& message);
  // The caller holds cache_lock_.
  std::uint64_t evict_folders(const std::vector<cache::JobFolder>& folders,
                              std::string_view message);
  void delete_orphan_folders(const std::vector<db::JobRow>& jobs);

  CancelToken register_cancel(std::int64_t id);
  std::optional<CancelToken> find_cancel(std::int64_t id);
  void drop_cancel(std::int64_t id);

  db::Db db_;
  CoreConfig config_;
  std::shared_ptr<Emitter> emitter_;

  std::mutex cancels_mutex_;
  std::map<std::int64_t, CancelToken> cancels_;

  std::mutex queue_mutex_;
  std::condition_variable_any queue_cv_;
  std::uint64_t queue_count_ = 0;

  std::mutex proxies_mutex_;
  std::shared_ptr<proxies::Proxies> proxies_;

  std::mutex export_tx_mutex_;
  std::shared_ptr<ExportChannel> export_tx_;
  std::shared_ptr<std::mutex> render_lock_;

  std::mutex cache_lock_;

  std::mutex job_keys_mutex_;
  std::map<std::int64_t, std::string> job_keys_;

  std::mutex waiting_mutex_;
  std::map<std::int64_t, std::string> waiting_;

  std::mutex stale_mutex_;
  std::map<std::int64_t, std::pair<std::int64_t, std::optional<vx_core::json::Value>>> stale_memo_;

  std::vector<std::jthread> threads_;
};

}  // namespace vx_app
