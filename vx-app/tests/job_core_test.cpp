// The application core around the job run: what a worker does before and
// after the stages (disk check, recogniser warm-up, start options, projects
// going on), the settings' allowance, a video's options and the stale report.

#include <gtest/gtest.h>

#include <algorithm>
#include <fstream>

#include "core_support.hpp"
#include "vx_app/settings/settings.hpp"
#include "vx_app/settings/settings_store.hpp"
#include "vx_core/json.hpp"
#include "vx_core/log.hpp"
#include "vx_jobs/cache.hpp"
#include "vx_jobs/costs.hpp"
#include "vx_looks/explainer_style.hpp"
#include "vx_jobs/motion.hpp"

namespace job_core_test {

using namespace vx_app;
using namespace vx_app::testing;
namespace fs = std::filesystem;

class JobCore : public CoreTest {
 protected:
  void start(const std::function<void(CoreConfig&)>& tweak = {}) {
    stages_ = std::make_shared<StandInStages>(base() / "cache");
    CoreConfig config = config_in(db_path(), base() / "cache");
    config.workers = 1;
    config.stages = stages_;
    config.exporter = std::make_shared<StandInExporter>();
    if (tweak) tweak(config);
    auto core = AppCore::create(std::move(config), emitter_);
    ASSERT_TRUE(core) << core.error().text();
    core_ = *core;
  }
  // Each core of a test may get a folder of its own.
  fs::path base() const { return sub_.empty() ? dir_ / "" : dir_ / sub_; }
  fs::path db_path() const { return base() / "data" / "vantrel.sqlite"; }
  // The job folder the stand-in analysis gives a path.
  fs::path job_dir(const std::string& path) {
    return base() / "cache" / "jobs" / ("b3-" + std::to_string(std::hash<std::string>{}(path)));
  }
  // Waits until the job's last row has been sent, which follows every end step.
  void wait_sent(std::int64_t id, std::string_view state) {
    ASSERT_TRUE(emitter_->wait([&](const auto& events) {
      return std::any_of(events.begin(), events.end(), [&](const Event& e) {
        return e.name == "job://state" && job_of(e) == id && state_of(e) == state;
      });
    })) << id
        << " " << state;
  }

  TempDir dir_;
  std::string sub_;
  std::shared_ptr<RecordingEmitter> emitter_ = std::make_shared<RecordingEmitter>();
  std::shared_ptr<StandInStages> stages_;
};

TEST_F(JobCore, ALowDiskStopsTheJobBeforeItsStages) {
  start([](CoreConfig& c) { c.min_free_bytes = std::numeric_limits<std::uint64_t>::max(); });
  auto project = add("/project");
  ASSERT_TRUE(core_->db().finish(project, "p", Value()));
  auto part = add("/part.mov");
  ASSERT_TRUE(core_->db().set_part_of(part, project));
  auto next = add("/next.mov");
  core_->start_workers();
  ASSERT_TRUE(eventually([&] { return settled(part) && settled(next); }));
  wait_sent(next, "failed");

  auto r = row(part);
  EXPECT_EQ(r.state, "failed");
  EXPECT_EQ(r.failed_stage, "probing");
  ASSERT_TRUE(r.error);
  EXPECT_TRUE(r.error->starts_with("Low disk space: only ")) << *r.error;
  EXPECT_NE(
      r.error->find(" GB free on this computer, so this video's processing didn't start. Morvane "
                    "needs at least 18446744073 GB free for its working files."),
      std::string::npos)
      << *r.error;
  EXPECT_EQ(stages_->analyses, 0);
  auto disk = emitter_->named("app://disk");
  ASSERT_EQ(disk.size(), 2u);
  EXPECT_EQ(disk[0].payload.find("message")->as_string(), *r.error);
  EXPECT_EQ(*disk[0].payload.find("low"), Value(true));
  // A job that never started does not move its project on.
  EXPECT_TRUE(stages_->copy(stages_->continued).empty());
}

TEST_F(JobCore, AProjectGoesOnAfterEveryOutcomeOfItsPart) {
  start();
  auto project = add("/project");
  ASSERT_TRUE(core_->db().finish(project, "p", Value()));
  std::vector<std::int64_t> parts;
  for (const char* p : {"/ok.mov", "/fail-transcribing.mov", "/panic-merging.mov", "/block.mov"}) {
    parts.push_back(add(p));
    ASSERT_TRUE(core_->db().set_part_of(parts.back(), project));
  }
  core_->start_workers();
  ASSERT_TRUE(eventually([&] { return stages_->started_blocking.load(); }));
  ASSERT_TRUE(core_->cancel_job(parts.back()));
  for (auto id : parts) ASSERT_TRUE(eventually([&] { return settled(id); })) << id;
  ASSERT_TRUE(eventually([&] { return stages_->copy(stages_->continued).size() == 4; }));
  EXPECT_EQ(stages_->copy(stages_->continued), std::vector<std::int64_t>(4, project));
  EXPECT_EQ(row(parts[0]).state, "ready_for_review");
  EXPECT_EQ(row(parts[1]).state, "failed");
  EXPECT_EQ(row(parts[2]).state, "failed");
  EXPECT_EQ(row(parts[3]).state, "cancelled");
}

TEST_F(JobCore, TheRecogniserIsWarmedOnlyForAFirstAnalysis) {
  struct Case {
    std::optional<bool> fixture_warm_ups;
    int want;
  } cases[] = {{std::nullopt, 1}, {true, 1}, {false, 0}};
  for (const auto& c : cases) {
    sub_ = "run" + std::to_string(&c - cases);
    start([&](CoreConfig& config) { config.fixture_warm_ups = c.fixture_warm_ups; });
    auto first = add("/first.mov");
    auto clips = add("/long.mov");
    ASSERT_TRUE(core_->db().set_kind(clips, "clips"));
    auto again = add("/again.mov");
    ASSERT_TRUE(core_->db().finish(again, "known", Value()));
    ASSERT_TRUE(core_->db().requeue_reanalyse(again));
    core_->start_workers();
    for (auto id : {first, clips, again}) ASSERT_TRUE(eventually([&] { return settled(id); }));
    EXPECT_EQ(stages_->warm_ups, c.want);
    core_.reset();
  }
}

TEST_F(JobCore, FaceDetectionStartsUnlessTheVideosMotionIsOff) {
  start();
  core_->face_tracking = true;
  vx_jobs::motion::Edits off;
  off.enabled = false;
  auto review = vx_jobs::cache::JobDir::at(job_dir("/still-off.mov")).user_stage("review");
  ASSERT_TRUE(vx_jobs::motion::save_edits(review, off));
  auto on = add("/on.mov");
  auto switched_off = add("/still-off.mov");
  core_->start_workers();
  for (auto id : {on, switched_off}) ASSERT_TRUE(eventually([&] { return settled(id); }));
  EXPECT_EQ(stages_->faces, 1);
}

TEST_F(JobCore, ReviewExtrasAreMadeOnlyWhenNothingElseWaits) {
  start();
  auto a = add("/a.mov");
  auto b = add("/b.mov");
  core_->start_workers();
  for (auto id : {a, b}) ASSERT_TRUE(eventually([&] { return settled(id); }));
  // While the first was planned the second waited in the queue.
  EXPECT_EQ(stages_->copy(stages_->prepared), std::vector<std::int64_t>{b});
}

TEST_F(JobCore, AFinishedVideoStartsWithItsOptions) {
  start([](CoreConfig& c) {
    c.motion_auto = true;
    c.is_look = [](std::string_view id) { return id == "neon_hud"; };
  });
  struct Case {
    const char* path;
    std::string start_style;
    std::string existing_style;  // the style already chosen, empty: none
    bool part;
    bool started;
  } cases[] = {
      {"/look.mov", "neon_hud", "", false, true},
      {"/none.mov", "none", "", false, false},
      {"/has-reel.mov", "neon_hud", "reel", false, false},
      {"/has-look.mov", "corner", "neon_hud", false, false},
      {"/in-project.mov", "neon_hud", "", true, false},
      {"/broken.mov", "broken", "", false, false},
  };
  auto project = add("/project");
  ASSERT_TRUE(core_->db().finish(project, "p", Value()));
  std::vector<std::int64_t> ids;
  for (const auto& c : cases) {
    auto id = add(c.path);
    ids.push_back(id);
    settings::VideoOptions o;
    o.start_style = c.start_style;
    o.start_keyframes = false;
    o.sounds = true;
    ASSERT_TRUE(core_->save_video_options(id, o));
    if (c.part) {
      ASSERT_TRUE(core_->db().set_part_of(id, project));
    }
    if (!c.existing_style.empty()) {
      vx_jobs::explainer::StyleChoice chosen;
      chosen.style = c.existing_style;
      ASSERT_TRUE(
          vx_jobs::explainer::save_style(vx_jobs::cache::JobDir::at(job_dir(c.path)), chosen));
    }
  }
  // Starting the look switches the sounds off, as a look with its own may.
  stages_->on_style = [&](std::int64_t id) {
    auto o = *core_->video_options(id);
    o.sounds = false;
    ASSERT_TRUE(core_->save_video_options(id, o));
  };
  core_->start_workers();
  for (auto id : ids) {
    ASSERT_TRUE(eventually([&] { return settled(id); })) << id;
    wait_sent(id, "ready_for_review");
  }

  auto started = stages_->copy(stages_->styles);
  ASSERT_EQ(started.size(), 1u);
  EXPECT_EQ(started[0], std::pair(ids[0], std::string("neon_hud")));
  for (std::size_t i = 0; i < ids.size(); ++i) {
    const auto& c = cases[i];
    auto o = *core_->video_options(ids[i]);
    EXPECT_TRUE(o.sounds) << c.path;
    EXPECT_EQ(o.sounds_by_hand, c.started) << c.path;
    // Every analysed video's keyframe switch was seeded from its options.
    auto review = vx_jobs::cache::JobDir::at(job_dir(c.path)).user_stage("review");
    EXPECT_EQ(vx_jobs::motion::load_edits(review).enabled, std::optional<bool>(false)) << c.path;
  }
}

TEST_F(JobCore, TheMonthlyAllowanceFollowsTheSettings) {
  fs::create_directories(db_path().parent_path());
  {
    auto db = db::Db::open(db_path());
    ASSERT_TRUE(db);
    settings::Settings s;
    s.monthly_allowance_tokens = 5000;
    ASSERT_TRUE(settings::save(*db, s));
  }
  start();
  const auto today = vx_jobs::costs::Local::of(0, 0);
  auto allowance = core_->ledger().allowance(today);
  ASSERT_TRUE(allowance);
  EXPECT_EQ(allowance->allowance, 5000u);
  EXPECT_EQ(core_->ledger().path(), db_path().parent_path() / "costs.jsonl");

  // With the relay attached its server meters use, not the local allowance.
  core_->use_worker(nullptr);
  ASSERT_TRUE(core_->settings_get());
  EXPECT_FALSE(core_->ledger().allowance(today));
}

TEST_F(JobCore, AVideosOptionsAreCorrectedFromItsStateAndWrittenBack) {
  start();
  struct Case {
    const char* path;
    std::string state;  // "" leaves the job queued
    bool exported;
    const char* strength;
  } cases[] = {
      {"/queued.mov", "", false, "normal"},
      {"/done.mov", "done", false, "subtle"},
      {"/exported.mov", "ready_for_review", true, "subtle"},
      {"/review.mov", "ready_for_review", false, "normal"},
  };
  for (const auto& c : cases) {
    auto id = add(c.path);
    if (!c.state.empty()) {
      ASSERT_TRUE(raw_exec(
          db_path(), "UPDATE jobs SET state='" + c.state + "' WHERE id=" + std::to_string(id)));
    }
    if (c.exported) {
      ASSERT_TRUE(raw_exec(db_path(), R"(UPDATE jobs SET exports='[{"kind":"social"}]' WHERE id=)" +
                                          std::to_string(id)));
    }
    ASSERT_TRUE(core_->db().set_options(id, "{}"));
    auto o = core_->video_options(id);
    ASSERT_TRUE(o) << o.error().text();
    auto stored = *core_->db().options(id);
    ASSERT_TRUE(stored);
    EXPECT_NE(stored->find(std::string("\"motion_strength\":\"") + c.strength + "\""),
              std::string::npos)
        << c.path << ": " << *stored;
    EXPECT_EQ(o->motion_amount_pct, 130u) << c.path;
    EXPECT_EQ(o->motion_amount_v, 1u);
  }

  // Options that do not read stand aside for the defaults and stay as stored.
  auto odd = add("/odd.mov");
  ASSERT_TRUE(core_->db().set_options(odd, R"({"aspect":"2:1"})"));
  auto o = core_->video_options(odd);
  ASSERT_TRUE(o);
  EXPECT_EQ(o->aspect, settings::Aspect::Portrait9x16);
  EXPECT_EQ(*core_->db().options(odd), std::optional<std::string>(R"({"aspect":"2:1"})"));
}

TEST_F(JobCore, NewVideoDefaultsAreSetAndDroppedWithTheirEvent) {
  start();
  settings::VideoOptions given;
  given.start_style = "wobble";
  auto refused = core_->set_new_video_defaults(given);
  ASSERT_FALSE(refused);
  EXPECT_EQ(refused.error().text(), "unknown style wobble");
  EXPECT_TRUE(emitter_->named("settings://defaults").empty());

  given.start_style = "reel";
  given.sounds_by_hand = true;
  given.caption_box_color = " #a1b2c3 ";
  auto saved = core_->set_new_video_defaults(given);
  ASSERT_TRUE(saved) << saved.error().text();
  EXPECT_EQ(saved->start_style, "reel");
  EXPECT_FALSE(saved->sounds_by_hand);
  EXPECT_EQ(saved->caption_box_color, "#A1B2C3");
  auto events = emitter_->named("settings://defaults");
  ASSERT_EQ(events.size(), 1u);
  EXPECT_EQ(events[0].payload, Value(vx_core::json::Object{}));

  auto s = *settings::load(core_->db());
  s.caption_style_new = "tolvy";
  ASSERT_TRUE(settings::save(core_->db(), s));
  auto dropped = core_->set_new_video_defaults(std::nullopt);
  ASSERT_TRUE(dropped);
  EXPECT_EQ(dropped->start_style, "none");
  EXPECT_EQ(*core_->db().setting("new_video_defaults"), std::optional<std::string>(""));
  EXPECT_EQ(settings::load(core_->db())->caption_style_new, "");
  EXPECT_EQ(emitter_->named("settings://defaults").size(), 2u);
}

TEST_F(JobCore, StaleJobsAreReportedNotRerun) {
  start();
  auto stale = add("/stale.mov");
  auto fresh = add("/fresh.mov");
  auto queued = add("/queued.mov");
  ASSERT_TRUE(core_->db().finish(stale, "s", Value()));
  ASSERT_TRUE(core_->db().finish(fresh, "f", Value()));
  stages_->stale_answer = [&](const db::JobRow& r) -> std::optional<Value> {
    if (r.id == fresh) return std::nullopt;
    return Value(vx_core::json::Object{{"reason", Value("made by an older build")},
                                       {"steps", Value(vx_core::json::Array{Value("planning")})}});
  };
  vx_core::log::Capture logs;
  EXPECT_EQ(core_->report_stale(), std::vector<std::int64_t>{stale});
  std::vector<std::string> reasons;
  for (const auto& r : logs.records()) {
    if (r.message == "made by other code: offered for re-analysis, not re-run") {
      EXPECT_EQ(*r.field("job"), std::to_string(stale));
      reasons.push_back(*r.field("reason"));
    }
  }
  EXPECT_EQ(reasons, std::vector<std::string>{"made by an older build"});
  EXPECT_EQ(row(stale).state, "ready_for_review");
  EXPECT_EQ(row(queued).state, "queued");
}

}  // namespace job_core_test
