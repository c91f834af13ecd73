// Opening the store: connection settings, the schema and the columns added
// by later versions.

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <fmt/format.h>

#include <algorithm>
#include <cerrno>
#include <cstdio>
#include <cstring>
#include <limits>

#include "db/columns.hpp"
#include "db/sqlite.hpp"
#include "vx_core/files.hpp"

namespace vx_app::db {
namespace {

constexpr const char* kSchema =
    "CREATE TABLE IF NOT EXISTS jobs ("
    " id INTEGER PRIMARY KEY,"
    " path TEXT NOT NULL,"
    " canon TEXT NOT NULL UNIQUE,"
    " name TEXT NOT NULL,"
    " size INTEGER NOT NULL,"
    " state TEXT NOT NULL,"
    " failed_stage TEXT,"
    " progress REAL NOT NULL DEFAULT 0,"
    " error TEXT,"
    " blake3 TEXT,"
    " position INTEGER NOT NULL,"
    " created_at INTEGER NOT NULL,"
    " updated_at INTEGER NOT NULL,"
    " summary TEXT);"
    "CREATE INDEX IF NOT EXISTS jobs_state ON jobs(state, position);"
    // Every insert asks for the largest position; without this index that is
    // a scan of the whole table, and adding many videos grows quadratically.
    "CREATE INDEX IF NOT EXISTS jobs_position ON jobs(position);"
    "CREATE TABLE IF NOT EXISTS settings (key TEXT PRIMARY KEY, value TEXT NOT NULL);";

constexpr std::array<std::string_view, 14> kKnownStates = {
    "queued", "combining", "probing",   "extracting",       "acoustic", "transcribing", "merging",
    "retake", "planning",  "verifying", "ready_for_review", "done",     "rendering",    "failed"};

// The store is the user's alone. SQLite makes a new database file 0644 less
// the umask and gives its -wal and -shm files the database file's own mode,
// so the file is made 0600 here before SQLite first opens it. Returns
// whether it was made here.
bool make_private_store_file(const std::filesystem::path& file) {
  int fd = ::open(file.c_str(), O_RDWR | O_CREAT | O_EXCL | O_NOFOLLOW | O_CLOEXEC, 0600);
  if (fd < 0) return false;
  // The umask may have taken the owner's bits too.
  (void)::fchmod(fd, 0600);
  ::close(fd);
  return true;
}

// A store file left readable by others (made under a lax umask before) loses
// those bits; a link or another user's file is left alone.
void narrow_store_file(const std::filesystem::path& file) {
  int fd = ::open(file.c_str(), O_RDONLY | O_NOFOLLOW | O_NONBLOCK | O_CLOEXEC);
  if (fd < 0) return;
  struct stat st;
  if (::fstat(fd, &st) == 0 && S_ISREG(st.st_mode) && st.st_uid == ::geteuid() &&
      (st.st_mode & 077) != 0)
    (void)::fchmod(fd, st.st_mode & 0700);
  ::close(fd);
}

Result<sqlite3*> open_connection(const std::filesystem::path& path, bool create) {
  if (!path.empty()) {
    if (create) make_private_store_file(path);
    for (const char* suffix : {"", "-wal", "-shm"}) {
      std::filesystem::path side = path;
      side += suffix;
      narrow_store_file(side);
    }
  }
  sqlite3* conn = nullptr;
  int flags = SQLITE_OPEN_READWRITE | SQLITE_OPEN_URI | SQLITE_OPEN_NOMUTEX |
              (create ? SQLITE_OPEN_CREATE : 0);
  int rc = sqlite3_open_v2(path.c_str(), &conn, flags, nullptr);
  if (rc != SQLITE_OK) {
    DbError e = error_of(conn, rc);
    sqlite3_close_v2(conn);
    return std::unexpected(std::move(e));
  }
  sqlite3_extended_result_codes(conn, 1);
  return conn;
}

// The sentences of a store that is not opened. Nothing was written to it.
DbError store_damaged(int code, const std::filesystem::path& path) {
  return DbError{code,
                 fmt::format("Morvane's library ({}) is damaged, so Morvane didn't open it and "
                             "changed nothing in it. To keep your list of videos, put back a copy "
                             "of that file from a backup; to start again with an empty library, "
                             "move the file somewhere else. Your videos and exports stay where "
                             "they are.",
                             path.string()),
                 true};
}

DbError store_empty(const std::filesystem::path& path) {
  return DbError{SQLITE_NOTADB,
                 fmt::format("Morvane's library ({}) is an empty file, so Morvane didn't open it "
                             "and wrote nothing to it. Put back a copy of that file from a "
                             "backup, or delete it to start again with an empty library.",
                             path.string()),
                 true};
}

DbError store_unopened(const DbError& e, const std::filesystem::path& path) {
  const int primary = e.code & 0xff;
  if (primary == SQLITE_CORRUPT || primary == SQLITE_NOTADB) return store_damaged(e.code, path);
  if (primary == SQLITE_BUSY || primary == SQLITE_LOCKED)
    return DbError{e.code,
                   fmt::format("Morvane's library ({}) is in use by another program ({}). Quit "
                               "any other copy of Morvane, then open Morvane again.",
                               path.string(), e.message),
                   true};
  return DbError{e.code,
                 fmt::format("Morvane couldn't open its library ({}): {}. Check that the file "
                             "and its folder can be read and written and that the disk isn't "
                             "full, then open Morvane again.",
                             path.string(), e.message),
                 true};
}

// A new store, made whole under a temporary name and then moved to its own
// name; a store that appeared there meanwhile is kept and the new one
// dropped.
Result<void> create_store(const std::filesystem::path& path) {
  const std::filesystem::path made = vx_core::files::temporary_beside(path);
  auto conn = open_connection(made, true);
  if (!conn) {
    ::unlink(made.c_str());
    return std::unexpected(conn.error());
  }
  auto schema = exec(*conn, kSchema);
  const int closed = sqlite3_close_v2(*conn);
  if (!schema || closed != SQLITE_OK) {
    ::unlink(made.c_str());
    return std::unexpected(schema ? error_of(nullptr, closed) : schema.error());
  }
  if (::renameat2(AT_FDCWD, made.c_str(), AT_FDCWD, path.c_str(), RENAME_NOREPLACE) != 0) {
    const int err = errno;
    ::unlink(made.c_str());
    if (err != EEXIST) return std::unexpected(DbError{SQLITE_CANTOPEN, std::strerror(err)});
  }
  return {};
}

// Reads the whole file once before anything is written to it.
Result<void> check_store(sqlite3* db) {
  auto stmt = Stmt::prepare(db, "PRAGMA quick_check(1)");
  if (!stmt) return std::unexpected(stmt.error());
  auto row = stmt->step();
  if (!row) return std::unexpected(row.error());
  if (!*row || stmt->text_at(0) != "ok") return std::unexpected(DbError{SQLITE_CORRUPT, "damaged"});
  return {};
}

}  // namespace

std::int64_t millis_since_epoch(std::chrono::system_clock::time_point t) {
  auto since = t.time_since_epoch();
  if (since.count() < 0) return 0;
  auto secs = std::chrono::duration_cast<std::chrono::seconds>(since);
  auto nanos = std::chrono::duration_cast<std::chrono::nanoseconds>(since - secs).count();
  constexpr auto kMax = std::numeric_limits<std::int64_t>::max();
  if (secs.count() > kMax / 1000) return kMax;
  return secs.count() * 1000 + nanos / 1'000'000;
}

std::int64_t now_ms() {
  return millis_since_epoch(std::chrono::system_clock::now());
}

bool is_active_state(std::string_view state) {
  return std::find(kActiveStates.begin(), kActiveStates.end(), state) != kActiveStates.end();
}

bool is_known_state(std::string_view state) {
  return state == "cancelled" ||
         std::find(kKnownStates.begin(), kKnownStates.end(), state) != kKnownStates.end();
}

Db::Db(std::unique_ptr<Impl> impl) : impl_(std::move(impl)) {}
Db::Db(Db&&) noexcept = default;
Db& Db::operator=(Db&&) noexcept = default;
Db::~Db() = default;

Result<Db> Db::open(const std::filesystem::path& path) {
  struct stat st;
  if (::stat(path.c_str(), &st) != 0) {
    if (errno != ENOENT)
      return std::unexpected(store_unopened(DbError{SQLITE_CANTOPEN, std::strerror(errno)}, path));
    if (auto made = create_store(path); !made)
      return std::unexpected(store_unopened(made.error(), path));
  } else if (S_ISREG(st.st_mode) && st.st_size == 0) {
    return std::unexpected(store_empty(path));
  }
  auto conn = open_connection(path, false);
  if (!conn) return std::unexpected(store_unopened(conn.error(), path));
  auto impl = std::make_unique<Impl>();
  impl->conn = *conn;
  sqlite3* db = impl->conn;

  if (int rc = sqlite3_busy_timeout(db, 5000); rc != SQLITE_OK) {
    return std::unexpected(error_of(db, rc));
  }
  if (auto checked = check_store(db); !checked)
    return std::unexpected(store_unopened(checked.error(), path));
  for (const char* pragma : {"PRAGMA journal_mode=WAL", "PRAGMA synchronous=NORMAL"}) {
    if (auto r = exec(db, pragma); !r) return std::unexpected(store_unopened(r.error(), path));
  }
  if (auto r = exec(db, kSchema); !r) return std::unexpected(store_unopened(r.error(), path));

  // A column's presence is found by trying to add it; each statement commits
  // on its own, so a half-upgraded file is completed by the next opening.
  for (const auto& column : kAddedColumns) {
    std::string sql = "ALTER TABLE jobs ADD COLUMN ";
    sql += column.name;
    sql += ' ';
    sql += column.type;
    auto r = exec(db, sql.c_str());
    if (!r && r.error().message.find("duplicate column") == std::string::npos) {
      return std::unexpected(store_unopened(r.error(), path));
    }
  }
  return Db(std::move(impl));
}

struct Connection::Handle {
  sqlite3* conn = nullptr;
  ~Handle() {
    if (conn != nullptr) sqlite3_close_v2(conn);
  }
};

Connection::Connection(std::unique_ptr<Handle> handle) : handle_(std::move(handle)) {}
Connection::Connection(Connection&&) noexcept = default;
Connection& Connection::operator=(Connection&&) noexcept = default;
Connection::~Connection() = default;

Result<Connection> Connection::open(const std::filesystem::path& path) {
  auto conn = open_connection(path, true);
  if (!conn) return std::unexpected(conn.error());
  auto handle = std::make_unique<Handle>();
  handle->conn = *conn;
  sqlite3_busy_timeout(handle->conn, 5000);
  return Connection(std::move(handle));
}

Result<std::int64_t> vacuum_into(Connection& connection, const std::filesystem::path& dest) {
  sqlite3* db = connection.handle_->conn;
  auto stmt = Stmt::prepare(db, "VACUUM INTO ?1");
  if (!stmt) return std::unexpected(stmt.error());
  // SQLite accepts an empty file as the copy's target.
  const bool made = make_private_store_file(dest);
  stmt->bind(1, std::string_view(dest.native()));
  auto copied = stmt->run();
  if (!copied && made) ::unlink(dest.c_str());
  return copied;
}

}  // namespace vx_app::db
