#include <gtest/gtest.h>

#include <algorithm>
#include <chrono>
#include <fstream>
#include <iterator>
#include <string>
#include <vector>

#include "support.hpp"
#include "vx_app/db.hpp"
#include "vx_app/error.hpp"

namespace db_schema_test {

using vx_app::db::Db;
using vx_app::testing::raw;
using vx_app::testing::raw_exec;
using vx_app::testing::TempDir;
using vx_core::json::Value;

constexpr const char* kAdded =
    "exports,export_dest,title,title_source,title_auto,verdict,verdict_note,verdict_time,"
    "opened_at,options,part_of,adds,history,kind,clip_of,clip_index,clip_range,keep_done,"
    "voiceover,panics";

std::string columns(const std::filesystem::path& db) {
  return raw(db, "SELECT group_concat(name, ',') FROM pragma_table_info('jobs')").value_or("");
}

TEST(DbOpen, CreatesTheSchemaAndReopensUnchanged) {
  TempDir dir;
  auto file = dir / "vantrel.sqlite";
  {
    auto db = Db::open(file);
    ASSERT_TRUE(db) << db.error().message;
    ASSERT_TRUE(db->insert("/a.mov", "/a.mov", "a.mov", 10));
  }
  std::string base =
      "id,path,canon,name,size,state,failed_stage,progress,error,blake3,position,created_at,"
      "updated_at,summary,";
  EXPECT_EQ(columns(file), base + kAdded);
  EXPECT_EQ(raw(file, "PRAGMA journal_mode"), "wal");
  EXPECT_EQ(raw(file, "SELECT name FROM sqlite_master WHERE type='index' AND name='jobs_state'"),
            "jobs_state");
  EXPECT_EQ(raw(file, "SELECT count(*) FROM sqlite_master WHERE name='settings'"), "1");

  auto again = Db::open(file);
  ASSERT_TRUE(again);
  EXPECT_EQ(columns(file), base + kAdded);
  auto rows = again->list();
  ASSERT_TRUE(rows);
  EXPECT_EQ(rows->size(), 1u);
}

TEST(DbOpen, UpgradesOlderFilesByAddingOnlyMissingColumns) {
  TempDir dir;
  auto file = dir / "vantrel.sqlite";
  ASSERT_TRUE(raw_exec(file,
                       "CREATE TABLE jobs (id INTEGER PRIMARY KEY, path TEXT NOT NULL, canon TEXT "
                       "NOT NULL UNIQUE, name TEXT NOT NULL, size INTEGER NOT NULL, state TEXT NOT "
                       "NULL, failed_stage TEXT, progress REAL NOT NULL DEFAULT 0, error TEXT, "
                       "blake3 TEXT, position INTEGER NOT NULL, created_at INTEGER NOT NULL, "
                       "updated_at INTEGER NOT NULL, summary TEXT, title TEXT, exports TEXT);"
                       "INSERT INTO jobs VALUES (4,'/x','/x','x',1,'done',NULL,1,NULL,'b3',1,5,6,"
                       "'{\"n\":1}','Kept','[]');"));
  auto db = Db::open(file);
  ASSERT_TRUE(db) << db.error().message;
  std::string cols = columns(file);
  EXPECT_TRUE(
      cols.ends_with(",summary,title,exports,export_dest,title_source,title_auto,verdict,"
                     "verdict_note,verdict_time,opened_at,options,part_of,adds,history,"
                     "kind,clip_of,clip_index,clip_range,keep_done,voiceover,panics"))
      << cols;
  auto row = db->get(4);
  ASSERT_TRUE(row && *row);
  EXPECT_EQ((*row)->title, "Kept");
  EXPECT_EQ((*row)->state, "done");
}

TEST(DbOpen, FailsOnAFileThatIsNotADatabase) {
  TempDir dir;
  auto file = dir / "vantrel.sqlite";
  {
    std::FILE* f = std::fopen(file.c_str(), "wb");
    std::fputs("this is certainly not an SQLite database file, just some text", f);
    std::fclose(f);
  }
  auto db = Db::open(file);
  ASSERT_FALSE(db);
  EXPECT_NE(db.error().code, 0);
  EXPECT_TRUE(db.error().sentence);
  EXPECT_TRUE(db.error().message.starts_with("Morvane's library (" + file.string() +
                                             ") is damaged, so Morvane didn't open it"))
      << db.error().message;
  std::ifstream in(file, std::ios::binary);
  EXPECT_EQ(std::string(std::istreambuf_iterator<char>(in), {}),
            "this is certainly not an SQLite database file, just some text");
}

TEST(DbOpen, AnEmptyStoreFileIsRefusedAndLeftEmpty) {
  TempDir dir;
  auto file = dir / "vantrel.sqlite";
  std::ofstream(file).close();
  auto db = Db::open(file);
  ASSERT_FALSE(db);
  EXPECT_EQ(db.error().message,
            "Morvane's library (" + file.string() +
                ") is an empty file, so Morvane didn't open it and wrote nothing to it. Put back "
                "a copy of that file from a backup, or delete it to start again with an empty "
                "library.");
  EXPECT_EQ(vx_app::AppError::database(db.error()).text(), db.error().message);
  EXPECT_EQ(std::filesystem::file_size(file), 0u);
  EXPECT_FALSE(std::filesystem::exists(file.string() + "-wal"));
  // Without the file a new store is made, whole, under its name.
  std::filesystem::remove(file);
  auto made = Db::open(file);
  ASSERT_TRUE(made) << made.error().message;
  std::vector<std::string> names;
  for (const auto& e : std::filesystem::directory_iterator(dir.path()))
    names.push_back(e.path().filename().string());
  std::sort(names.begin(), names.end());
  EXPECT_EQ(names, (std::vector<std::string>{"vantrel.sqlite", "vantrel.sqlite-shm",
                                             "vantrel.sqlite-wal"}));
}

TEST(DbRow, DamagedJsonColumnsReadAsAbsent) {
  TempDir dir;
  auto file = dir / "vantrel.sqlite";
  auto db = Db::open(file);
  ASSERT_TRUE(db);
  auto id = db->insert("/a.mov", "/a.mov", "a.mov", 1);
  ASSERT_TRUE(id && *id);
  ASSERT_TRUE(raw_exec(file,
                       "UPDATE jobs SET summary='{not json', exports='[1,2]', clip_range='[1]' "
                       "WHERE id=1"));
  auto row = db->get(1);
  ASSERT_TRUE(row && *row);
  EXPECT_FALSE((*row)->summary);
  EXPECT_EQ((*row)->exports, Value(vx_core::json::Array{Value(1), Value(2)}));
  EXPECT_FALSE((*row)->clip_range);
  EXPECT_EQ((*row)->name, "a.mov");

  // A value of the wrong type is an error of the read, not a silent zero.
  ASSERT_TRUE(raw_exec(file, "UPDATE jobs SET size='big' WHERE id=1"));
  auto bad = db->get(1);
  ASSERT_FALSE(bad);
  EXPECT_NE(bad.error().message.find("size"), std::string::npos);
  EXPECT_FALSE(db->list());
}

TEST(DbRow, JsonFormOfPlainAndClipRows) {
  TempDir dir;
  auto db = Db::open(dir / "vantrel.sqlite");
  ASSERT_TRUE(db);
  ASSERT_TRUE(db->insert("/a.mov", "/a.mov", "a.mov", 1));
  auto clip = db->insert_clip("/a.mov", "clip 1", 1, 1, 0, 1.5, 4.0);
  ASSERT_TRUE(clip);

  Value plain = vx_app::db::to_value(**db->get(1));
  for (const char* absent : {"part_of", "kind", "clip_of", "clip_index", "clip_range", "stale",
                             "waiting", "original_missing"}) {
    EXPECT_EQ(plain.find(absent), nullptr) << absent;
  }
  ASSERT_NE(plain.find("opened_at"), nullptr);
  EXPECT_TRUE(plain.find("opened_at")->is_null());
  EXPECT_TRUE(plain.find("error")->is_null());
  EXPECT_EQ(*plain.find("state"), Value("queued"));
  EXPECT_EQ(plain.as_object().size(), 20u);

  auto row = **db->get(*clip);
  ASSERT_TRUE(row.clip_range);
  EXPECT_EQ(*row.clip_range, std::pair(1.5, 4.0));
  EXPECT_EQ(raw(dir / "vantrel.sqlite", "SELECT clip_range FROM jobs WHERE id=2"), "[1.5,4.0]");
  Value clip_json = vx_app::db::to_value(row);
  EXPECT_EQ(*clip_json.find("clip_range"), Value(vx_core::json::Array{Value(1.5), Value(4.0)}));
  EXPECT_EQ(*clip_json.find("clip_of"), Value(1));
  EXPECT_EQ(*clip_json.find("state"), Value("probing"));
}

TEST(DbClock, MillisecondsClampAtTheEpoch) {
  using namespace std::chrono;
  EXPECT_EQ(vx_app::db::millis_since_epoch(system_clock::time_point(seconds(-5))), 0);
  EXPECT_EQ(vx_app::db::millis_since_epoch(system_clock::time_point(nanoseconds(1'234'999'999))),
            1234);
  EXPECT_GT(vx_app::db::now_ms(), 1'600'000'000'000);
}

TEST(DbVacuum, CopiesTheDatabaseWhileTheStoreIsOpen) {
  TempDir dir;
  auto file = dir / "vantrel.sqlite";
  auto db = Db::open(file);
  ASSERT_TRUE(db);
  ASSERT_TRUE(db->insert("/a.mov", "/a.mov", "a.mov", 1));
  ASSERT_TRUE(db->set_setting("settings", "{}"));

  auto conn = vx_app::db::Connection::open(file);
  ASSERT_TRUE(conn);
  auto copy = dir / "copy 'quoted'.sqlite";
  ASSERT_TRUE(vx_app::db::vacuum_into(*conn, copy));
  EXPECT_EQ(raw(copy, "SELECT path FROM jobs WHERE id=1"), "/a.mov");
  EXPECT_EQ(raw(copy, "SELECT value FROM settings WHERE key='settings'"), "{}");
  // A second copy onto an existing file is refused by the database.
  EXPECT_FALSE(vx_app::db::vacuum_into(*conn, copy));
}

}  // namespace db_schema_test
