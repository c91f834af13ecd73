#include <gtest/gtest.h>

#include <algorithm>
#include <fstream>
#include <set>

#include "core_support.hpp"
#include "vx_core/log.hpp"

namespace worker_test {

using namespace vx_app;
using namespace vx_app::testing;

class Workers : public CoreTest {
 protected:
  void start(unsigned workers = 2) {
    stages_ = std::make_shared<StandInStages>(dir_ / "cache");
    CoreConfig config = config_in(dir_ / "data" / "vantrel.sqlite", dir_ / "cache");
    config.workers = workers;
    config.stages = stages_;
    config.exporter = std::make_shared<StandInExporter>();
    auto core = AppCore::create(std::move(config), emitter_);
    ASSERT_TRUE(core) << core.error().text();
    core_ = *core;
  }

  TempDir dir_;
  std::shared_ptr<RecordingEmitter> emitter_ = std::make_shared<RecordingEmitter>();
  std::shared_ptr<StandInStages> stages_;
};

TEST_F(Workers, JobsRunThroughTheirStagesWithEvents) {
  start(2);
  ASSERT_TRUE(core_->db().set_setting(
      "settings",
      R"({"pacing":{"preset":"punchy","custom_ms":40},"local_only":false,"pacing_v":2})"));
  std::vector<std::int64_t> ids;
  for (const char* p : {"/a.mov", "/b.mov", "/c.mov"}) ids.push_back(add(p));
  core_->start_workers();
  core_->wake_workers();
  // Each job ends with its row sent once more, finished.
  for (auto id : ids) {
    ASSERT_TRUE(emitter_->wait([&](const auto& events) {
      return std::any_of(events.begin(), events.end(), [&](const Event& e) {
        return e.name == "job://state" && job_of(e) == id && state_of(e) == "ready_for_review";
      });
    })) << id;
  }

  for (auto id : ids) {
    auto r = row(id);
    EXPECT_EQ(r.state, "ready_for_review");
    EXPECT_EQ(r.progress, 1.0);
    ASSERT_TRUE(r.summary);
    EXPECT_EQ(*r.summary->find("flagged_seams"), Value(1));
    EXPECT_EQ(r.summary->find("warnings")->as_array().size(), 3u);
    EXPECT_TRUE(r.blake3 && r.blake3->starts_with("b3-"));
    EXPECT_EQ(r.title_source, "auto");
    // The folder is marked used right after the row is finished.
    EXPECT_TRUE(eventually([&] {
      return std::filesystem::exists(dir_ / "cache" / "jobs" / *r.blake3 / "last_used");
    }));
  }
  EXPECT_EQ(stages_->last_pause_ms, 40u);

  // The interface saw every stage of the first job, in order.
  std::vector<std::string> seen;
  for (const auto& e : emitter_->named("job://state")) {
    if (job_of(e) == ids[0] && (seen.empty() || seen.back() != state_of(e))) {
      seen.push_back(state_of(e));
    }
  }
  std::vector<std::string> want = {"probing",      "extracting", "acoustic",
                                   "transcribing", "merging",    "retake",
                                   "planning",     "verifying",  "ready_for_review"};
  EXPECT_EQ(seen, want);
  EXPECT_FALSE(emitter_->named("job://progress").empty());

  std::set<std::string> names;
  for (const auto& n : stages_->thread_names) names.insert(n);
  for (const auto& n : names) EXPECT_TRUE(n == "vantrel-worker-0" || n == "vantrel-worker-1") << n;
  for (const auto& n : stages_->os_thread_names) {
    EXPECT_TRUE(n == "worker-0" || n == "worker-1") << n;
  }
}

TEST_F(Workers, FourWorkersRunEachJobExactlyOnce) {
  start(4);
  std::vector<std::string> paths;
  for (int i = 0; i < 40; ++i) paths.push_back("/v" + std::to_string(i) + ".mov");
  for (const auto& p : paths) add(p);
  core_->start_workers();
  for (std::int64_t id = 1; id <= 40; ++id) ASSERT_TRUE(eventually([&] { return settled(id); }));
  std::vector<std::string> analysed;
  {
    std::lock_guard lock(stages_->thread_names_mutex);
    analysed = stages_->analysed;
  }
  std::sort(analysed.begin(), analysed.end());
  std::sort(paths.begin(), paths.end());
  EXPECT_EQ(analysed, paths);
}

TEST_F(Workers, FailuresAndInternalErrorsFailOnlyTheirJob) {
  start(1);
  vx_core::log::Capture logs;
  auto failing = add("/fail-transcribing.mov");
  auto broken = add("/panic-merging.mov");
  auto plan_fails = add("/fail-planning.mov");
  auto fine = add("/fine.mov");
  core_->start_workers();
  for (auto id : {failing, broken, plan_fails, fine}) {
    ASSERT_TRUE(eventually([&] { return settled(id); })) << id;
  }

  auto f = row(failing);
  EXPECT_EQ(f.state, "failed");
  EXPECT_EQ(f.failed_stage, "transcribing");
  EXPECT_EQ(f.error, "[transcribing] /fail-transcribing.mov: it failed");
  EXPECT_FALSE(
      vx_app::testing::raw(dir_ / "data" / "vantrel.sqlite", "SELECT panics FROM jobs WHERE id=1"));

  auto b = row(broken);
  EXPECT_EQ(b.state, "failed");
  EXPECT_EQ(b.failed_stage, "merging");
  EXPECT_EQ(b.error, std::string(db::kInternalErrorMessage));
  EXPECT_EQ(
      vx_app::testing::raw(dir_ / "data" / "vantrel.sqlite", "SELECT panics FROM jobs WHERE id=2"),
      "1");

  // The plan ran beside the title; its error is taken up once planning is reported.
  EXPECT_EQ(row(plan_fails).failed_stage, "planning");
  EXPECT_EQ(row(fine).state, "ready_for_review");

  std::vector<std::string> messages;
  for (const auto& e : emitter_->named("job://log")) {
    messages.push_back(e.payload.find("message")->as_string());
  }
  EXPECT_EQ(messages, (std::vector<std::string>{"[transcribing] /fail-transcribing.mov: it failed",
                                                std::string(db::kInternalErrorMessage),
                                                "[planning] /fail-planning.mov: no keeps"}));
  bool logged = false;
  for (const auto& r : logs.records()) {
    logged |= r.message == "the job stopped on an internal error: stand-in stage broke in merging";
  }
  EXPECT_TRUE(logged);
}

TEST_F(Workers, ACancelledJobStaysCancelled) {
  start(1);
  auto id = add("/block.mov");
  core_->start_workers();
  ASSERT_TRUE(eventually([&] { return stages_->started_blocking.load(); }));
  ASSERT_TRUE(core_->cancel_job(id));
  ASSERT_TRUE(eventually([&] {
    auto events = emitter_->named("job://state");
    return !events.empty() && state_of(events.back()) == "cancelled" &&
           emitter_->named("job://state").size() > 4;
  }));
  // The worker is free again and the row was not finished behind the cancel.
  auto next = add("/after.mov");
  core_->wake_workers();
  ASSERT_TRUE(eventually([&] { return settled(next); }));
  EXPECT_EQ(row(id).state, "cancelled");
  EXPECT_FALSE(row(id).blake3);
  auto again = core_->cancel_job(id);
  ASSERT_FALSE(again);
  EXPECT_EQ(again.error().text(), "only queued or running jobs can be canceled");
}

TEST_F(Workers, AClipsProjectStopsAfterTranscription) {
  start(1);
  auto id = add("/long.mov");
  ASSERT_TRUE(*core_->db().set_kind(id, "clips"));
  core_->start_workers();
  ASSERT_TRUE(eventually([&] { return settled(id); }));
  EXPECT_EQ(row(id).state, "ready_for_review");
  EXPECT_EQ(*row(id).summary->find("flagged_seams"), Value(0));
  EXPECT_EQ(stages_->plans, 0);
  EXPECT_EQ(stages_->prefetches, 1);  // the early transcription ran
  // The event follows the stored result, so it may still be on its way.
  ASSERT_TRUE(emitter_->wait([](const auto& events) {
    return std::any_of(events.begin(), events.end(),
                       [](const Event& e) { return e.name == "clips://state"; });
  }));
  auto clips = emitter_->named("clips://state");
  ASSERT_EQ(clips.size(), 1u);
  EXPECT_EQ(*clips[0].payload.find("project_id"), Value(id));
}

TEST_F(Workers, ClipJobsTakeTheClipPath) {
  start(1);
  auto long_id = add("/long.mov");
  ASSERT_TRUE(core_->db().finish(long_id, "b3", Value()));
  auto ok = core_->db().insert_clip("/long.mov", "clip 1", 1, long_id, 1, 0, 2);
  auto bad = core_->db().insert_clip("/long.mov", "clip fail", 1, long_id, 2, 2, 4);
  ASSERT_TRUE(ok && bad);
  // Clips start as 'probing'; recovery hands them to the workers like any job.
  ASSERT_TRUE(core_->db().recover_with_exports());
  core_->start_workers();
  ASSERT_TRUE(eventually([&] { return row(*bad).state == "failed"; }));
  EXPECT_EQ(row(*bad).failed_stage, "retake");
  EXPECT_EQ(row(*bad).error, "Its long video was removed.");
  EXPECT_EQ(stages_->analyses, 0);
  ASSERT_TRUE(emitter_->wait([&](const auto& events) {
    int n = 0;
    for (const auto& e : events) n += e.name == "clips://state";
    return n == 2;
  }));
}

TEST_F(Workers, RetryChecksTheStateBeforeRemovingStageFolders) {
  start(1);
  auto id = add("/x.mov");
  // A job being re-analysed: running, and with the BLAKE3 of its folder.
  ASSERT_TRUE(vx_app::testing::raw_exec(
      dir_ / "data" / "vantrel.sqlite",
      "UPDATE jobs SET state='transcribing', blake3='key' WHERE id=" + std::to_string(id)));
  auto folder = dir_ / "cache" / "jobs" / "key" / "transcribe";
  std::filesystem::create_directories(folder);
  auto refused = core_->retry_job(id, "transcribing");
  ASSERT_FALSE(refused);
  EXPECT_EQ(refused.error().text(), "only failed, canceled or finished jobs can be retried");
  EXPECT_TRUE(std::filesystem::exists(folder));
  EXPECT_EQ(row(id).state, "transcribing");

  auto unknown = core_->retry_job(id, "Transcribing");
  ASSERT_FALSE(unknown);
  EXPECT_EQ(unknown.error().text(),
            "unknown stage \"Transcribing\"; expected one of [\"probing\", \"extracting\", "
            "\"acoustic\", \"transcribing\", \"merging\", \"retake\", \"planning\", "
            "\"verifying\"]");
}

TEST_F(Workers, RetryFromAStageRemovesThatStageAndLaterOnes) {
  start(1);
  auto id = add("/x.mov");
  ASSERT_TRUE(core_->db().finish(id, "key", Value()));
  auto dir = dir_ / "cache" / "jobs" / "key";
  for (const char* f : {"probe", "extract", "acoustic", "transcribe", "retake", "plan"}) {
    std::filesystem::create_directories(dir / f);
  }
  std::ofstream(dir / "transcribe" / "transcript.json") << "{}";
  std::ofstream(dir / "transcribe" / "other.json") << "{}";
  ASSERT_TRUE(core_->retry_job(id, "merging"));
  EXPECT_TRUE(std::filesystem::exists(dir / "acoustic"));
  EXPECT_TRUE(std::filesystem::exists(dir / "transcribe" / "other.json"));
  EXPECT_FALSE(std::filesystem::exists(dir / "transcribe" / "transcript.json"));
  EXPECT_FALSE(std::filesystem::exists(dir / "retake"));
  EXPECT_FALSE(std::filesystem::exists(dir / "plan"));
  EXPECT_EQ(row(id).state, "queued");
}

TEST(WorkerCount, HalfThePhysicalCoresAtLeastOne) {
  for (auto [cores, want] : std::vector<std::pair<unsigned, unsigned>>{
           {0, 1}, {1, 1}, {3, 1}, {4, 2}, {5, 2}, {6, 3}, {8, 4}, {10, 5}, {12, 6}}) {
    EXPECT_EQ(default_workers_for(cores), want) << cores;
  }
  EXPECT_GE(physical_cores(), 1u);
  EXPECT_LE(physical_cores(), std::max(1u, std::thread::hardware_concurrency()));
}

}  // namespace worker_test

namespace worker_test {

// Quitting while a job is analysed is not a crash: however often the user
// quits, the job is picked up again at the next start.
TEST_F(Workers, OrdinaryQuitsDuringAJobNeverFailIt) {
  std::int64_t id = 0;
  for (int launch = 1; launch <= 4; ++launch) {
    start(1);
    if (launch == 1) id = add("/block.mov");
    EXPECT_EQ(row(id).state, "queued") << "launch " << launch;
    core_->start_workers();
    ASSERT_TRUE(eventually([&] { return stages_->started_blocking.load(); })) << launch;
    core_.reset();  // the orderly shutdown of a quit
  }
  EXPECT_FALSE(vx_app::testing::raw(dir_ / "data" / "vantrel.sqlite",
                                    "SELECT panics FROM jobs WHERE id=" + std::to_string(id)));
}

}  // namespace worker_test
