#pragma once
// A thin layer over SQLite's C interface: prepared statements with bound
// parameters, typed column reads, and errors as values.

#include <sqlite3.h>

#include <cstdint>
#include <mutex>
#include <optional>
#include <string>
#include <string_view>
#include <unordered_map>

#include "vx_app/db.hpp"

namespace vx_app::db {

DbError error_of(sqlite3* db);
DbError error_of(sqlite3* db, int rc);
DbError refusal(std::string message);

// The statements one connection has prepared, kept for the next call: for the
// queue's small statements preparing costs about as much as running them.
// A statement is lent to one user at a time; a second user of the same text
// in the same operation gets a fresh one.
class StmtCache {
 public:
  StmtCache() = default;
  StmtCache(const StmtCache&) = delete;
  StmtCache& operator=(const StmtCache&) = delete;
  ~StmtCache();

  struct Entry {
    sqlite3_stmt* stmt = nullptr;
    bool lent = false;
  };
  // The kept statement for this text, made on first use; null when it is
  // lent out or the cache is full (text built from data is not worth keeping).
  Entry* lend(sqlite3* db, std::string_view sql, int& rc);

 private:
  struct Hash {
    using is_transparent = void;
    std::size_t operator()(std::string_view s) const { return std::hash<std::string_view>{}(s); }
  };
  static constexpr std::size_t kMaxKept = 64;
  std::unordered_map<std::string, Entry, Hash, std::equal_to<>> entries_;
};

// A connection with the statement cache of its store, when it has one.
struct Conn {
  Conn(sqlite3* raw_conn, StmtCache* stmt_cache = nullptr) : raw(raw_conn), cache(stmt_cache) {}
  operator sqlite3*() const { return raw; }
  sqlite3* raw;
  StmtCache* cache;
};

class Stmt {
 public:
  static Result<Stmt> prepare(Conn db, std::string_view sql);
  Stmt(Stmt&& other) noexcept
      : db_(other.db_), stmt_(other.stmt_), kept_(other.kept_), bind_rc_(other.bind_rc_) {
    other.stmt_ = nullptr;
    other.kept_ = nullptr;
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
  Stmt(sqlite3* db, sqlite3_stmt* stmt, StmtCache::Entry* kept = nullptr)
      : db_(db), stmt_(stmt), kept_(kept) {}
  void note(int rc) {
    if (rc != SQLITE_OK && bind_rc_ == SQLITE_OK) bind_rc_ = rc;
  }
  sqlite3* db_;
  sqlite3_stmt* stmt_;
  // Set when the statement belongs to a cache and goes back to it.
  StmtCache::Entry* kept_;
  int bind_rc_ = SQLITE_OK;
};

// Runs statements without parameters or results (schema, pragmas).
Result<void> exec(sqlite3* db, const char* sql);

// Prepares a statement and binds the arguments to ?1, ?2, ... in order.
template <class... A>
Result<Stmt> bound(Conn db, std::string_view sql, const A&... args) {
  auto stmt = Stmt::prepare(db, sql);
  if (!stmt) return stmt;
  int index = 0;
  (stmt->bind(++index, args), ...);
  return stmt;
}

// Runs one statement with bound arguments; returns the rows changed.
template <class... A>
Result<std::int64_t> run(Conn db, std::string_view sql, const A&... args) {
  auto stmt = bound(db, sql, args...);
  if (!stmt) return std::unexpected(stmt.error());
  return stmt->run();
}

// The same, answering whether exactly one row changed.
template <class... A>
Result<bool> run_one(Conn db, std::string_view sql, const A&... args) {
  auto n = run(db, sql, args...);
  if (!n) return std::unexpected(n.error());
  return *n == 1;
}

template <class... A>
Result<void> run_void(Conn db, std::string_view sql, const A&... args) {
  auto n = run(db, sql, args...);
  if (!n) return std::unexpected(n.error());
  return {};
}

struct Db::Impl {
  sqlite3* conn = nullptr;
  std::mutex mutex;
  // Finalized after the connection is closed; sqlite3_close_v2 keeps the
  // connection open until then.
  StmtCache statements;
  ~Impl();
};

// Holds the store's mutex for one operation and gives its connection.
class Hold {
 public:
  explicit Hold(Db::Impl& impl) : lock_(impl.mutex), conn_(impl.conn, &impl.statements) {}
  Conn conn() const { return conn_; }

 private:
  std::lock_guard<std::mutex> lock_;
  Conn conn_;
};

}  // namespace vx_app::db
