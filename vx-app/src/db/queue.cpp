// The life of a job in the store: adding, claiming, stages, the end of a run,
// the user's actions, exports, removal with undo and moving in the queue.

#include <fmt/format.h>

#include "db/columns.hpp"
#include "db/row.hpp"
#include "json_text.hpp"
#include "pending.hpp"

namespace vx_app::db {
namespace {

using vx_core::json::Value;

Result<std::int64_t> scalar(Conn db, std::string_view sql) {
  auto stmt = Stmt::prepare(db, sql);
  if (!stmt) return std::unexpected(stmt.error());
  auto row = stmt->step();
  if (!row) return std::unexpected(row.error());
  return *row ? stmt->int_at(0) : 0;
}

Result<std::int64_t> next_position(Conn db) {
  return scalar(db, "SELECT COALESCE(MAX(position), 0) + 1 FROM jobs");
}

// Ids are never reused: one more than both the largest present id and the
// largest deleted one.
Result<std::int64_t> next_id(Conn db) {
  return scalar(db,
                "SELECT MAX(COALESCE((SELECT MAX(id) FROM jobs), 0), "
                "COALESCE((SELECT CAST(value AS INTEGER) FROM settings WHERE key = "
                "'job_id_used'), 0)) + 1");
}

// The id and queue position of a new row.
struct Slot {
  std::int64_t id;
  std::int64_t position;
};
Result<Slot> next_slot(Conn db) {
  auto position = next_position(db);
  if (!position) return std::unexpected(position.error());
  auto id = next_id(db);
  if (!id) return std::unexpected(id.error());
  return Slot{*id, *position};
}

Result<std::optional<JobRow>> one_row(Stmt& stmt) {
  auto more = stmt.step();
  if (!more) return std::unexpected(more.error());
  if (!*more) return std::optional<JobRow>();
  auto row = read_row(stmt);
  if (!row) return std::unexpected(row.error());
  return std::optional<JobRow>(std::move(*row));
}

}  // namespace

Result<std::optional<std::int64_t>> Db::insert(std::string_view path, std::string_view canon,
                                               std::string_view name, std::int64_t size) {
  Hold hold(*impl_);
  std::int64_t now = now_ms();
  auto slot = next_slot(hold.conn());
  if (!slot) return std::unexpected(slot.error());
  auto changed = run(hold.conn(),
                     "INSERT INTO jobs (id, path, canon, name, size, state, position, created_at, "
                     "updated_at) VALUES (?1, ?2, ?3, ?4, ?5, 'queued', ?6, ?7, ?7) "
                     "ON CONFLICT(canon) DO NOTHING",
                     slot->id, path, canon, name, size, slot->position, now);
  if (!changed) return std::unexpected(changed.error());
  if (*changed == 0) return std::optional<std::int64_t>();
  return std::optional<std::int64_t>(slot->id);
}

Result<std::int64_t> Db::insert_clip(std::string_view path, std::string_view name,
                                     std::int64_t size, std::int64_t clip_of,
                                     std::int64_t clip_index, double start, double end) {
  Hold hold(*impl_);
  std::int64_t now = now_ms();
  auto slot = next_slot(hold.conn());
  if (!slot) return std::unexpected(slot.error());
  // Several clips of one file coexist, so each gets a made-up canonical value.
  std::string canon = fmt::format("clip:{}:{}:{}", clip_of, now, slot->position);
  auto changed = run(hold.conn(),
                     "INSERT INTO jobs (id, path, canon, name, size, state, progress, position, "
                     "created_at, updated_at, clip_of, clip_index, clip_range) VALUES (?1, ?2, "
                     "?3, ?4, ?5, 'probing', 0, ?6, ?7, ?7, ?8, ?9, ?10)",
                     slot->id, path, canon, name, size, slot->position, now, clip_of, clip_index,
                     range_text(start, end));
  if (!changed) return std::unexpected(changed.error());
  return sqlite3_last_insert_rowid(hold.conn());
}

Result<std::optional<JobRow>> Db::get(std::int64_t id) {
  Hold hold(*impl_);
  auto stmt = bound(hold.conn(), "SELECT * FROM jobs WHERE id=?1", id);
  if (!stmt) return std::unexpected(stmt.error());
  return one_row(*stmt);
}

Result<std::vector<JobRow>> Db::list() {
  Hold hold(*impl_);
  auto stmt = Stmt::prepare(hold.conn(), "SELECT * FROM jobs ORDER BY position");
  if (!stmt) return std::unexpected(stmt.error());
  return read_rows(*stmt);
}

Result<std::optional<JobRow>> Db::claim_next() {
  Hold hold(*impl_);
  // Choice and change are one statement, so two workers never claim one job.
  auto stmt = bound(hold.conn(),
                    "UPDATE jobs SET state='probing', error=NULL, updated_at=?1 WHERE id = "
                    "(SELECT id FROM jobs WHERE state='queued' ORDER BY position LIMIT 1) "
                    "RETURNING *",
                    now_ms());
  if (!stmt) return std::unexpected(stmt.error());
  auto row = one_row(*stmt);
  if (!row) return row;
  // Finish the statement so that its change is committed before the row is used.
  if (auto rest = stmt->run(); !rest) return std::unexpected(rest.error());
  return row;
}

Result<void> Db::set_stage(std::int64_t id, std::string_view state, double progress) {
  // Only a stage's own state may be written here: any other name would leave
  // a row that no worker, recovery or guard knows.
  if (!is_active_state(state)) {
    return std::unexpected(refusal(fmt::format("not a stage state: {}", state)));
  }
  Hold hold(*impl_);
  return run_void(hold.conn(),
                  "UPDATE jobs SET state=?2, progress=?3, updated_at=?4 WHERE id=?1 AND "
                  "state != 'cancelled'",
                  id, state, progress, now_ms());
}

Result<void> Db::set_progress(std::int64_t id, double progress) {
  Hold hold(*impl_);
  return run_void(hold.conn(), "UPDATE jobs SET progress=?2 WHERE id=?1", id, progress);
}

Result<void> Db::finish(std::int64_t id, std::string_view blake3, const Value& summary) {
  Hold hold(*impl_);
  return run_void(hold.conn(),
                  "UPDATE jobs SET state=CASE WHEN keep_done=1 THEN 'done' ELSE "
                  "'ready_for_review' END, keep_done=NULL, progress=1, failed_stage=NULL, "
                  "error=NULL, panics=NULL, blake3=?2, summary=?3, updated_at=?4 WHERE id=?1 "
                  "AND state != 'cancelled'",
                  id, blake3, json_text::compact(summary), now_ms());
}

Result<bool> Db::clip_ready(std::int64_t id, std::string_view blake3, const Value& summary) {
  Hold hold(*impl_);
  // A clip the user cancelled stays cancelled, whatever its run reports.
  return run_one(hold.conn(),
                 "UPDATE jobs SET state='ready_for_review', progress=1, error=NULL, "
                 "failed_stage=NULL, blake3=?2, summary=?3, updated_at=?4 WHERE id=?1 AND "
                 "state != 'cancelled'",
                 id, blake3, json_text::compact(summary), now_ms());
}

Result<void> Db::fail(std::int64_t id, std::string_view stage, std::string_view message) {
  Hold hold(*impl_);
  return run_void(hold.conn(),
                  "UPDATE jobs SET state='failed', failed_stage=?2, error=?3, panics=NULL, "
                  "updated_at=?4 WHERE id=?1 AND state != 'cancelled'",
                  id, stage, pending::redact_public(message), now_ms());
}

Result<void> Db::fail_panicked(std::int64_t id, std::string_view stage) {
  Hold hold(*impl_);
  return run_void(hold.conn(),
                  "UPDATE jobs SET state='failed', failed_stage=?2, error=?3, "
                  "panics=COALESCE(panics, 0) + 1, updated_at=?4 WHERE id=?1 AND state != "
                  "'cancelled'",
                  id, stage, kInternalErrorMessage, now_ms());
}

Result<bool> Db::cancel(std::int64_t id) {
  Hold hold(*impl_);
  return run_one(hold.conn(),
                 fmt::format("UPDATE jobs SET state='cancelled', updated_at=?2 WHERE id=?1 AND "
                             "(state='queued' OR state IN {})",
                             kActiveStateList),
                 id, now_ms());
}

Result<bool> Db::requeue(std::int64_t id) {
  Hold hold(*impl_);
  return run_one(hold.conn(),
                 "UPDATE jobs SET state='queued', error=NULL, progress=0, updated_at=?2 WHERE "
                 "id=?1 AND state IN ('failed','cancelled','ready_for_review','done')",
                 id, now_ms());
}

Result<bool> Db::requeue_reanalyse(std::int64_t id) {
  Hold hold(*impl_);
  return run_one(hold.conn(),
                 "UPDATE jobs SET keep_done=CASE WHEN state='done' THEN 1 ELSE NULL END, "
                 "state='queued', error=NULL, progress=0, updated_at=?2 WHERE id=?1 AND state "
                 "IN ('ready_for_review','done')",
                 id, now_ms());
}

Result<bool> Db::start_render(std::int64_t id, std::string_view dest) {
  Hold hold(*impl_);
  return run_one(hold.conn(),
                 "UPDATE jobs SET state='rendering', progress=0, export_dest=?2, updated_at=?3 "
                 "WHERE id=?1 AND state IN ('ready_for_review','done')",
                 id, dest, now_ms());
}

Result<void> Db::finish_render(std::int64_t id, bool done, const Value& results) {
  Value redacted = results;
  pending::redact_json(redacted);
  Hold hold(*impl_);
  return run_void(hold.conn(),
                  "UPDATE jobs SET state=?2, progress=1, exports=?3, updated_at=?4 WHERE id=?1 "
                  "AND state='rendering'",
                  id, done ? "done" : "ready_for_review", json_text::compact(redacted), now_ms());
}

Result<bool> Db::delete_job(std::int64_t id) {
  Hold hold(*impl_);
  // The deleted id is remembered first, so that it is never given again.
  auto raised = run(hold.conn(),
                    "INSERT INTO settings(key, value) VALUES ('job_id_used', CAST(?1 AS TEXT)) "
                    "ON CONFLICT(key) DO UPDATE SET value=CAST(MAX(COALESCE(CAST(value AS "
                    "INTEGER), 0), ?1) AS TEXT)",
                    id);
  if (!raised) return std::unexpected(raised.error());
  return run_one(hold.conn(), "DELETE FROM jobs WHERE id=?1", id);
}

Result<std::optional<Snapshot>> Db::snapshot(std::int64_t id) {
  Hold hold(*impl_);
  auto stmt = bound(hold.conn(), "SELECT * FROM jobs WHERE id=?1", id);
  if (!stmt) return std::unexpected(stmt.error());
  auto more = stmt->step();
  if (!more) return std::unexpected(more.error());
  if (!*more) return std::optional<Snapshot>();
  Snapshot snap;
  sqlite3_stmt* s = stmt->get();
  int n = sqlite3_column_count(s);
  for (int i = 0; i < n; ++i) {
    Cell cell{sqlite3_column_name(s, i), {}};
    switch (sqlite3_column_type(s, i)) {
      case SQLITE_INTEGER:
        cell.value = static_cast<std::int64_t>(sqlite3_column_int64(s, i));
        break;
      case SQLITE_FLOAT:
        cell.value = sqlite3_column_double(s, i);
        break;
      case SQLITE_TEXT:
        cell.value = stmt->text_at(i);
        break;
      case SQLITE_BLOB: {
        auto* p = static_cast<const unsigned char*>(sqlite3_column_blob(s, i));
        cell.value = Blob{{p, p + sqlite3_column_bytes(s, i)}};
        break;
      }
      default:
        break;
    }
    snap.push_back(std::move(cell));
  }
  return std::optional<Snapshot>(std::move(snap));
}

Result<bool> Db::restore(const Snapshot& snapshot) {
  if (snapshot.empty()) return std::unexpected(refusal("an empty row snapshot"));
  std::string columns, params;
  for (std::size_t i = 0; i < snapshot.size(); ++i) {
    // The column list is built into the statement, so only the table's own
    // column names may appear in it.
    if (!is_jobs_column(snapshot[i].column)) {
      return std::unexpected(refusal(fmt::format("not a column of jobs: {}", snapshot[i].column)));
    }
    if (i > 0) {
      columns += ',';
      params += ',';
    }
    columns += snapshot[i].column;
    params += fmt::format("?{}", i + 1);
  }
  Hold hold(*impl_);
  auto stmt = Stmt::prepare(
      hold.conn(),
      fmt::format("INSERT INTO jobs ({}) VALUES ({}) ON CONFLICT DO NOTHING", columns, params));
  if (!stmt) return std::unexpected(stmt.error());
  for (std::size_t i = 0; i < snapshot.size(); ++i) {
    int index = static_cast<int>(i + 1);
    std::visit(
        [&](const auto& v) {
          using T = std::decay_t<decltype(v)>;
          if constexpr (std::is_same_v<T, std::monostate>)
            stmt->bind_null(index);
          else if constexpr (std::is_same_v<T, Blob>)
            stmt->bind_blob(index, v.bytes.data(), v.bytes.size());
          else
            stmt->bind(index, v);
        },
        snapshot[i].value);
  }
  auto changed = stmt->run();
  if (!changed) return std::unexpected(changed.error());
  return *changed == 1;
}

Result<void> Db::reorder(std::int64_t id, std::optional<std::int64_t> before) {
  Hold hold(*impl_);
  Conn db = hold.conn();
  if (auto r = exec(db, "BEGIN DEFERRED"); !r) return r;
  auto body = [&]() -> Result<void> {
    auto stmt = Stmt::prepare(db, "SELECT id FROM jobs ORDER BY position");
    if (!stmt) return std::unexpected(stmt.error());
    std::vector<std::int64_t> ids;
    for (;;) {
      auto more = stmt->step();
      if (!more) return std::unexpected(more.error());
      if (!*more) break;
      ids.push_back(stmt->int_at(0));
    }
    std::erase(ids, id);
    auto at = before ? std::find(ids.begin(), ids.end(), *before) : ids.end();
    ids.insert(at, id);
    auto update = Stmt::prepare(db, "UPDATE jobs SET position=?2 WHERE id=?1");
    if (!update) return std::unexpected(update.error());
    for (std::size_t i = 0; i < ids.size(); ++i) {
      update->bind(1, ids[i]).bind(2, static_cast<std::int64_t>(i));
      if (auto r = update->run(); !r) return std::unexpected(r.error());
      sqlite3_reset(update->get());
    }
    return exec(db, "COMMIT");
  };
  auto result = body();
  if (!result) exec(db, "ROLLBACK");
  return result;
}

}  // namespace vx_app::db
