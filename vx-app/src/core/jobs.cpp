// The rows the interface sees, the job-state event, and a job's folder.

#include <fmt/format.h>

#include <charconv>
#include <filesystem>

#include "vx_app/app_core.hpp"

namespace vx_app {
namespace {

namespace fs = std::filesystem;

bool original_missing(const db::JobRow& row) {
  if (row.path.empty()) return false;
  std::error_code ec;
  (void)fs::status(row.path, ec);
  return static_cast<bool>(ec);
}

AppError not_found(std::int64_t id) {
  return AppError::message(fmt::format("job {} not found", id));
}

// A signed decimal: an optional sign, at least one digit, nothing else.
std::optional<std::int64_t> decimal(std::string_view text) {
  bool plus = !text.empty() && text.front() == '+';
  if (plus) text.remove_prefix(1);
  if (text.empty() || text.front() == '+' || (plus && text.front() == '-')) return std::nullopt;
  std::int64_t v = 0;
  auto r = std::from_chars(text.data(), text.data() + text.size(), v);
  if (r.ec != std::errc() || r.ptr != text.data() + text.size()) return std::nullopt;
  return v;
}

}  // namespace

std::expected<db::JobRow, AppError> AppCore::get_job(std::int64_t id) {
  auto row = db_.get(id);
  if (!row) return std::unexpected(AppError::database(row.error()));
  if (!*row) return std::unexpected(not_found(id));
  db::JobRow out = std::move(**row);
  out.stale = stale_of(out);
  out.waiting = waiting_of(id);
  out.original_missing = original_missing(out);
  return out;
}

std::expected<std::vector<db::JobRow>, AppError> AppCore::list_jobs() {
  auto rows = db_.list();
  if (!rows) return std::unexpected(AppError::database(rows.error()));
  std::vector<db::JobRow> out;
  for (auto& row : *rows) {
    if (row.part_of) continue;  // the parts of a project show inside it
    row.stale = stale_of(row);
    row.original_missing = original_missing(row);
    out.push_back(std::move(row));
  }
  return out;
}

void AppCore::emit_job(std::int64_t id) {
  auto row = get_job(id);
  if (!row) return;
  emitter_->emit("job://state",
                 vx_core::json::Value(vx_core::json::Object{{"job", db::to_value(*row)}}));
}

std::optional<std::string> AppCore::waiting_of(std::int64_t id) {
  std::lock_guard lock(waiting_mutex_);
  auto it = waiting_.find(id);
  if (it == waiting_.end()) return std::nullopt;
  return it->second;
}

void AppCore::set_waiting(std::int64_t id, std::optional<std::string_view> reason) {
  {
    std::lock_guard lock(waiting_mutex_);
    auto it = waiting_.find(id);
    if (reason) {
      if (it != waiting_.end() && it->second == *reason) return;
      waiting_.insert_or_assign(id, std::string(*reason));
    } else {
      if (it == waiting_.end()) return;
      waiting_.erase(it);
    }
  }
  auto row = db_.get(id);
  if (!row || !*row) return;
  using vx_core::json::Value;
  emitter_->emit("job://progress", Value(vx_core::json::Object{
                                       {"job_id", Value(id)},
                                       {"stage", Value((*row)->state)},
                                       {"pct", Value((*row)->progress)},
                                       {"waiting", reason ? Value(std::string(*reason)) : Value()},
                                   }));
  emit_job(id);
}

std::optional<vx_core::json::Value> AppCore::stale_of(const db::JobRow& row) {
  if ((row.state != "done" && row.state != "ready_for_review") || row.part_of) {
    return std::nullopt;
  }
  {
    std::lock_guard lock(stale_mutex_);
    auto it = stale_memo_.find(row.id);
    if (it != stale_memo_.end() && it->second.first == row.updated_at) return it->second.second;
  }
  if (!config_.stages || !row.blake3) return std::nullopt;
  auto value = config_.stages->stale(row);
  std::lock_guard lock(stale_mutex_);
  stale_memo_.insert_or_assign(row.id, std::pair{row.updated_at, value});
  return value;
}

std::expected<fs::path, AppError> AppCore::job_dir(std::int64_t id) {
  {
    std::lock_guard lock(job_keys_mutex_);
    if (auto it = job_keys_.find(id); it != job_keys_.end()) {
      return config_.cache_root / "jobs" / it->second;
    }
  }
  auto row = get_job(id);
  if (!row) return std::unexpected(row.error());
  if (row->blake3 &&
      (row->state == "done" || row->state == "rendering" || row->state == "ready_for_review")) {
    return config_.cache_root / "jobs" / *row->blake3;
  }
  return std::unexpected(AppError::message("this file has not finished analysis yet"));
}

std::expected<std::string, AppError> AppCore::media_path(std::int64_t id) {
  auto row = get_job(id);
  if (!row) return std::unexpected(row.error());
  return row->path;
}

std::expected<db::JobRow, AppError> AppCore::open_job(std::int64_t id) {
  if (auto row = get_job(id); !row) return row;
  if (auto r = db_.set_opened(id); !r) return std::unexpected(AppError::database(r.error()));
  if (auto r = db_.set_setting("current_job", std::to_string(id)); !r) {
    return std::unexpected(AppError::database(r.error()));
  }
  emit_job(id);
  return get_job(id);
}

std::expected<std::optional<std::int64_t>, AppError> AppCore::current_job() {
  auto rows = db_.list();
  if (!rows) return std::unexpected(AppError::database(rows.error()));
  auto stored = db_.setting("current_job");
  if (!stored) return std::unexpected(AppError::database(stored.error()));
  if (*stored) {
    if (auto id = decimal(**stored)) {
      for (const auto& row : *rows) {
        if (row.id == *id) return std::optional<std::int64_t>(*id);
      }
    }
  }
  if (rows->empty()) return std::optional<std::int64_t>();
  auto key = [](const db::JobRow& r) {
    return std::tuple(r.opened_at.value_or(0), r.created_at, r.id);
  };
  auto best = std::max_element(rows->begin(), rows->end(),
                               [&](const auto& a, const auto& b) { return key(a) < key(b); });
  return std::optional<std::int64_t>(best->id);
}

}  // namespace vx_app
