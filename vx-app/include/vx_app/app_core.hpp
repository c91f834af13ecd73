#pragma once
// The application core: the one object through which commands, job workers,
// render workers and background runs reach the job store, the settings and
// the per-job state. Built once at start, shared by every thread it starts.

#include <atomic>
#include <condition_variable>
#include <cstdint>
#include <expected>
#include <filesystem>
#include <functional>
#include <map>
#include <memory>
#include <mutex>
#include <optional>
#include <set>
#include <string>
#include <thread>
#include <vector>

#include "vx_app/accounts/access.hpp"
#include "vx_app/cache.hpp"
#include "vx_app/cancel.hpp"
#include "vx_app/media/cloud_download.hpp"
#include "vx_app/db.hpp"
#include "vx_app/emitter.hpp"
#include "vx_app/error.hpp"
#include "vx_app/export.hpp"
#include "vx_app/run.hpp"
#include "vx_app/media/scan.hpp"
#include "vx_app/accounts/secrets.hpp"
#include "vx_core/profile.hpp"

namespace vx_jobs::analyze {
struct Analysis;
}
namespace vx_jobs::costs {
class Ledger;
}
namespace vx_jobs::real_corpus {
struct Corpus;
}
namespace vx_jobs::retake {
class RemoteAi;
}
namespace vx_app::whisperx_get {
class Installer;
}
namespace vx_app::settings {
struct Settings;
struct VideoOptions;
}  // namespace vx_app::settings
namespace vx_app::sync {
struct State;
struct Mine;
}  // namespace vx_app::sync
namespace vx_app::whisperx_get {
struct List;
}  // namespace vx_app::whisperx_get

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
  // End-to-end runs replay recorded answers; their switch lets the local
  // recogniser be warmed all the same. None: no fixtures.
  std::optional<bool> fixture_warm_ups;
  // Whether a finished analysis seeds the motion edits' keyframe switch.
  bool motion_auto = false;
  // Below this much free space on the cache's volume a job does not start.
  std::uint64_t min_free_bytes = 10'000'000'000;
  // Whether a start style names a look of the looks catalogue.
  std::function<bool(std::string_view)> is_look;
  // The local recogniser's installer, when the runtime is managed here.
  std::shared_ptr<whisperx_get::Installer> installer;
  // Rebuilds the transcription set-up with the local recogniser once its
  // runtime is installed; unset: nothing to rebuild.
  std::function<void()> whisperx_setup;
  // Fetches a dropped cloud placeholder; unset: this system's own.
  cloud_download::Download cloud_download;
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
class AccountsLink;
namespace proxies {
class Proxies;
}

class AppCore : public std::enable_shared_from_this<AppCore> {
 public:
  // Opens the store, recovers interrupted work and cleans up after it; before
  // any worker starts.
  static std::expected<std::shared_ptr<AppCore>, AppError> create(
      CoreConfig config, std::shared_ptr<Emitter> emitter,
      std::shared_ptr<SecretStore> secrets = nullptr);
  // Stops and joins every thread the core started.
  ~AppCore();
  AppCore(const AppCore&) = delete;
  AppCore& operator=(const AppCore&) = delete;

  db::Db& db() { return db_; }
  const CoreConfig& config() const { return config_; }
  Emitter& emitter() { return *emitter_; }
  const vx_core::profile::Profile& profile() const { return profile_; }
  vx_jobs::costs::Ledger& ledger() { return *ledger_; }
  SecretStore* secrets() { return secrets_.get(); }

  // The settings, after handing the monthly allowance to the cost ledger.
  std::expected<settings::Settings, AppError> settings_get();
  // The relay client of the signed-in account, attached once before the
  // workers start; none records that this version has no relay. From then
  // on the relay's server meters use, not the local monthly allowance.
  void use_worker(std::shared_ptr<vx_jobs::retake::RemoteAi> client);
  std::shared_ptr<vx_jobs::retake::RemoteAi> worker();
  // The doors to the paid services for one run of a job, with the settings
  // its stages need.
  access::JobAccess job_access();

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

  // A video's options, corrected and written back when a correction applied;
  // the new-video defaults when it has none that read.
  std::expected<settings::VideoOptions, AppError> video_options(std::int64_t id);
  std::expected<void, AppError> save_video_options(std::int64_t id,
                                                   const settings::VideoOptions& options);
  std::expected<settings::VideoOptions, AppError> new_video_defaults();
  // Saves the given defaults (none: drops them) and sends "settings://defaults".
  std::expected<settings::VideoOptions, AppError> set_new_video_defaults(
      std::optional<settings::VideoOptions> given);
  // The video's start options after its first analysis: motion keyframes
  // and its start style.
  void apply_video_options(std::int64_t id, const std::filesystem::path& job_dir);

  // Waits, when the local recogniser's runtime is still being installed,
  // until it is ready, has failed or the job is cancelled; the job shows as
  // waiting meanwhile when `report_waiting`. A ready runtime becomes the
  // recogniser's.
  void whisperx_ready(bool report_waiting, std::int64_t id, const CancelToken& token);

  // The low-disk message when the cache's volume is too full to start `what`.
  std::optional<std::string> warn_low_disk(std::string_view what);
  // Prepares a job's review extras ahead of time when nothing else is
  // queued or running and imports are not serial.
  void prepare_after_plan(std::int64_t id, const run::Analysis& analysis);
  // The finished jobs whose saved analysis is out of date; nothing re-runs.
  std::vector<std::int64_t> report_stale();

  // The review session of an analysed job; a finished job whose analysis
  // left the cache is queued again for free (true when it was).
  std::expected<vx_core::json::Value, AppError> review(std::int64_t id);
  bool reanalyse_if_missing(std::int64_t id);
  // The rows the job's caption blocks need, at least 1.
  std::expected<std::uint32_t, AppError> caption_rows(std::int64_t id,
                                                      const vx_jobs::analyze::Analysis& job);

  // Job commands.
  std::expected<void, AppError> cancel_job(std::int64_t id);
  std::expected<void, AppError> retry_job(std::int64_t id,
                                          std::optional<std::string_view> from_stage);
  std::expected<db::JobRow, AppError> reanalyse(std::int64_t id);
  std::expected<void, AppError> reorder_job(std::int64_t id, std::optional<std::int64_t> before);
  std::expected<db::JobRow, AppError> set_title(std::int64_t id, std::string_view title);
  std::expected<db::JobRow, AppError> reset_title(std::int64_t id);
  std::expected<db::JobRow, AppError> set_verdict(std::int64_t id, std::string_view verdict,
                                                  std::optional<std::string_view> note,
                                                  std::optional<double> time);
  // Records the verdict ("approved", "not_right", anything else: none) in
  // the evaluation corpus; an approval with the snapshot of the job's edit.
  std::expected<void, AppError> verdict_to_corpus(const db::JobRow& row, std::string_view verdict,
                                                  std::optional<std::string> note,
                                                  std::optional<double> time);
  // Puts the verdicts of the job rows that the corpus lost back into it.
  void sync_verdicts();
  // Stops replaying the job's recorded AI answers, so that a retried stage
  // asks the service again.
  void fresh_answers(std::int64_t id);
  // Points a job whose source moved at the same video in its new place.
  std::expected<db::JobRow, AppError> job_locate(std::int64_t id,
                                                 const std::filesystem::path& new_path);
  vx_core::json::Value app_info();

  // Defaults for new videos taken from one video's options and style.
  std::expected<settings::VideoOptions, AppError> new_video_defaults_from(std::int64_t id);

  // The local recogniser runtime: used when installed, else downloaded in
  // the background into `root`.
  static void start_whisperx_download(const std::shared_ptr<AppCore>& core,
                                      const std::filesystem::path& root);
  static void start_whisperx_download_from(const std::shared_ptr<AppCore>& core,
                                           const std::filesystem::path& root,
                                           whisperx_get::List list);
  std::shared_ptr<whisperx_get::Installer> installer() const;
  // The runtime's threads: a download of `installer`, and a repair, with a
  // fresh look at the job when its owner has not edited it ({"recheck"}).
  void whisperx_run(std::shared_ptr<whisperx_get::Installer> installer);
  vx_core::json::Value whisperx_repair(std::int64_t id);
  // While set, the runtime is neither repaired, checked nor waited for.
  std::atomic<bool> whisperx_unmanaged{false};

  // Fetches each dropped cloud placeholder on a thread of its own and adds
  // the real file as a job.
  void download_placeholders(const std::vector<std::filesystem::path>& paths);

  // The accounts service, set once.
  void use_accounts(std::shared_ptr<AccountsLink> accounts);
  std::shared_ptr<AccountsLink> accounts() const;

  // Where the user heard of the application: recorded once, sent once
  // unless given in local-only mode.
  std::expected<vx_core::json::Value, AppError> hear_about_set(
      std::string_view source, std::optional<std::string_view> detail);
  vx_core::json::Value hear_about_state();
  void hear_about_flush();

  // The core's part of a settings sync, run under the sync lock.
  bool is_local_only();
  // `rows`: this machine's rows; `local`: their stamps ("sync.local").
  std::expected<void, AppError> sync_first_pull(
      sync::State& state, sync::Mine& mine, const std::map<std::string, vx_core::json::Value>& rows,
      const std::map<std::string, std::pair<vx_core::json::Value, std::int64_t>>& local);
  std::expected<void, AppError> apply_synced(
      const std::vector<std::pair<std::string, vx_core::json::Value>>& rows);
  std::mutex& sync_lock() { return sync_lock_; }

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
  AppCore(CoreConfig config, db::Db db, std::shared_ptr<Emitter> emitter,
          std::shared_ptr<SecretStore> secrets);

  void worker_loop(std::stop_token stop);
  void idle_wait(std::stop_token stop);
  void run_claimed(const db::JobRow& row);
  void run_analysis(const db::JobRow& row);
  void run_clip_job(const db::JobRow& row);
  void job_panicked(const db::JobRow& row, const std::string& what);
  void job_ended(const db::JobRow& claimed);
  void warm_recogniser(const db::JobRow& row, bool serial);
  void check_recogniser_after(const run::RunOutput& out);
  // What the runtime's threads see of the core; none once the core closes.
  class RuntimeSide;
  std::shared_ptr<RuntimeSide> runtime_side();
  void close_runtime_side();
  // Runs `body` on a short background thread the core joins at its end.
  void keep_thread(std::function<void(std::stop_token)> body);
  void render_loop(std::stop_token stop, ExportChannel& channel);
  // The caller holds cache_lock_.
  std::expected<void, AppError> record_verdict(vx_jobs::real_corpus::Corpus& corpus,
                                               const db::JobRow& row, std::string_view verdict,
                                               std::optional<std::string> note,
                                               std::optional<double> time);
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
  std::shared_ptr<SecretStore> secrets_;
  mutable std::mutex worker_mutex_;
  std::optional<std::shared_ptr<vx_jobs::retake::RemoteAi>> worker_;
  access::Relay relay_state() const;
  std::unique_ptr<vx_jobs::costs::Ledger> ledger_;
  vx_core::profile::Profile profile_;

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
  struct Background {
    std::jthread thread;
    std::shared_ptr<std::atomic<bool>> done;
  };
  std::mutex background_mutex_;
  std::vector<Background> background_;

  mutable std::mutex set_once_mutex_;
  std::shared_ptr<whisperx_get::Installer> installer_;
  std::shared_ptr<AccountsLink> accounts_;
  std::shared_ptr<RuntimeSide> runtime_side_;
  bool closing_ = false;
  std::mutex sync_lock_;
};

}  // namespace vx_app
