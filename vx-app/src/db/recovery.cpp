// Putting interrupted work back in order at start, and telling evicted jobs
// why they must be analysed again.

#include <fmt/format.h>

#include "db/columns.hpp"
#include "db/sqlite.hpp"
#include "vx_core/log.hpp"

namespace vx_app::db {
Result<Recovery> Db::recover_with_exports(bool after_clean_quit) {
  Hold hold(*impl_);
  Conn db = hold.conn();
  std::int64_t now = now_ms();
  Recovery out;

  // 1. The exports that were cut off, before their rows change below.
  {
    auto stmt = Stmt::prepare(
        db,
        "SELECT export_dest, path FROM jobs WHERE state='rendering' AND export_dest IS NOT NULL");
    if (!stmt) return std::unexpected(stmt.error());
    for (;;) {
      auto more = stmt->step();
      if (!more) return std::unexpected(more.error());
      if (!*more) break;
      out.exports.push_back({stmt->text_at(0), stmt->text_at(1)});
    }
  }

  // 2. Jobs that keep stopping the worker are given up instead of run again.
  auto held = run(db,
                  fmt::format("UPDATE jobs SET failed_stage=state, state='failed', error=?2, "
                              "updated_at=?1 WHERE state IN {} AND COALESCE(panics, 0) >= ?3",
                              kActiveStateList),
                  now, kInternalErrorMessage, kPanicLimit);
  if (!held) return std::unexpected(held.error());
  if (*held > 0) {
    vx_core::log::emit(
        vx_core::log::Level::Warn, "vx_app::db",
        fmt::format("jobs that stopped on an internal error {} times in a row: failed, not resumed",
                    kPanicLimit),
        {{"held", std::to_string(*held)}});
  }

  // 3. The rest go back to the queue. A run cut short by a process that died
  // counts like a run that stopped on an internal error: a job that brings
  // the whole process down is otherwise started again at every launch. A run
  // the user's quit cut short counts for nothing.
  auto requeued =
      run(db,
          fmt::format("UPDATE jobs SET state='queued', panics=CASE WHEN ?2 THEN panics "
                      "ELSE COALESCE(panics, 0) + 1 END, updated_at=?1 WHERE state IN {}",
                      kActiveStateList),
          now, std::int64_t{after_clean_quit ? 1 : 0});
  if (!requeued) return std::unexpected(requeued.error());

  // 4. Cut-off exports return to review; their destination stays recorded.
  auto returned = run(
      db, "UPDATE jobs SET state='ready_for_review', updated_at=?1 WHERE state='rendering'", now);
  if (!returned) return std::unexpected(returned.error());

  out.resumed = *requeued + *returned;
  return out;
}

Result<bool> Db::evict(std::int64_t id, std::string_view message) {
  Hold hold(*impl_);
  return run_one(hold.conn(),
                 "UPDATE jobs SET state='failed', failed_stage='probing', error=?2, progress=0, "
                 "updated_at=?3 WHERE id=?1 AND (state IN ('failed','cancelled') OR (state IN "
                 "('ready_for_review','done') AND (kind IS NOT NULL OR clip_of IS NOT NULL OR "
                 "part_of IS NOT NULL)))",
                 id, message, now_ms());
}

}  // namespace vx_app::db
