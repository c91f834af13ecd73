#include <gtest/gtest.h>

#include <algorithm>
#include <atomic>
#include <set>
#include <thread>

#include "support.hpp"
#include "vx_app/db.hpp"

namespace db_queue_test {

using vx_app::db::Db;
using vx_app::testing::raw;
using vx_app::testing::raw_exec;
using vx_app::testing::TempDir;
using vx_core::json::Value;

class DbQueue : public ::testing::Test {
 protected:
  void SetUp() override {
    auto opened = Db::open(file());
    ASSERT_TRUE(opened) << opened.error().message;
    db_.emplace(std::move(*opened));
  }
  std::filesystem::path file() const { return dir_ / "vantrel.sqlite"; }
  std::int64_t add(const std::string& path) {
    auto id = db().insert(path, path, path.substr(1), 100);
    EXPECT_TRUE(id && *id);
    return id && *id ? **id : 0;
  }
  Db& db() { return *db_; }
  std::string state(std::int64_t id) { return (*db().get(id))->state; }
  std::optional<std::string> col(const std::string& c, std::int64_t id) {
    return raw(file(), "SELECT " + c + " FROM jobs WHERE id=" + std::to_string(id));
  }

  TempDir dir_;
  std::optional<Db> db_;
};

TEST_F(DbQueue, InsertGivesIdsAndPositionsAndRefusesADuplicate) {
  EXPECT_EQ(add("/a.mov"), 1);
  auto row = **db().get(1);
  EXPECT_EQ(row.position, 1);
  EXPECT_EQ(row.state, "queued");
  EXPECT_EQ(row.created_at, row.updated_at);
  EXPECT_EQ(row.progress, 0.0);

  auto again = db().insert("/other/spelling", "/a.mov", "a.mov", 5);
  ASSERT_TRUE(again);
  EXPECT_FALSE(*again);
  EXPECT_EQ(db().list()->size(), 1u);
  EXPECT_EQ(add("/b.mov"), 2);
  EXPECT_EQ((*db().get(2))->position, 2);
}

TEST_F(DbQueue, DeletedIdsAreNeverGivenAgain) {
  add("/a.mov");
  for (int i = 0; i < 6; ++i) add("/f" + std::to_string(i));
  ASSERT_EQ(*db().delete_job(7), true);
  EXPECT_EQ(add("/next"), 8);
  // Deleting an id that is not there still raises the mark.
  EXPECT_EQ(*db().delete_job(40), false);
  EXPECT_EQ(*db().setting("job_id_used"), "40");
  EXPECT_EQ(add("/after"), 41);
  ASSERT_TRUE(db().delete_job(3));
  EXPECT_EQ(*db().setting("job_id_used"), "40");
}

TEST_F(DbQueue, ClaimTakesTheLowestQueuedPosition) {
  EXPECT_FALSE(*db().claim_next());
  add("/a");
  add("/b");
  add("/c");
  ASSERT_TRUE(raw_exec(file(),
                       "UPDATE jobs SET position=3 WHERE id=1; UPDATE jobs SET "
                       "position=2, error='old' WHERE id=2; UPDATE jobs SET "
                       "state='done' WHERE id=3"));
  auto claimed = db().claim_next();
  ASSERT_TRUE(claimed && *claimed);
  EXPECT_EQ((*claimed)->id, 2);
  EXPECT_EQ((*claimed)->state, "probing");
  EXPECT_FALSE((*claimed)->error);
  EXPECT_EQ(state(2), "probing");
  EXPECT_EQ((**db().claim_next()).id, 1);
  EXPECT_FALSE(*db().claim_next());
  EXPECT_EQ(state(3), "done");
}

TEST_F(DbQueue, RacingWorkersClaimEachJobExactlyOnce) {
  constexpr int kJobs = 400;
  for (int i = 0; i < kJobs; ++i) add("/v" + std::to_string(i));
  // Two stores on the same file (two connections), two workers on each.
  auto second = Db::open(file());
  ASSERT_TRUE(second);
  std::vector<std::vector<std::int64_t>> claimed(4);
  std::atomic<int> errors = 0;
  {
    std::vector<std::jthread> workers;
    for (int w = 0; w < 4; ++w) {
      Db& store = w % 2 == 0 ? db() : *second;
      workers.emplace_back([&, w, &store = store] {
        for (;;) {
          auto row = store.claim_next();
          if (!row) {
            ++errors;
            continue;
          }
          if (!*row) return;
          claimed[w].push_back((*row)->id);
        }
      });
    }
  }
  EXPECT_EQ(errors, 0);
  std::vector<std::int64_t> all;
  for (auto& c : claimed) {
    EXPECT_TRUE(std::is_sorted(c.begin(), c.end()));  // each worker sees queue order
    all.insert(all.end(), c.begin(), c.end());
  }
  std::sort(all.begin(), all.end());
  ASSERT_EQ(all.size(), static_cast<std::size_t>(kJobs));
  EXPECT_EQ(std::set<std::int64_t>(all.begin(), all.end()).size(), all.size());
  EXPECT_EQ(raw(file(), "SELECT count(*) FROM jobs WHERE state='probing'"), std::to_string(kJobs));
}

TEST_F(DbQueue, ACancelledRowIsNeverOverwritten) {
  auto id = add("/a");
  ASSERT_TRUE(*db().cancel(id));
  Value summary(vx_core::json::Object{{"n", Value(1)}});
  ASSERT_TRUE(db().set_stage(id, "extracting", 0.2));
  ASSERT_TRUE(db().finish(id, "b3", summary));
  ASSERT_TRUE(db().fail(id, "extracting", "boom"));
  ASSERT_TRUE(db().fail_panicked(id, "extracting"));
  EXPECT_EQ(*db().clip_ready(id, "b3", summary), false);
  EXPECT_EQ(*db().set_media(id, "/joined.mov", 5, "b3", summary), false);
  auto row = **db().get(id);
  EXPECT_EQ(row.state, "cancelled");
  EXPECT_FALSE(row.error);
  EXPECT_FALSE(row.blake3);
  EXPECT_EQ(row.path, "/a");
  EXPECT_FALSE(col("panics", id));
  ASSERT_TRUE(db().set_progress(id, 0.5));
  EXPECT_EQ((*db().get(id))->progress, 0.5);
}

TEST_F(DbQueue, StageStatesOutsideTheListAreRefused) {
  auto id = add("/a");
  ASSERT_TRUE(db().claim_next());
  for (const char* bad : {"nonsense", "done", "ready_for_review", "", "queued"}) {
    EXPECT_FALSE(db().set_stage(id, bad, 1.0)) << bad;
  }
  EXPECT_EQ(state(id), "probing");
  ASSERT_TRUE(db().set_stage(id, "acoustic", 0.3));
  EXPECT_EQ(state(id), "acoustic");
  EXPECT_EQ((*db().get(id))->progress, 0.3);
}

TEST_F(DbQueue, PanicsCountAndAreClearedByAnOrdinaryEnd) {
  auto id = add("/a");
  ASSERT_TRUE(db().fail_panicked(id, "merging"));
  ASSERT_TRUE(db().fail_panicked(id, "merging"));
  auto row = **db().get(id);
  EXPECT_EQ(row.state, "failed");
  EXPECT_EQ(row.failed_stage, "merging");
  EXPECT_EQ(row.error, std::string(vx_app::db::kInternalErrorMessage));
  EXPECT_EQ(col("panics", id), "2");
  ASSERT_TRUE(*db().requeue(id));
  EXPECT_EQ(col("panics", id), "2");  // a retry leaves the count
  ASSERT_TRUE(db().fail(id, "probing", "no audio"));
  EXPECT_FALSE(col("panics", id));
  EXPECT_EQ((*db().get(id))->error, "no audio");
}

TEST_F(DbQueue, ReanalysingADoneJobEndsDoneAgain) {
  auto done = add("/a");
  auto ready = add("/b");
  Value summary(vx_core::json::Object{});
  ASSERT_TRUE(db().finish(done, "b3a", summary));
  ASSERT_TRUE(db().finish(ready, "b3b", summary));
  ASSERT_TRUE(db().start_render(done, "/out"));
  ASSERT_TRUE(db().finish_render(done, true, Value(vx_core::json::Object{})));
  EXPECT_EQ(state(done), "done");

  EXPECT_FALSE(*db().cancel(ready));  // a finished job cannot be cancelled
  ASSERT_TRUE(*db().requeue_reanalyse(done));
  ASSERT_TRUE(*db().requeue_reanalyse(ready));
  EXPECT_EQ(col("keep_done", done), "1");
  ASSERT_TRUE(db().finish(done, "b3a", summary));
  ASSERT_TRUE(db().finish(ready, "b3b", summary));
  EXPECT_EQ(state(done), "done");
  EXPECT_EQ(state(ready), "ready_for_review");
  EXPECT_FALSE(col("keep_done", done));
  EXPECT_FALSE(*db().requeue_reanalyse(add("/c")));
}

TEST_F(DbQueue, ExportsMoveOnlyFromTheirStates) {
  auto id = add("/a");
  EXPECT_FALSE(*db().start_render(id, "/out"));
  ASSERT_TRUE(db().finish(id, "b3", Value(vx_core::json::Object{})));
  ASSERT_TRUE(*db().start_render(id, "/out"));
  EXPECT_EQ(col("export_dest", id), "/out");
  EXPECT_EQ((*db().get(id))->progress, 0.0);
  Value results(vx_core::json::Object{{"dest", Value("/out")}});
  ASSERT_TRUE(db().finish_render(id, false, results));
  auto row = **db().get(id);
  EXPECT_EQ(row.state, "ready_for_review");
  EXPECT_EQ(row.exports, results);
  EXPECT_EQ(row.progress, 1.0);
  // No longer rendering: a late end changes nothing.
  ASSERT_TRUE(db().finish_render(id, true, Value()));
  EXPECT_EQ(state(id), "ready_for_review");
  EXPECT_EQ(col("export_dest", id), "/out");
}

TEST_F(DbQueue, ReorderRenumbersInTheNewOrder) {
  for (const char* p : {"/1", "/2", "/3", "/4"}) add(p);
  ASSERT_TRUE(db().reorder(3, 1));
  auto ids = [&] {
    std::vector<std::pair<std::int64_t, std::int64_t>> out;
    auto rows = db().list();
    for (auto& r : *rows) out.emplace_back(r.id, r.position);
    return out;
  };
  using P = std::vector<std::pair<std::int64_t, std::int64_t>>;
  EXPECT_EQ(ids(), (P{{3, 0}, {1, 1}, {2, 2}, {4, 3}}));
  ASSERT_TRUE(db().reorder(3, std::nullopt));
  EXPECT_EQ(ids(), (P{{1, 0}, {2, 1}, {4, 2}, {3, 3}}));
  ASSERT_TRUE(db().reorder(1, 99));
  EXPECT_EQ(ids(), (P{{2, 0}, {4, 1}, {3, 2}, {1, 3}}));
}

TEST_F(DbQueue, SnapshotDeleteRestoreBringsTheRowBack) {
  auto id = add("/a");
  ASSERT_TRUE(db().set_user_title(id, "Mine"));
  ASSERT_TRUE(db().set_stage(id, "retake", 0.9));
  auto before = **db().get(id);
  auto snap = **db().snapshot(id);
  ASSERT_TRUE(*db().delete_job(id));
  EXPECT_FALSE(*db().get(id));
  ASSERT_TRUE(*db().restore(snap));
  auto after = **db().get(id);
  EXPECT_EQ(vx_app::db::to_value(after), vx_app::db::to_value(before));
  EXPECT_EQ(**db().snapshot(id), snap);

  // Taken again: the id is back, so a second restore does nothing.
  EXPECT_FALSE(*db().restore(snap));
  ASSERT_TRUE(*db().delete_job(id));
  add("/a");  // the canonical path is taken by a new row
  EXPECT_FALSE(*db().restore(snap));

  // Column names come only from the table's own list.
  auto forged = snap;
  forged[1].column = "path) VALUES (1); DROP TABLE jobs; --";
  EXPECT_FALSE(db().restore(forged));
  EXPECT_TRUE(db().list());
}

}  // namespace db_queue_test
