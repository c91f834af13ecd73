#include "db/sqlite.hpp"

namespace vx_app::db {

DbError error_of(sqlite3* db) {
  return error_of(db, sqlite3_extended_errcode(db));
}

DbError error_of(sqlite3* db, int rc) {
  const char* msg =
      db != nullptr && sqlite3_extended_errcode(db) == rc ? sqlite3_errmsg(db) : sqlite3_errstr(rc);
  return DbError{rc, msg != nullptr ? msg : "unknown error"};
}

DbError refusal(std::string message) {
  return DbError{0, std::move(message)};
}

StmtCache::~StmtCache() {
  for (auto& [sql, entry] : entries_) sqlite3_finalize(entry.stmt);
}

StmtCache::Entry* StmtCache::lend(sqlite3* db, std::string_view sql, int& rc) {
  rc = SQLITE_OK;
  auto it = entries_.find(sql);
  if (it == entries_.end()) {
    if (entries_.size() >= kMaxKept) return nullptr;
    sqlite3_stmt* stmt = nullptr;
    rc = sqlite3_prepare_v3(db, sql.data(), static_cast<int>(sql.size()), SQLITE_PREPARE_PERSISTENT,
                            &stmt, nullptr);
    if (rc != SQLITE_OK) {
      sqlite3_finalize(stmt);
      return nullptr;
    }
    it = entries_.emplace(std::string(sql), Entry{stmt, false}).first;
  }
  if (it->second.lent) return nullptr;
  it->second.lent = true;
  return &it->second;
}

Result<Stmt> Stmt::prepare(Conn db, std::string_view sql) {
  if (db.cache != nullptr) {
    int rc = SQLITE_OK;
    if (auto* kept = db.cache->lend(db, sql, rc)) return Stmt(db, kept->stmt, kept);
    if (rc != SQLITE_OK) return std::unexpected(error_of(db, rc));
  }
  sqlite3_stmt* stmt = nullptr;
  int rc = sqlite3_prepare_v2(db, sql.data(), static_cast<int>(sql.size()), &stmt, nullptr);
  if (rc != SQLITE_OK) {
    sqlite3_finalize(stmt);
    return std::unexpected(error_of(db, rc));
  }
  return Stmt(db, stmt);
}

Stmt::~Stmt() {
  if (stmt_ == nullptr) return;
  if (kept_ == nullptr) {
    sqlite3_finalize(stmt_);
    return;
  }
  // Reset ends the statement's read or write as finalizing would, so a kept
  // statement holds no lock between calls.
  sqlite3_reset(stmt_);
  sqlite3_clear_bindings(stmt_);
  kept_->lent = false;
}

Stmt& Stmt::bind(int index, std::int64_t value) {
  note(sqlite3_bind_int64(stmt_, index, value));
  return *this;
}

Stmt& Stmt::bind(int index, double value) {
  note(sqlite3_bind_double(stmt_, index, value));
  return *this;
}

Stmt& Stmt::bind(int index, std::string_view text) {
  note(sqlite3_bind_text64(stmt_, index, text.data(), text.size(), SQLITE_TRANSIENT, SQLITE_UTF8));
  return *this;
}

Stmt& Stmt::bind_null(int index) {
  note(sqlite3_bind_null(stmt_, index));
  return *this;
}

Stmt& Stmt::bind_blob(int index, const void* data, std::size_t size) {
  note(sqlite3_bind_blob64(stmt_, index, size == 0 ? "" : data, size, SQLITE_TRANSIENT));
  return *this;
}

Result<bool> Stmt::step() {
  if (bind_rc_ != SQLITE_OK) return std::unexpected(error_of(db_, bind_rc_));
  int rc = sqlite3_step(stmt_);
  if (rc == SQLITE_ROW) return true;
  if (rc == SQLITE_DONE) return false;
  return std::unexpected(error_of(db_, rc));
}

Result<std::int64_t> Stmt::run() {
  for (;;) {
    auto r = step();
    if (!r) return std::unexpected(r.error());
    if (!*r) break;
  }
  return sqlite3_changes64(db_);
}

std::string Stmt::text_at(int col) const {
  auto* p = reinterpret_cast<const char*>(sqlite3_column_text(stmt_, col));
  if (p == nullptr) return {};
  return std::string(p, static_cast<std::size_t>(sqlite3_column_bytes(stmt_, col)));
}

std::optional<std::string> Stmt::opt_text_at(int col) const {
  if (is_null(col)) return std::nullopt;
  return text_at(col);
}

Result<void> exec(sqlite3* db, const char* sql) {
  char* err = nullptr;
  int rc = sqlite3_exec(db, sql, nullptr, nullptr, &err);
  if (rc == SQLITE_OK) return {};
  DbError e{rc, err != nullptr ? err : sqlite3_errstr(rc)};
  sqlite3_free(err);
  return std::unexpected(std::move(e));
}

Db::Impl::~Impl() {
  if (conn != nullptr) sqlite3_close_v2(conn);
}

}  // namespace vx_app::db
