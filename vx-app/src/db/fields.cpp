// The fields of a row that change one at a time, and the settings table.

#include <fmt/format.h>

#include "db/row.hpp"
#include "json_text.hpp"

namespace vx_app::db {

std::string_view column_name(ProjectColumn column) {
  switch (column) {
    case ProjectColumn::Adds:
      return "adds";
    case ProjectColumn::History:
      return "history";
    case ProjectColumn::Voiceover:
      return "voiceover";
  }
  return "adds";
}

std::optional<ProjectColumn> project_column(std::string_view name) {
  for (auto c : {ProjectColumn::Adds, ProjectColumn::History, ProjectColumn::Voiceover}) {
    if (column_name(c) == name) return c;
  }
  return std::nullopt;
}

namespace {

Result<std::optional<std::string>> optional_text(Stmt& stmt) {
  auto more = stmt.step();
  if (!more) return std::unexpected(more.error());
  if (!*more) return std::optional<std::string>();
  return stmt.opt_text_at(0);
}

}  // namespace

Result<bool> Db::set_opened(std::int64_t id) {
  Hold hold(*impl_);
  return run_one(hold.conn(), "UPDATE jobs SET opened_at=?2 WHERE id=?1", id, now_ms());
}

Result<bool> Db::set_options(std::int64_t id, std::string_view options_json) {
  Hold hold(*impl_);
  return run_one(hold.conn(), "UPDATE jobs SET options=?2 WHERE id=?1", id, options_json);
}

Result<std::optional<std::string>> Db::options(std::int64_t id) {
  Hold hold(*impl_);
  auto stmt = bound(hold.conn(), "SELECT options FROM jobs WHERE id=?1", id);
  if (!stmt) return std::unexpected(stmt.error());
  return optional_text(*stmt);
}

Result<std::vector<std::int64_t>> Db::without_options() {
  Hold hold(*impl_);
  auto stmt = Stmt::prepare(hold.conn(), "SELECT id FROM jobs WHERE options IS NULL ORDER BY id");
  if (!stmt) return std::unexpected(stmt.error());
  std::vector<std::int64_t> ids;
  for (;;) {
    auto more = stmt->step();
    if (!more) return std::unexpected(more.error());
    if (!*more) return ids;
    ids.push_back(stmt->int_at(0));
  }
}

Result<bool> Db::set_part_of(std::int64_t id, std::int64_t project) {
  Hold hold(*impl_);
  return run_one(hold.conn(), "UPDATE jobs SET part_of=?2 WHERE id=?1", id, project);
}

Result<bool> Db::set_kind(std::int64_t id, std::optional<std::string_view> kind) {
  Hold hold(*impl_);
  return run_one(hold.conn(), "UPDATE jobs SET kind=?2, updated_at=?3 WHERE id=?1", id, kind,
                 now_ms());
}

Result<bool> Db::set_clip(std::int64_t id, std::int64_t clip_index, double start, double end) {
  Hold hold(*impl_);
  return run_one(hold.conn(),
                 "UPDATE jobs SET clip_index=?2, clip_range=?3, updated_at=?4 WHERE id=?1", id,
                 clip_index, range_text(start, end), now_ms());
}

Result<bool> Db::set_media(std::int64_t id, std::string_view path, std::int64_t size,
                           std::string_view blake3, const vx_core::json::Value& summary) {
  Hold hold(*impl_);
  // A project the user cancelled while its parts were joined stays cancelled.
  return run_one(hold.conn(),
                 "UPDATE jobs SET path=?2, canon=?2, size=?3, blake3=?4, summary=?5, "
                 "state='ready_for_review', progress=1, error=NULL, failed_stage=NULL, "
                 "updated_at=?6 WHERE id=?1 AND state != 'cancelled'",
                 id, path, size, blake3, json_text::compact(summary), now_ms());
}

Result<std::int64_t> Db::relocate(std::string_view old_path, std::string_view old_canon,
                                  std::string_view new_path, std::string_view new_canon) {
  Hold hold(*impl_);
  auto moved = run(hold.conn(), "UPDATE jobs SET path=?2, updated_at=?3 WHERE path=?1", old_path,
                   new_path, now_ms());
  if (!moved) return moved;
  auto canon = run(hold.conn(), "UPDATE jobs SET canon=?2 WHERE canon=?1", old_canon, new_canon);
  if (!canon) return std::unexpected(canon.error());
  return moved;
}

Result<void> Db::set_auto_title(std::int64_t id, std::string_view title) {
  Hold hold(*impl_);
  // A title the user chose is never replaced by a proposed one.
  return run_void(hold.conn(),
                  "UPDATE jobs SET title_auto=?2, title=CASE WHEN title_source='user' THEN title "
                  "ELSE ?2 END, title_source=CASE WHEN title_source='user' THEN 'user' ELSE "
                  "'auto' END, updated_at=?3 WHERE id=?1",
                  id, title, now_ms());
}

Result<bool> Db::set_user_title(std::int64_t id, std::string_view title) {
  Hold hold(*impl_);
  return run_one(hold.conn(),
                 "UPDATE jobs SET title=?2, title_source='user', updated_at=?3 WHERE id=?1", id,
                 title, now_ms());
}

Result<bool> Db::reset_title(std::int64_t id) {
  Hold hold(*impl_);
  return run_one(hold.conn(),
                 "UPDATE jobs SET title=title_auto, title_source=CASE WHEN title_auto IS NULL "
                 "THEN NULL ELSE 'auto' END, updated_at=?2 WHERE id=?1",
                 id, now_ms());
}

Result<bool> Db::set_verdict(std::int64_t id, std::optional<std::string_view> verdict,
                             std::optional<std::string_view> note, std::optional<double> time) {
  Hold hold(*impl_);
  return run_one(hold.conn(),
                 "UPDATE jobs SET verdict=?2, verdict_note=?3, verdict_time=?4, updated_at=?5 "
                 "WHERE id=?1",
                 id, verdict, note, time, now_ms());
}

Result<std::optional<std::string>> Db::project_json(std::int64_t id, ProjectColumn column) {
  Hold hold(*impl_);
  auto stmt =
      bound(hold.conn(), fmt::format("SELECT {} FROM jobs WHERE id=?1", column_name(column)), id);
  if (!stmt) return std::unexpected(stmt.error());
  return optional_text(*stmt);
}

Result<bool> Db::set_project_json(std::int64_t id, ProjectColumn column, std::string_view json) {
  Hold hold(*impl_);
  return run_one(
      hold.conn(),
      fmt::format("UPDATE jobs SET {}=?2, updated_at=?3 WHERE id=?1", column_name(column)), id,
      json, now_ms());
}

Result<std::optional<std::string>> Db::setting(std::string_view key) {
  Hold hold(*impl_);
  auto stmt = bound(hold.conn(), "SELECT value FROM settings WHERE key=?1", key);
  if (!stmt) return std::unexpected(stmt.error());
  return optional_text(*stmt);
}

Result<void> Db::set_setting(std::string_view key, std::string_view value) {
  Hold hold(*impl_);
  return run_void(hold.conn(),
                  "INSERT INTO settings(key, value) VALUES (?1, ?2) ON CONFLICT(key) DO UPDATE "
                  "SET value=excluded.value",
                  key, value);
}

}  // namespace vx_app::db
