#pragma once
// A thin layer over SQLite's C interface: prepared statements with bound
// parameters, typed column reads, and errors as values.

#include <sqlite3.h>

#include <cstdint>
#include <mutex>
#include <optional>
#include <string>
#include <string_view>

#include "vx_app/db.hpp"

namespace vx_app::db {

DbError error_of(sqlite3* db);
DbError error_of(sqlite3* db, int rc);
DbError refusal(std::string message);

class Stmt {
 public:
  static Result<Stmt> prepare(sqlite3* db, std::string_view sql);
  Stmt(Stmt&& other) noexcept : db_(other.db_), stmt_(other.stmt_), bind_rc_(other.bind_rc_) {
    other.stmt_ = nullptr;
  }
  Stmt& operator=(Stmt&&) = delete;
  Stmt(const Stmt&) = delete;
  ~Stmt();

  // Parameters are numbered from 1 as in the statement text (?1, ?2, ...).
  Stmt& bind(int index, std::int64_t value);
  Stmt& bind(int index, double value);
  Stmt& bind(int index, std::string_view text);
  Stmt& bind_null(int index);
  Stmt& bind_blob(int index, const void* data, std::size_t size);
  template <class T>
  Stmt& bind(int index, const std::optional<T>& value) {
    return value ? bind(index, *value) : bind_null(index);
  }
  Stmt& bind(int index, const char* text) { return bind(index, std::string_view(text)); }
  Stmt& bind(int index, const std::string& text) { return bind(index, std::string_view(text)); }
  Stmt& bind(int index, std::nullopt_t) { return bind_null(index); }

  // One step: true when a row is ready, false when the statement is done.
  Result<bool> step();
  // Steps to the end; returns the number of rows changed.
  Result<std::int64_t> run();

  sqlite3_stmt* get() const { return stmt_; }
  bool is_null(int col) const { return sqlite3_column_type(stmt_, col) == SQLITE_NULL; }
  std::int64_t int_at(int col) const { return sqlite3_column_int64(stmt_, col); }
  std::string text_at(int col) const;
  std::optional<std::string> opt_text_at(int col) const;

 private:
  Stmt(sqlite3* db, sqlite3_stmt* stmt) : db_(db), stmt_(stmt) {}
  void note(int rc) {
    if (rc != SQLITE_OK && bind_rc_ == SQLITE_OK) bind_rc_ = rc;
  }
  sqlite3* db_;
  sqlite3_stmt* stmt_;
  int bind_rc_ = SQLITE_OK;
};

// Runs statements without parameters or results (schema, pragmas).
Result<void> exec(sqlite3* db, const char* sql);

// Prepares a statement and binds the arguments to ?1, ?2, ... in order.
template <class... A>
Result<Stmt> bound(sqlite3* db, std::string_view sql, const A&... args) {
  auto stmt = Stmt::prepare(db, sql);
  if (!stmt) return stmt;
  int index = 0;
  (stmt->bind(++index, args), ...);
  return stmt;
}

// Runs one statement with bound arguments; returns the rows changed.
template <class... A>
Result<std::int64_t> run(sqlite3* db, std::string_view sql, const A&... args) {
  auto stmt = bound(db, sql, args...);
  if (!stmt) return std::unexpected(stmt.error());
  return stmt->run();
}

// The same, answering whether exactly one row changed.
template <class... A>
Result<bool> run_one(sqlite3* db, std::string_view sql, const A&... args) {
  auto n = run(db, sql, args...);
  if (!n) return std::unexpected(n.error());
  return *n == 1;
}

template <class... A>
Result<void> run_void(sqlite3* db, std::string_view sql, const A&... args) {
  auto n = run(db, sql, args...);
  if (!n) return std::unexpected(n.error());
  return {};
}

struct Db::Impl {
  sqlite3* conn = nullptr;
  std::mutex mutex;
  ~Impl();
};

// Holds the store's mutex for one operation and gives its connection.
class Hold {
 public:
  explicit Hold(Db::Impl& impl) : lock_(impl.mutex), conn_(impl.conn) {}
  sqlite3* conn() const { return conn_; }

 private:
  std::lock_guard<std::mutex> lock_;
  sqlite3* conn_;
};

}  // namespace vx_app::db
