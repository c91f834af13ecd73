// The seam verifier on level arrays drawn frame by frame: 10 ms hops at
// 48 kHz, quiet below -50 dB, so that each rule's frame arithmetic shows.

#include <gtest/gtest.h>

#include "vx_core/profile.hpp"
#include "vx_plan/verifier.hpp"

namespace verifier_test {

using namespace vx_plan::verifier;
using vx_plan::grid::CfrGrid;
using vx_plan::grid::PlanGrid;
using vx_plan::grid::SamplesGrid;

constexpr std::int64_t kHop = 480;
constexpr double kQuiet = -70;

// RMS levels from (first frame, last frame exclusive, dB) runs over silence.
AudioLevels levels(std::size_t frames,
                   std::vector<std::tuple<std::size_t, std::size_t, float>> runs) {
  AudioLevels lv;
  lv.rms.assign(frames, kQuiet);
  lv.hf.assign(frames, kQuiet);
  lv.hop = kHop;
  lv.rate = 48000;
  for (auto [a, b, db] : runs)
    for (auto k = a; k < b; ++k) lv.rms[k] = db;
  return lv;
}

vx_core::profile::VerifierParams params() {
  return vx_core::profile::Profile::default_profile().verifier;
}

AudioKeep keep(std::int64_t a, std::int64_t b) {
  return {SampleTime{a}, SampleTime{b}};
}

Verified run(std::vector<AudioKeep> keeps, const AudioLevels& lv, const vx_plan::grid::FrameGrid& g,
             std::vector<std::pair<std::int64_t, std::int64_t>> no_enter = {},
             std::vector<std::int64_t> exempt = {}, vx_core::profile::VerifierParams p = params()) {
  return verify(keeps, lv, no_enter, exempt, g, -50, -50, 1'000'000, p);
}

TEST(Verifier, DefaultsAreTheOnesTheseTestsDraw) {
  auto p = params();
  EXPECT_EQ(p.hold_ms, 25u);
  EXPECT_EQ(p.look_ms, 30u);
  EXPECT_EQ(p.pad_ms, 35u);
  EXPECT_EQ(p.max_extend_ms, 400u);
  EXPECT_EQ(p.max_iterations, 8u);
}

TEST(Verifier, NothingToCheck) {
  PlanGrid g(SamplesGrid{1'000'000});
  EXPECT_TRUE(run({}, levels(100, {}), g).keeps.empty());
  // No frames: every keep as it was, ok, never merged.
  AudioLevels none;
  auto r = run({keep(0, 4800), keep(4800, 9600)}, none, g);
  ASSERT_EQ(r.keeps.size(), 2u);
  EXPECT_EQ(r.reports[1].status, SeamStatus::Ok);
  // No iterations allowed: flagged, not moved.
  auto p = params();
  p.max_iterations = 0;
  auto loud = levels(100, {{0, 100, -20}});
  auto f = run({keep(960, 4800)}, loud, g, {}, {}, p);
  EXPECT_EQ(f.keeps[0], keep(960, 4800));
  EXPECT_EQ(f.reports[0].flags, std::vector<std::string>{"edges still moving after 0 iterations"});
  EXPECT_EQ(f.reports[0].status, SeamStatus::Flagged);
  // Exempt edges are never checked, even in sound.
  auto e = run({keep(960, 4800)}, loud, g, {}, {960, 4800});
  EXPECT_EQ(e.keeps[0], keep(960, 4800));
  EXPECT_EQ(e.reports[0].status, SeamStatus::Ok);
}

TEST(Verifier, DecayingTailMovesToQuietPlusPadOnTheGrid) {
  // Speech to frame 10, then a decay still above the quiet level to frame 15.
  auto lv = levels(200, {{0, 10, -20}, {10, 12, -30}, {12, 15, -40}});
  auto g = CfrGrid::make(48000, *vx_core::rational::Rational::make(25, 1), 0);
  auto r = run({keep(0, 12 * kHop)}, lv, g);
  // First quiet run of 3 frames at frame 15: 7200 + 1680 = 8880, up to 9600.
  ASSERT_EQ(r.keeps.size(), 1u);
  EXPECT_EQ(r.keeps[0], keep(0, 9600));
  ASSERT_EQ(r.reports[0].moves.size(), 1u);
  EXPECT_EQ(r.reports[0].moves[0], (EdgeMove{Edge::Out, SampleTime{5760}, SampleTime{9600}, 0}));
  EXPECT_EQ(r.reports[0].status, SeamStatus::Extended);
}

TEST(Verifier, RisingLevelIntoTheEdgeWithSilenceAfterStays) {
  auto lv = levels(200, {{7, 8, -45}, {8, 9, -40}, {9, 10, -35}});
  PlanGrid g(SamplesGrid{1'000'000});
  auto r = run({keep(0, 10 * kHop)}, lv, g);
  EXPECT_EQ(r.keeps[0], keep(0, 4800));
  EXPECT_EQ(r.reports[0].status, SeamStatus::Ok);
  // The same rise with sound just after the edge is a clipped onset: it moves.
  lv.rms[10] = -30;
  EXPECT_GT(run({keep(0, 10 * kHop)}, lv, g).keeps[0].a_out.value, 4800);
}

TEST(Verifier, SoundLongerThanTheLimitIsFlagged) {
  auto lv = levels(200, {{0, 200, -20}});
  PlanGrid g(SamplesGrid{1'000'000});
  auto r = run({keep(0, 10 * kHop)}, lv, g, {}, {0});
  EXPECT_EQ(r.keeps[0], keep(0, 4800));
  EXPECT_EQ(r.reports[0].flags,
            std::vector<std::string>{"clipped tail? still sounding 400 ms after the out-edge"});
}

TEST(Verifier, TailReachingTheNextKeepMerges) {
  auto lv = levels(200, {{0, 40, -20}});
  PlanGrid g(SamplesGrid{1'000'000});
  auto r = run({keep(0, 10 * kHop), keep(15 * kHop, 30 * kHop)}, lv, g, {}, {0});
  ASSERT_EQ(r.keeps.size(), 1u);
  // Once at the next keep, the tail goes on to the quiet after the sound.
  EXPECT_EQ(r.keeps[0].a_out.value, 40 * kHop + 1680);
  EXPECT_EQ(r.reports[0].merged, (std::vector<std::array<std::uint64_t, 2>>{{1, 0}}));
  EXPECT_GE(r.reports[0].status, SeamStatus::Extended);
  EXPECT_EQ(r.reports[0].moves.front().to.value, 15 * kHop);
}

TEST(Verifier, HeadChecks) {
  PlanGrid g(SamplesGrid{1'000'000});
  // An onset rising through the in-edge moves it to the quiet point minus the pad.
  auto lv = levels(200, {{20, 22, -40}, {22, 60, -20}});
  auto r = run({keep(22 * kHop, 60 * kHop)}, lv, g, {}, {60 * kHop});
  EXPECT_EQ(r.keeps[0].a_in.value, 20 * kHop - 1680);
  EXPECT_EQ(r.reports[0].moves.size(), 1u);
  // ... unless the quiet point lies inside the previous keep.
  auto inside =
      run({keep(0, 21 * kHop), keep(22 * kHop, 60 * kHop)}, lv, g, {}, {0, 21 * kHop, 60 * kHop});
  ASSERT_EQ(inside.keeps.size(), 2u);
  EXPECT_EQ(inside.reports[1].flags,
            std::vector<std::string>{
                "clipped head? quiet point before the in-edge lies inside the previous keep"});
  // ... or would enter retake speech.
  auto retake = run({keep(22 * kHop, 60 * kHop)}, lv, g, {{0, 19 * kHop}}, {60 * kHop});
  EXPECT_EQ(retake.keeps[0].a_in.value, 22 * kHop);
  EXPECT_EQ(retake.reports[0].flags,
            std::vector<std::string>{
                "clipped head? extending the in-edge would enter retake/off-camera speech"});
  // A join point is a floor the in-edge never passes.
  auto joined = lv;
  joined.joins = {21 * kHop};
  EXPECT_EQ(run({keep(22 * kHop, 60 * kHop)}, joined, g, {}, {60 * kHop}).keeps[0].a_in.value,
            21 * kHop);
}

TEST(Verifier, ClicksCountAsQuietAndRetakesAreNotEntered) {
  PlanGrid g(SamplesGrid{1'000'000});
  // A click at frames 12-13 sits where the tail's quiet run would start.
  auto lv = levels(200, {{0, 11, -20}, {12, 14, -10}});
  auto plain = run({keep(0, 11 * kHop)}, lv, g, {}, {0});
  EXPECT_EQ(plain.keeps[0].a_out.value, 14 * kHop + 1680);
  lv.clicks = {{12 * kHop, 14 * kHop}};
  auto masked = run({keep(0, 11 * kHop)}, lv, g, {}, {0});
  EXPECT_EQ(masked.keeps[0].a_out.value, 11 * kHop + 1680);

  auto blocked = run({keep(0, 11 * kHop)}, lv, g, {{12 * kHop, 50 * kHop}}, {0});
  EXPECT_EQ(blocked.keeps[0].a_out.value, 11 * kHop);
  EXPECT_EQ(blocked.reports[0].flags,
            std::vector<std::string>{
                "clipped tail? extending the out-edge would enter retake/off-camera speech"});
  // The end position bounds every tail.
  auto ended = verify(std::vector<AudioKeep>{keep(0, 11 * kHop)}, lv, {},
                      std::vector<std::int64_t>{0}, g, -50, -50, 11 * kHop + 100, params());
  EXPECT_EQ(ended.keeps[0].a_out.value, 11 * kHop + 100);
}

}  // namespace verifier_test
