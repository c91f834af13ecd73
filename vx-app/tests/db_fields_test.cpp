#include <gtest/gtest.h>

#include "support.hpp"
#include "vx_app/db.hpp"
#include "vx_core/log.hpp"

namespace db_fields_test {

using vx_app::db::Db;
using vx_app::db::ProjectColumn;
using vx_app::testing::raw;
using vx_app::testing::raw_exec;
using vx_app::testing::TempDir;

class DbFields : public ::testing::Test {
 protected:
  void SetUp() override {
    auto opened = Db::open(file());
    ASSERT_TRUE(opened);
    db_.emplace(std::move(*opened));
    for (const char* p : {"/a", "/b", "/c"}) ASSERT_TRUE(db().insert(p, p, p, 1));
  }
  std::filesystem::path file() const { return dir_ / "vantrel.sqlite"; }
  Db& db() { return *db_; }
  vx_app::db::JobRow row(std::int64_t id) { return **db().get(id); }
  std::optional<std::string> col(const std::string& c, std::int64_t id) {
    return raw(file(), "SELECT " + c + " FROM jobs WHERE id=" + std::to_string(id));
  }

  TempDir dir_;
  std::optional<Db> db_;
};

TEST_F(DbFields, AUserTitleWinsOverProposedOnesUntilReset) {
  ASSERT_TRUE(db().set_auto_title(1, "Proposed"));
  EXPECT_EQ(row(1).title, "Proposed");
  EXPECT_EQ(row(1).title_source, "auto");
  ASSERT_TRUE(*db().set_user_title(1, "Mine"));
  ASSERT_TRUE(db().set_auto_title(1, "Later"));
  EXPECT_EQ(row(1).title, "Mine");
  EXPECT_EQ(row(1).title_source, "user");
  EXPECT_EQ(col("title_auto", 1), "Later");
  ASSERT_TRUE(*db().reset_title(1));
  EXPECT_EQ(row(1).title, "Later");
  EXPECT_EQ(row(1).title_source, "auto");

  ASSERT_TRUE(*db().set_user_title(2, "Only mine"));
  ASSERT_TRUE(*db().reset_title(2));
  EXPECT_FALSE(row(2).title);
  EXPECT_FALSE(row(2).title_source);
  EXPECT_FALSE(*db().set_user_title(99, "x"));
}

TEST_F(DbFields, VerdictKindAndClipFields) {
  ASSERT_TRUE(*db().set_verdict(1, "not_right", "too long", 12.5));
  EXPECT_EQ(row(1).verdict, "not_right");
  EXPECT_EQ(row(1).verdict_note, "too long");
  EXPECT_EQ(row(1).verdict_time, 12.5);
  ASSERT_TRUE(*db().set_verdict(1, std::nullopt, std::nullopt, std::nullopt));
  EXPECT_FALSE(row(1).verdict || row(1).verdict_note || row(1).verdict_time);

  ASSERT_TRUE(*db().set_kind(2, "clips"));
  EXPECT_EQ(row(2).kind, "clips");
  ASSERT_TRUE(*db().set_kind(2, std::nullopt));
  EXPECT_FALSE(row(2).kind);

  ASSERT_TRUE(*db().set_clip(3, 4, 0.25, 9.0));
  EXPECT_EQ(row(3).clip_index, 4);
  EXPECT_EQ(row(3).clip_range, std::pair(0.25, 9.0));
  ASSERT_TRUE(*db().set_part_of(3, 2));
  EXPECT_EQ(row(3).part_of, 2);

  auto before = row(3).updated_at;
  ASSERT_TRUE(*db().set_opened(3));
  EXPECT_TRUE(row(3).opened_at);
  EXPECT_EQ(row(3).updated_at, before);
}

TEST_F(DbFields, OptionsAndProjectColumns) {
  EXPECT_EQ(db().without_options()->size(), 3u);
  for (std::int64_t id : {1, 2, 3}) ASSERT_TRUE(*db().set_options(id, "{\"sounds\":true}"));
  EXPECT_TRUE(db().without_options()->empty());
  EXPECT_EQ(*db().options(2), "{\"sounds\":true}");
  EXPECT_FALSE(*db().options(99));

  EXPECT_FALSE(*db().project_json(1, ProjectColumn::Adds));
  EXPECT_FALSE(*db().project_json(99, ProjectColumn::Adds));
  ASSERT_TRUE(*db().set_project_json(1, ProjectColumn::History, "[1]"));
  EXPECT_EQ(*db().project_json(1, ProjectColumn::History), "[1]");
  EXPECT_FALSE(*db().project_json(1, ProjectColumn::Voiceover));

  EXPECT_EQ(vx_app::db::project_column("voiceover"), ProjectColumn::Voiceover);
  EXPECT_FALSE(vx_app::db::project_column("title"));
  EXPECT_FALSE(vx_app::db::project_column("adds; DROP TABLE jobs"));
}

TEST_F(DbFields, MediaOfAJoinedProjectAndRelocation) {
  vx_core::json::Value summary(vx_core::json::Object{{"duration_s", vx_core::json::Value(3.5)}});
  ASSERT_TRUE(raw_exec(file(),
                       "UPDATE jobs SET state='failed', error='x', failed_stage='combining' "
                       "WHERE id=1"));
  ASSERT_TRUE(*db().set_media(1, "/joined.mov", 77, "b3j", summary));
  auto r = row(1);
  EXPECT_EQ(r.path, "/joined.mov");
  EXPECT_EQ(col("canon", 1), "/joined.mov");
  EXPECT_EQ(r.state, "ready_for_review");
  EXPECT_EQ(r.summary, summary);
  EXPECT_FALSE(r.error || r.failed_stage);

  EXPECT_EQ(*db().relocate("/nowhere", "/b", "/nowhere2", "/b2"), 0);
  EXPECT_EQ(col("canon", 2), "/b2");
  EXPECT_EQ(*db().relocate("/c", "/c", "/moved/c", "/moved/c"), 1);
  EXPECT_EQ(row(3).path, "/moved/c");
  // The second update hits the unique canonical path: the path change stays.
  auto clash = db().relocate("/moved/c", "/moved/c", "/again", "/joined.mov");
  EXPECT_FALSE(clash);
  EXPECT_EQ(row(3).path, "/again");
}

TEST_F(DbFields, SettingsAreAKeyValueTable) {
  EXPECT_FALSE(*db().setting("settings"));
  ASSERT_TRUE(db().set_setting("settings", "{\"a\":1}"));
  ASSERT_TRUE(db().set_setting("settings", "{\"a\":2}"));
  EXPECT_EQ(*db().setting("settings"), "{\"a\":2}");
  EXPECT_EQ(raw(file(), "SELECT count(*) FROM settings"), "1");
}

TEST(DbRecovery, InterruptedWorkIsPutBackInOrder) {
  TempDir dir;
  auto file = dir / "vantrel.sqlite";
  auto db = Db::open(file);
  ASSERT_TRUE(db);
  const char* states[] = {"transcribing", "planning", "rendering", "rendering",
                          "queued",       "done",     "failed",    "cancelled"};
  for (int i = 0; i < 8; ++i) {
    std::string p = "/v" + std::to_string(i);
    ASSERT_TRUE(db->insert(p, p, p, 1));
    ASSERT_TRUE(raw_exec(file, "UPDATE jobs SET state='" + std::string(states[i]) +
                                   "' WHERE id=" + std::to_string(i + 1)));
  }
  ASSERT_TRUE(raw_exec(file,
                       "UPDATE jobs SET panics=2 WHERE id=2; UPDATE jobs SET "
                       "export_dest='/out' WHERE id=3; UPDATE jobs SET error='kept', "
                       "progress=0.4 WHERE id=1"));
  vx_core::log::Capture logs;
  auto rec = db->recover_with_exports();
  ASSERT_TRUE(rec) << rec.error().message;
  EXPECT_EQ(rec->resumed, 3);  // one requeued, two exports returned
  ASSERT_EQ(rec->exports.size(), 1u);
  EXPECT_EQ(rec->exports[0], (vx_app::db::InterruptedExport{"/out", "/v2"}));

  auto r1 = **db->get(1);
  EXPECT_EQ(r1.state, "queued");
  EXPECT_EQ(r1.error, "kept");
  EXPECT_EQ(r1.progress, 0.4);
  auto r2 = **db->get(2);
  EXPECT_EQ(r2.state, "failed");
  EXPECT_EQ(r2.failed_stage, "planning");
  EXPECT_EQ(r2.error, std::string(vx_app::db::kInternalErrorMessage));
  EXPECT_EQ((*db->get(3))->state, "ready_for_review");
  EXPECT_EQ(raw(file, "SELECT export_dest FROM jobs WHERE id=3"), "/out");
  EXPECT_EQ((*db->get(4))->state, "ready_for_review");
  for (int i = 5; i <= 8; ++i) EXPECT_EQ((*db->get(i))->state, states[i - 1]);

  int warnings = 0;
  for (const auto& rec_log : logs.records()) {
    if (rec_log.target == "vx_app::db") {
      ++warnings;
      EXPECT_EQ(rec_log.message,
                "jobs that stopped on an internal error 2 times in a row: failed, not resumed");
      ASSERT_NE(rec_log.field("held"), nullptr);
      EXPECT_EQ(*rec_log.field("held"), "1");
    }
  }
  EXPECT_EQ(warnings, 1);

  auto second = db->recover_with_exports();
  ASSERT_TRUE(second);
  EXPECT_EQ(second->resumed, 0);
  EXPECT_TRUE(second->exports.empty());
}

TEST(DbRecovery, AJobThatKeepsKillingTheProcessIsGivenUp) {
  TempDir dir;
  auto file = dir / "vantrel.sqlite";
  auto db = Db::open(file);
  ASSERT_TRUE(db);
  ASSERT_TRUE(db->insert("/crash.mov", "/crash.mov", "crash.mov", 1));
  // Each launch claims the job and the process dies mid-run; the next launch
  // recovers. The third interrupted run is the last.
  for (int launch = 1; launch <= 3; ++launch) {
    auto claimed = db->claim_next();
    ASSERT_TRUE(claimed && *claimed) << "launch " << launch;
    ASSERT_TRUE(db->set_stage(1, "acoustic", 0.3));
    auto rec = db->recover_with_exports();
    ASSERT_TRUE(rec);
    EXPECT_EQ(rec->resumed, launch < 3 ? 1 : 0) << "launch " << launch;
  }
  auto row = **db->get(1);
  EXPECT_EQ(row.state, "failed");
  EXPECT_EQ(row.failed_stage, "acoustic");
  // A finished run resets the count for the next time.
  ASSERT_TRUE(*db->requeue(1));
  ASSERT_TRUE(db->claim_next());
  ASSERT_TRUE(db->finish(1, "b3", vx_core::json::Value()));
  EXPECT_FALSE(raw(file, "SELECT panics FROM jobs WHERE id=1"));
}

TEST(DbRecovery, EvictFailsOnlyJobsThatCannotRebuildThemselves) {
  TempDir dir;
  auto file = dir / "vantrel.sqlite";
  auto db = Db::open(file);
  ASSERT_TRUE(db);
  ASSERT_TRUE(db->insert("/long", "/long", "long", 1));
  auto clip = db->insert_clip("/long", "clip", 1, 1, 0, 0.0, 2.0);
  ASSERT_TRUE(clip);
  ASSERT_TRUE(db->finish(1, "b3", vx_core::json::Value()));
  ASSERT_TRUE(db->finish(*clip, "b3c", vx_core::json::Value()));
  ASSERT_TRUE(raw_exec(file, "UPDATE jobs SET state='done' WHERE id IN (1, 2)"));
  EXPECT_FALSE(*db->evict(1, "gone"));
  EXPECT_EQ((*db->get(1))->state, "done");
  ASSERT_TRUE(*db->evict(*clip, "gone"));
  auto r = **db->get(*clip);
  EXPECT_EQ(r.state, "failed");
  EXPECT_EQ(r.failed_stage, "probing");
  EXPECT_EQ(r.error, "gone");
  EXPECT_EQ(r.progress, 0.0);
}

}  // namespace db_fields_test
