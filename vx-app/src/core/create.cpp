// Building the core at start: the store, recovery of interrupted work, the
// clean-up after it, the job cache, the one-time options migration and the
// switches read from the settings. Then the threads.

#include <fmt/format.h>

#include "core/channel.hpp"
#include "core/threads.hpp"
#include "vx_app/app_core.hpp"
#include "vx_app/export_driver.hpp"
#include "vx_app/orphans.hpp"
#include "vx_app/settings/settings_store.hpp"
#include "vx_core/files.hpp"
#include "vx_core/log.hpp"
#include "vx_looks/corner/layer.hpp"
#include "vx_jobs/costs.hpp"

namespace vx_app {
namespace {

namespace fs = std::filesystem;
using vx_core::log::Level;

// Files written half-way carry ".part"; a run that was cut off leaves them.
// In the job folders every one of them is a half-written rebuildable file.
void delete_part_files(const fs::path& jobs) {
  std::error_code ec;
  if (!fs::is_directory(jobs, ec)) return;
  fs::recursive_directory_iterator it(jobs, fs::directory_options::skip_permission_denied, ec);
  for (; !ec && it != fs::recursive_directory_iterator(); it.increment(ec)) {
    std::error_code e2;
    if (it->is_regular_file(e2) && !it->is_symlink(e2) && it->path().extension() == ".part") {
      fs::remove(it->path(), e2);
    }
  }
}

// A write of our own lasts seconds; a temporary name older than this belongs
// to a run that ended. Process ids repeat across restarts and sandboxes, so
// only the file's age can tell that no write is still under way.
constexpr std::chrono::minutes kTemporaryGrace{10};

// The settings row an orderly shutdown sets and the next start clears.
constexpr std::string_view kCleanQuitKey = "clean_quit";

// What cut-off runs leave in the folders the program owns: the job folders'
// half-written files, and elsewhere our own stale temporary names only, so
// that a file of the user's that merely ends in ".part" stays.
void delete_leftovers(const CoreConfig& config) {
  const fs::path jobs = config.cache_root / "jobs";
  delete_part_files(jobs);
  vx_core::files::sweep_temporaries(config.cache_root, kTemporaryGrace, jobs);
  if (fs::path data = config.db_path.parent_path(); !data.empty()) {
    vx_core::files::sweep_temporaries(data, kTemporaryGrace);
  }
}

fs::path canonical_or_same(const fs::path& p) {
  std::error_code ec;
  fs::path c = fs::canonical(p, ec);
  return ec ? p : c;
}

// Removes what a cut-off export of `source` left in its destination, never a
// file that is some job's source. Renders write through temporaries of our
// own exact form, which go once the process that named them has ended.
void delete_partial_outputs(const db::InterruptedExport& cut,
                            const std::vector<fs::path>& protected_paths) {
  std::string stem = fs::path(cut.path).stem().string();
  std::error_code ec;
  for (const auto& entry : fs::directory_iterator(cut.dest, ec)) {
    std::error_code e2;
    if (entry.is_symlink(e2) || !entry.is_regular_file(e2)) continue;
    std::string name = entry.path().filename().string();
    if (!name.ends_with(".part")) continue;
    bool ours = name.find(".vantrel.") != std::string::npos ||
                (!stem.empty() && name.find(stem) != std::string::npos) ||
                (vx_core::files::temporary_target(name) && !vx_core::files::temporary_in_use(name));
    if (!ours) continue;
    fs::path canon = canonical_or_same(entry.path());
    if (std::find(protected_paths.begin(), protected_paths.end(), canon) != protected_paths.end()) {
      continue;
    }
    fs::remove(entry.path(), e2);
  }
}

// Each video keeps the options it showed when the options became per video.
void migrate_video_options(db::Db& db, vx_jobs::costs::Ledger& ledger, bool worker) {
  auto fail = [](const std::string& why) {
    vx_core::log::emit(
        Level::Warn, "vx_app",
        fmt::format("per-video options: couldn't give the existing videos theirs: {}", why));
  };
  auto marker = db.setting("video_options_v");
  if (!marker) return fail(AppError::database(marker.error()).text());
  if (*marker) return;
  auto settings = settings::load(db);
  if (!settings) return fail(settings.error().text());
  ledger.set_allowance(worker ? 0 : settings->monthly_allowance_tokens);
  std::string defaults = settings::options_text(settings::of(*settings));
  auto ids = db.without_options();
  if (!ids) return fail(AppError::database(ids.error()).text());
  for (std::int64_t id : *ids) {
    if (auto r = db.set_options(id, defaults); !r) {
      return fail(AppError::database(r.error()).text());
    }
  }
  if (auto r = db.set_setting("video_options_v", "1"); !r) {
    return fail(AppError::database(r.error()).text());
  }
  if (!ids->empty()) {
    vx_core::log::emit(Level::Info, "vx_app",
                       "per-video options: each video keeps the settings it showed",
                       {{"videos", std::to_string(ids->size())}});
  }
}

// The allowance and the switches the settings give the whole process; the
// defaults, and the allowance left as it was, when they cannot be read.
void apply_settings_switches(db::Db& db, vx_jobs::costs::Ledger& ledger, bool worker) {
  auto settings = settings::load(db);
  if (settings) ledger.set_allowance(worker ? 0 : settings->monthly_allowance_tokens);
  vx_jobs::corner::layer::HEAD_AND_SHOULDERS =
      !settings || settings::feature_on(*settings, "head_and_shoulders");
}

}  // namespace

// Job folders that no job and no corpus entry names, left by removed jobs
// or another installation, go once they have been unused for a day. The
// jobs are those start-up listed: nothing else writes rows before the
// workers start, and a listing that failed here would have made every
// job's folder look unnamed.
void AppCore::delete_orphan_folders(const std::vector<db::JobRow>& jobs) {
  std::set<std::string> kept;
  for (auto& key : corpus_keys()) kept.insert(key);
  for (const auto& job : jobs) {
    if (job.blake3) kept.insert(*job.blake3);
  }
  std::lock_guard lock(cache_lock_);
  std::vector<orphans::Folder> scanned;
  for (const auto& f : cache::folders(config_.cache_root)) {
    scanned.push_back({f.key, f.path, f.last_used, f.size});
  }
  for (const auto& o : orphans::select(scanned, kept, fs::file_time_type::clock::now())) {
    (void)cache::delete_folder(config_.cache_root, {o.name, o.path, o.modified, o.size});
  }
}

AppCore::AppCore(CoreConfig config, db::Db db, std::shared_ptr<Emitter> emitter,
                 std::shared_ptr<SecretStore> secrets)
    : db_(std::move(db)),
      config_(std::move(config)),
      emitter_(std::make_shared<Redacting>(std::move(emitter))),
      secrets_(std::move(secrets)),
      // The costs log lies beside the job store; nothing is read or written
      // until something is priced.
      ledger_(
          std::make_unique<vx_jobs::costs::Ledger>(config_.db_path.parent_path() / "costs.jsonl")),
      profile_(vx_core::profile::Profile::default_profile()),
      render_lock_(std::make_shared<std::mutex>()) {}

std::expected<std::shared_ptr<AppCore>, AppError> AppCore::create(
    CoreConfig config, std::shared_ptr<Emitter> emitter, std::shared_ptr<SecretStore> secrets) {
  if (fs::path parent = config.db_path.parent_path(); !parent.empty()) {
    if (auto made = vx_core::files::create_folders(parent); !made) {
      return std::unexpected(
          AppError::message(fmt::format("creating {}: {}", parent.string(), made.error().detail)));
    }
  }
  auto db = db::Db::open(config.db_path);
  if (!db) return std::unexpected(AppError::database(db.error()));
  // The marker of an orderly shutdown is taken away at once, so that a run
  // of this process that dies counts as a crash at the next start.
  auto marker = db->setting(kCleanQuitKey);
  if (!marker) return std::unexpected(AppError::database(marker.error()));
  const bool clean = *marker && **marker == "1";
  if (clean) {
    if (auto cleared = db->set_setting(kCleanQuitKey, "0"); !cleared)
      return std::unexpected(AppError::database(cleared.error()));
  }
  auto recovery = db->recover_with_exports(clean);
  if (!recovery) return std::unexpected(AppError::database(recovery.error()));
  if (recovery->resumed > 0) {
    vx_core::log::emit(Level::Info, "vx_app", "resuming jobs interrupted by a crash or quit",
                       {{"recovered", std::to_string(recovery->resumed)}});
  }
  delete_leftovers(config);
  // Unless a caller brings a driver of its own, the render workers make the
  // real exports with the built-in editing profile.
  if (!config.exporter) {
    config.exporter = std::make_shared<JobExporter>(vx_core::profile::Profile::default_profile());
  }
  auto jobs = db->list();
  if (!jobs) return std::unexpected(AppError::database(jobs.error()));
  std::vector<fs::path> protected_paths;
  for (const auto& job : *jobs) protected_paths.push_back(canonical_or_same(job.path));
  for (const auto& cut : recovery->exports) delete_partial_outputs(cut, protected_paths);

  std::shared_ptr<AppCore> core(
      new AppCore(std::move(config), std::move(*db), std::move(emitter), std::move(secrets)));
  core->delete_orphan_folders(*jobs);
  core->trim_cache();
  const bool worker = core->relay_state() != access::Relay::Unset;
  migrate_video_options(core->db_, *core->ledger_, worker);
  apply_settings_switches(core->db_, *core->ledger_, worker);
  return core;
}

AppCore::~AppCore() {
  // Stop every thread before the members they use go away: running jobs are
  // cancelled in memory only, so their rows are recovered at the next start
  // like after a quit.
  close_runtime_side();
  for (auto& t : threads_) t.request_stop();
  {
    std::lock_guard lock(export_tx_mutex_);
    if (export_tx_) export_tx_->close();
  }
  {
    std::lock_guard lock(cancels_mutex_);
    for (auto& [id, token] : cancels_) token.cancel();
  }
  queue_cv_.notify_all();
  threads_.clear();
  // Every thread has ended: what was left running was stopped by this quit.
  (void)db_.set_setting(kCleanQuitKey, "1");
}

void AppCore::start_workers() {
  threads_.emplace_back([this] {
    try {
      (void)report_stale();
    } catch (...) {
      vx_core::log::emit(
          Level::Error, "vx_app",
          "the stale-analysis report stopped: " + panic_text(std::current_exception()));
    }
  });
  sync_verdicts();
  auto channel = std::make_shared<ExportChannel>();
  {
    std::lock_guard lock(export_tx_mutex_);
    if (export_tx_) export_tx_->close();
    export_tx_ = channel;
  }
  for (int i = 0; i < 3; ++i) {
    threads_.emplace_back([this, i, channel](std::stop_token stop) {
      name_this_thread(fmt::format("vantrel-render-{}", i));
      render_loop(stop, *channel);
    });
  }
  unsigned n = std::max(config_.workers, 1u);
  for (unsigned i = 0; i < n; ++i) {
    threads_.emplace_back([this, i](std::stop_token stop) {
      name_this_thread(fmt::format("vantrel-worker-{}", i));
      worker_loop(stop);
    });
  }
}

void AppCore::wake_workers() {
  {
    std::lock_guard lock(queue_mutex_);
    ++queue_count_;
  }
  queue_cv_.notify_all();
}

CancelToken AppCore::register_cancel(std::int64_t id) {
  CancelToken token;
  std::lock_guard lock(cancels_mutex_);
  cancels_.insert_or_assign(id, token);
  return token;
}

std::optional<CancelToken> AppCore::find_cancel(std::int64_t id) {
  std::lock_guard lock(cancels_mutex_);
  auto it = cancels_.find(id);
  if (it == cancels_.end()) return std::nullopt;
  return it->second;
}

void AppCore::drop_cancel(std::int64_t id) {
  std::lock_guard lock(cancels_mutex_);
  cancels_.erase(id);
}

}  // namespace vx_app
