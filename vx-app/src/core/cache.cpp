// Keeping the job cache under its size limit, clearing it on request, and
// the one way folders are evicted: only rebuildable files go, and every job
// whose analysis went is told why.

#include <array>

#include "vx_app/media/add_videos.hpp"
#include "vx_app/app_core.hpp"
#include "vx_core/log.hpp"
#include "vx_pipeline/combine.hpp"

namespace vx_app {
namespace {

using vx_core::json::Value;
using Keys = std::set<std::string, std::less<>>;

constexpr std::string_view kOverCapMessage =
    "Its analysis files were removed to keep the cache under its size limit. Retry to analyze it "
    "again.";
constexpr std::string_view kClearedMessage = "The cache was cleared. Retry to analyze it again.";

// The states in which a job may be writing into its folder. A combining job
// has no folder of its own yet.
constexpr std::array<std::string_view, 9> kWritingStates = {
    "probing", "extracting", "acoustic",  "transcribing", "merging",
    "retake",  "planning",   "verifying", "rendering"};

bool is_writing(std::string_view state) {
  return std::find(kWritingStates.begin(), kWritingStates.end(), state) != kWritingStates.end();
}

// The folder keys a job's video is made from: the media a project was before
// each of its joins, and the recordings joined into a combined video. Its
// pieces are edited from their folders.
void add_source_keys(db::Db& db, const db::JobRow& row, Keys& out) {
  auto add = [&](const std::string& key) {
    if (!key.empty()) out.insert(key);
  };
  if (auto text = db.project_json(row.id, db::ProjectColumn::History)) {
    for (const auto& before : add_videos::history_from_text(*text)) add(before.blake3);
  }
  if (auto manifest = vx_jobs::combine::load(row.path)) {
    for (const auto& part : manifest->parts) add(part.source);
    if (manifest->built) {
      for (const auto& clip : manifest->built->clips) add(clip.media.blake3);
    }
  }
}

}  // namespace

std::expected<std::set<std::string, std::less<>>, AppError> AppCore::busy_jobs(
    const std::vector<cache::JobFolder>& folders) {
  auto rows = db_.list();
  if (!rows) return std::unexpected(AppError::database(rows.error()));
  Keys known, keep;
  bool writing = false;
  for (const auto& row : *rows) {
    if (row.blake3) known.insert(*row.blake3);
    add_source_keys(db_, row, keep);
    if (is_writing(row.state)) {
      writing = true;
      if (row.blake3) keep.insert(*row.blake3);
    }
  }
  known.insert(keep.begin(), keep.end());
  // A running job may have made its folder before its row names it.
  if (writing) {
    for (const auto& folder : folders) {
      if (!known.contains(folder.key)) keep.insert(folder.key);
    }
  }
  return keep;
}

std::uint64_t AppCore::evict_folders(const std::vector<cache::JobFolder>& folders,
                                     std::string_view message) {
  std::vector<db::JobRow> rows = db_.list().value_or(std::vector<db::JobRow>{});
  std::uint64_t freed = 0;
  for (const auto& folder : folders) {
    if (!cache::delete_folder(config_.cache_root, folder)) continue;
    freed += folder.size;
    for (const auto& row : rows) {
      if (row.blake3 != folder.key) continue;
      auto changed = db_.evict(row.id, message);
      if (changed && *changed) emit_job(row.id);
    }
  }
  return freed;
}

void AppCore::trim_cache(std::optional<std::string_view> keep) {
  std::lock_guard lock(cache_lock_);
  auto folders = cache::folders(config_.cache_root);
  auto kept = busy_jobs(folders);
  if (!kept) return;
  if (keep) kept->insert(std::string(*keep));
  auto victims = cache::over_cap(folders, config_.cache_cap, *kept);
  if (victims.empty()) return;
  std::uint64_t freed = evict_folders(victims, kOverCapMessage);
  vx_core::log::emit(
      vx_core::log::Level::Info, "vx_app", "cache over its cap: removed least recently used",
      {{"folders", std::to_string(victims.size())}, {"freed", std::to_string(freed)}});
}

std::expected<vx_core::json::Value, AppError> AppCore::clear_cache() {
  std::lock_guard lock(cache_lock_);
  auto folders = cache::folders(config_.cache_root);
  auto kept = busy_jobs(folders);
  if (!kept) return std::unexpected(kept.error());
  std::vector<cache::JobFolder> victims;
  for (const auto& folder : folders) {
    if (!kept->contains(folder.key)) victims.push_back(folder);
  }
  vx_core::json::Object out;
  out["freed_bytes"] = Value(evict_folders(victims, kClearedMessage));
  out["cleared"] = Value(std::uint64_t{victims.size()});
  return std::expected<Value, AppError>(std::in_place, std::move(out));
}

vx_core::json::Value AppCore::cache_info() {
  auto folders = cache::folders(config_.cache_root);
  std::uint64_t bytes = 0;
  for (const auto& folder : folders) bytes += folder.size;
  vx_core::json::Object out;
  out["bytes"] = Value(bytes);
  out["files"] = Value(std::uint64_t{folders.size()});
  out["cap_bytes"] = Value(config_.cache_cap);
  return Value(std::move(out));
}

std::expected<std::optional<std::string>, AppError> AppCore::busy_reason() {
  auto rows = db_.list();
  if (!rows) return std::unexpected(AppError::database(rows.error()));
  auto any = [&](auto&& pred) { return std::any_of(rows->begin(), rows->end(), pred); };
  if (any([](const db::JobRow& r) { return r.state == "rendering"; })) {
    return "An export is running: Morvane updates when it has finished.";
  }
  if (any([](const db::JobRow& r) { return db::is_active_state(r.state); })) {
    return "A video is being analyzed: Morvane updates when it has finished.";
  }
  return std::nullopt;
}

}  // namespace vx_app
