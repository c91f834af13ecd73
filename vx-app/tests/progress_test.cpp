#include <gtest/gtest.h>

#include "core_support.hpp"

namespace progress_test {

using namespace vx_app;
using namespace vx_app::testing;
using Clock = std::chrono::steady_clock;

TEST(Progress, OverallFractionAndEstimate) {
  struct {
    const char* stage;
    float f;
    double want;
  } cases[] = {{"probing", 0, 0},      {"extracting", 0.5f, 0.16}, {"acoustic", 1, 0.57},
               {"merging", 2, 0.87},   {"verifying", -1, 0.98},    {"combining", 0.5f, 0.05},
               {"no such stage", 0, 1}};
  for (const auto& c : cases) {
    EXPECT_NEAR(progress::overall_pct(c.stage, c.f), c.want, 1e-6) << c.stage;
  }
  EXPECT_DOUBLE_EQ(*progress::eta_seconds(0.5, 30), 30);
  EXPECT_FALSE(progress::eta_seconds(0.02, 30));
  EXPECT_FALSE(progress::eta_seconds(0, 30));
}

class Reporter : public ::testing::Test {
 protected:
  void SetUp() override {
    CoreConfig config = config_in(dir_ / "vantrel.sqlite", dir_ / "cache");
    auto core = AppCore::create(std::move(config), emitter_);
    ASSERT_TRUE(core) << core.error().text();
    core_ = *core;
    ASSERT_TRUE(core_->db().insert("/v.mov", "/v.mov", "v.mov", 1));
    ASSERT_TRUE(core_->db().claim_next());
  }
  progress::StageReporter reporter(std::uint64_t pause = 0) {
    return progress::StageReporter(*core_, 1, token_, pause, Clock::now());
  }
  std::string state() { return (*core_->db().get(1))->state; }

  TempDir dir_;
  std::shared_ptr<RecordingEmitter> emitter_ = std::make_shared<RecordingEmitter>();
  std::shared_ptr<AppCore> core_;
  CancelToken token_;
};

TEST_F(Reporter, WritesStagesAndThrottlesProgress) {
  auto hook = reporter();
  hook("probing", 0);
  EXPECT_TRUE(emitter_->named("job://state").empty());  // already 'probing'
  auto sent = emitter_->named("job://progress");
  ASSERT_EQ(sent.size(), 1u);
  EXPECT_EQ(*sent[0].payload.find("pct"), Value(0.0));
  EXPECT_EQ(*sent[0].payload.find("stage_pct"), Value(0.0));
  EXPECT_TRUE(sent[0].payload.find("eta_s")->is_null());

  hook("extracting", 0.5f);  // a stage change is written at once ...
  EXPECT_EQ(state(), "extracting");
  ASSERT_EQ(emitter_->named("job://state").size(), 1u);
  EXPECT_EQ(state_of(emitter_->named("job://state")[0]), "extracting");
  EXPECT_EQ(emitter_->named("job://progress").size(), 1u);  // ... its progress is held back
  hook("extracting", 0.7f);
  EXPECT_EQ(emitter_->named("job://progress").size(), 1u);
  hook("extracting", 1.0f);  // the end of a stage always goes out
  sent = emitter_->named("job://progress");
  ASSERT_EQ(sent.size(), 2u);
  EXPECT_NEAR(sent[1].payload.find("pct")->as_float(), 0.27, 1e-6);
  EXPECT_NEAR((*core_->db().get(1))->progress, 0.27, 1e-6);

  std::this_thread::sleep_for(std::chrono::milliseconds(110));
  hook("extracting", 0.1f);
  sent = emitter_->named("job://progress");
  ASSERT_EQ(sent.size(), 3u);
  EXPECT_EQ(*sent[2].payload.find("stage_pct"), Value(0.1));
}

TEST_F(Reporter, UnknownStageNamesAreSentButNeverWritten) {
  auto hook = reporter();
  hook("warming up", 0.5f);
  EXPECT_EQ(state(), "probing");
  auto sent = emitter_->named("job://progress");
  ASSERT_EQ(sent.size(), 1u);
  EXPECT_EQ(*sent[0].payload.find("pct"), Value(1.0));
  EXPECT_EQ(hook.last_stage(), "warming up");
}

TEST_F(Reporter, ACancelledRowKeepsItsState) {
  ASSERT_TRUE(*core_->db().cancel(1));
  auto hook = reporter();
  hook("acoustic", 1.0f);
  EXPECT_EQ(state(), "cancelled");
  EXPECT_NEAR((*core_->db().get(1))->progress, 0.57, 1e-6);
  EXPECT_EQ(emitter_->named("job://progress").size(), 1u);
}

TEST_F(Reporter, StagePauseHoldsEachStartAndEndsOnCancel) {
  // A long pause, so that the bounds tell a pause from a loaded machine's
  // delays: a second pause would take the total past 2 s, a cancel that did
  // not end the pause would hold the last call for 1 s.
  auto hook = reporter(1000);
  auto t0 = Clock::now();
  hook("extracting", 0);
  EXPECT_GE(Clock::now() - t0, std::chrono::milliseconds(990));
  hook("extracting", 0.5f);  // not a start: no pause
  EXPECT_LT(Clock::now() - t0, std::chrono::milliseconds(1900));

  std::jthread canceller([&] {
    std::this_thread::sleep_for(std::chrono::milliseconds(50));
    token_.cancel();
  });
  auto t1 = Clock::now();
  hook("acoustic", 0);
  EXPECT_LT(Clock::now() - t1, std::chrono::milliseconds(900));
}

}  // namespace progress_test
