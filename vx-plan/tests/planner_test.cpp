// The planner's rules, each on a small made-up video at 48 kHz: positions are
// written in milliseconds (48 samples each) so that the pads, caps and
// minimums read as the profile states them.

#include <gtest/gtest.h>

#include <cmath>

#include "vx_core/digest.hpp"

#include "vx_core/profile.hpp"
#include "vx_plan/planner.hpp"

namespace planner_test {

using namespace vx_plan::planner;
using vx_core::schema::plan::Category;
using vx_core::schema::plan::Cut;
using vx_core::schema::speech::Region;
using vx_core::schema::speech::RegionKind;
using vx_core::time::SampleTime;

std::int64_t ms(double m) {
  return std::llround(m * 48);
}

Region region(double a, double b, RegionKind kind = RegionKind::Speech) {
  return Region{SampleTime{ms(a)}, SampleTime{ms(b)}, kind, false, false};
}

PlanInputs inputs(double total_ms, std::vector<Region> regions, std::uint32_t cap = 300) {
  PlanInputs in;
  in.media_blake3 = "b3";
  in.track.source_rate = *vx_core::time::SampleRate::make(48000);
  in.track.thresholds.lo_db = -50;
  in.track.thresholds.hf_lo_db = -50;
  in.track.regions = std::move(regions);
  in.levels.rate = 48000;
  in.total = ms(total_ms);
  in.pause_cap_ms = cap;
  return in;
}

CutRequest request(double a, double b, CutOrigin origin, CutLabel label) {
  CutRequest r;
  r.a_in = ms(a);
  r.a_out = ms(b);
  r.origin = origin;
  r.label = label;
  r.signals = {"test: asked"};
  return r;
}

const vx_core::profile::Profile& profile() {
  static const auto p = vx_core::profile::Profile::default_profile();
  return p;
}

Planned must_plan(const PlanInputs& in, const vx_core::profile::Profile& p = profile()) {
  auto r = plan(in, p);
  EXPECT_TRUE(r) << (r ? "" : r.error().text());
  return r ? *r : Planned{};
}

// (a_in, a_out) of every cut, in milliseconds.
std::vector<std::pair<double, double>> cut_ms(const Planned& p) {
  std::vector<std::pair<double, double>> out;
  for (const auto& c : p.plan.cuts) out.emplace_back(c.a_in.value / 48.0, c.a_out.value / 48.0);
  return out;
}

struct Loud {
  double from_ms, to_ms;
  float db;
};
// Level arrays of 10 ms frames over the whole input, at -70 dB but for the
// stretches given.
void set_levels(PlanInputs& in, std::initializer_list<Loud> loud) {
  in.levels.hop = 480;
  const auto frames = static_cast<std::size_t>(in.total / 480);
  in.levels.rms.assign(frames, -70);
  in.levels.hf.assign(frames, -70);
  for (auto [from, to, db] : loud)
    for (auto k = static_cast<std::size_t>(from / 10); k < to / 10 && k < frames; ++k)
      in.levels.rms[k] = db;
}

bool tight(const Cut& c) {
  return std::find(c.signals.begin(), c.signals.end(), "user: tight cut through speech") !=
         c.signals.end();
}

TEST(Planner, TightParametersForShortCaps) {
  const auto& base = profile().planner;
  EXPECT_FALSE(tight_planner(base, 41));
  struct Row {
    std::uint32_t cap, min_cut, min_pad, margin;
  };
  const Row rows[] = {{40, 80, 20, 20}, {0, 10, 5, 5}, {11, 22, 5, 5}};
  for (auto r : rows) {
    auto t = tight_planner(base, r.cap);
    ASSERT_TRUE(t);
    EXPECT_EQ(t->min_cut_ms, std::min(base.min_cut_ms, r.min_cut)) << r.cap;
    EXPECT_EQ(t->min_pad_ms, std::min(base.min_pad_ms, r.min_pad)) << r.cap;
    EXPECT_EQ(t->protect_margin_ms, std::min(base.protect_margin_ms, r.margin)) << r.cap;
    EXPECT_EQ(t->min_keep_ms, base.min_keep_ms);
  }
}

TEST(Planner, CacheKeyFollowsProfileAndCap) {
  const auto key = plan_params_hash(profile(), 300);
  EXPECT_EQ(key.size(), 64u);
  EXPECT_EQ(key, plan_params_hash(profile(), 300));
  EXPECT_NE(key, plan_params_hash(profile(), 301));
  auto other = profile();
  other.planner.min_cut_ms += 1;
  EXPECT_NE(key, plan_params_hash(other, 300));
  // Profile hash, cap as 4 little-endian bytes, then the version tag.
  const char cap[4] = {0x2c, 0x01, 0, 0};
  EXPECT_EQ(key, vx_core::digest::blake3_hex(
                     {profile().params_hash(), std::string_view(cap, 4), "planner-v17"}));
}

TEST(Planner, PauseCutsFollowTheCapAndPads) {
  // Gaps of 320, 500 and 321 ms at a 300 ms cap: only the 500 ms gap is cut,
  // by 200 ms, since each pad grows to half the cap; the 321 ms gap's 21 ms
  // cut is below the minimum cut.
  auto in =
      inputs(4000, {region(0, 1000), region(1320, 2000), region(2500, 3000), region(3321, 4000)});
  auto p = must_plan(in);
  EXPECT_EQ(cut_ms(p), (std::vector<std::pair<double, double>>{{2150, 2350}}));
  const auto& c = p.plan.cuts[0];
  EXPECT_EQ(c.signals, (std::vector<std::string>{"acoustic: no speech", "transcript: no words"}));
  EXPECT_EQ(c.origin, CutOrigin::Pause);
  EXPECT_EQ(c.category, Category::R1);
  EXPECT_EQ(c.tier, Tier::Auto);
  ASSERT_EQ(p.plan.keeps.size(), 2u);
  EXPECT_EQ(p.plan.keeps[1].v_in_pts, ms(2350));  // without a frame index, ticks are samples
  EXPECT_EQ(p.plan.fps.get(), vx_core::rational::Rational::integer(48000));
  ASSERT_EQ(p.plan.seams.size(), 1u);
  const auto& seam = p.plan.seams[0];
  EXPECT_EQ(seam.at_output_sample, ms(2150));
  EXPECT_EQ(seam.left_tail_ms, 150u);
  EXPECT_EQ(seam.right_head_ms, 150u);
  EXPECT_EQ(seam.xfade_samples, 384u);
  EXPECT_EQ(p.plan.version, 1u);
  EXPECT_EQ(p.plan.provenance.params_hash, plan_params_hash(profile(), 300));
  EXPECT_EQ(p.reports.size(), 2u);
  EXPECT_EQ(p.planned_keeps.size(), 2u);

  // At a 60 ms cap the pads fall to the 35 ms minimum: 500 - 70 ms is cut.
  auto short_cap = inputs(2500, {region(0, 1000), region(1500, 2500)}, 60);
  EXPECT_EQ(cut_ms(must_plan(short_cap)), (std::vector<std::pair<double, double>>{{1035, 1465}}));
}

TEST(Planner, NoSpeechStillAppliesRequests) {
  auto in = inputs(3000, {});
  in.requests = {request(1000, 2000, CutOrigin::Llm, CutLabel::Retake)};
  auto p = must_plan(in);
  EXPECT_EQ(p.warnings, std::vector<std::string>{"no speech found: nothing to cut"});
  ASSERT_FALSE(p.plan.cuts.empty());
  EXPECT_EQ(p.plan.cuts[0].label, CutLabel::Retake);
  EXPECT_EQ(p.plan.cuts[0].category, Category::R5);
  EXPECT_EQ(p.plan.cuts[0].signals, std::vector<std::string>{"test: asked"});
}

TEST(Planner, ForcedKeepRangesSplitPausesAndRequestsButNotUserCuts) {
  struct Row {
    std::optional<CutRequest> req;
    std::vector<std::pair<double, double>> cuts;
    CutLabel label;
  };
  const Row rows[] = {
      {std::nullopt, {{1150, 1700}, {2000, 2850}}, CutLabel::Pause},
      {request(1100, 2900, CutOrigin::Llm, CutLabel::Retake),
       {{1100, 1700}, {2000, 2900}},
       CutLabel::Retake},
      {request(1100, 2900, CutOrigin::User, CutLabel::Manual), {{1100, 2900}}, CutLabel::Manual},
  };
  for (const auto& r : rows) {
    auto in = inputs(4000, {region(0, 1000), region(3000, 4000)});
    in.keep_ranges = {{ms(1700), ms(2000)}};
    if (r.req) in.requests = {*r.req};
    auto p = must_plan(in);
    EXPECT_EQ(cut_ms(p), r.cuts) << static_cast<int>(r.label);
    for (const auto& c : p.plan.cuts) EXPECT_EQ(c.label, r.label);
  }
}

TEST(Planner, PinsSurviveOnlyOnUnchangedEdges) {
  auto in = inputs(4000, {region(0, 1000), region(3000, 4000)});
  in.keep_ranges = {{ms(1700), ms(2000)}};
  auto req = request(1100, 2900, CutOrigin::Llm, CutLabel::Retake);
  req.pin = {true, false};
  in.requests = {req};
  auto p = must_plan(in);
  ASSERT_EQ(p.plan.cuts.size(), 2u);
  EXPECT_TRUE(tight(p.plan.cuts[0]));
  EXPECT_EQ(p.plan.cuts[0].note, "Tight cut — listen to check");
  EXPECT_FALSE(tight(p.plan.cuts[1]));
  // A pinned position from the user's edits pins a request's edge too.
  in.requests[0].pin = {false, false};
  in.pinned = {ms(2900)};
  p = must_plan(in);
  EXPECT_FALSE(tight(p.plan.cuts[0]));
  EXPECT_TRUE(tight(p.plan.cuts[1]));
}

TEST(Planner, CutsStepBackFromKeptWords) {
  auto in = inputs(4000, {});
  in.words = {Word{std::nullopt, ms(2000), ms(2500), true}};
  // Ends 10 ms before the word: it ends at the word minus the 20 ms margin.
  in.requests = {request(1000, 1990, CutOrigin::Llm, CutLabel::Retake),
                 // Both edges in the margin: the cut collapses and goes.
                 request(1990, 2010, CutOrigin::Llm, CutLabel::Stumble),
                 // A word wholly inside a cut is meant to go.
                 request(2600, 3000, CutOrigin::Llm, CutLabel::Filler)};
  in.words.push_back(Word{std::nullopt, ms(2700), ms(2800), true});
  auto p = must_plan(in);
  EXPECT_EQ(cut_ms(p), (std::vector<std::pair<double, double>>{{1000, 1980}, {2600, 3000}}));
}

TEST(Planner, MergingTakesTheRequestsReason) {
  auto in = inputs(4000, {region(0, 1000), region(2000, 4000)});
  // Touching requests merge; a pause merged with a retake reads as the retake.
  in.requests = {request(1100, 1500, CutOrigin::Llm, CutLabel::Retake),
                 request(1500, 1800, CutOrigin::Rules, CutLabel::Filler)};
  auto p = must_plan(in);
  EXPECT_EQ(cut_ms(p), (std::vector<std::pair<double, double>>{{1100, 1850}}));
  EXPECT_EQ(p.plan.cuts[0].label, CutLabel::Retake);
  EXPECT_EQ(p.plan.cuts[0].signals, std::vector<std::string>{"test: asked"});

  // A cut forced by hand that touches a pause pins both edges of the merge.
  auto forced = request(1000, 1150, CutOrigin::User, CutLabel::Manual);
  forced.signals = {"user: forced by hand"};
  in.requests = {forced};
  p = must_plan(in);
  ASSERT_EQ(p.plan.cuts.size(), 1u);
  EXPECT_TRUE(tight(p.plan.cuts[0]));
  EXPECT_EQ(p.plan.seams[0].xfade_samples, 960u);
}

TEST(Planner, ShortKeepsAreAbsorbedUnlessAWordIsInThem) {
  auto in = inputs(4000, {});
  in.requests = {request(1000, 2000, CutOrigin::Llm, CutLabel::Retake),
                 request(2150, 3000, CutOrigin::Llm, CutLabel::Stumble)};
  EXPECT_EQ(cut_ms(must_plan(in)), (std::vector<std::pair<double, double>>{{1000, 3000}}));
  in.words = {Word{std::nullopt, ms(2050), ms(2100), true}};
  EXPECT_EQ(cut_ms(must_plan(in)),
            (std::vector<std::pair<double, double>>{{1000, 2000}, {2150, 3000}}));
}

TEST(Planner, RemovingEverythingIsRefused) {
  auto in = inputs(3000, {region(0, 3000)});
  in.requests = {request(0, 3000, CutOrigin::User, CutLabel::Manual)};
  auto r = plan(in, profile());
  ASSERT_FALSE(r);
  EXPECT_EQ(r.error().text(), "[planning] the plan would remove the whole file");
}

TEST(Planner, KeepsSnapOutwardOntoFrames) {
  // 25 fps: a frame is 1920 samples.
  auto in = inputs(400, {}, 0);
  in.time_base = *vx_core::rational::Rational::make(1, 25);
  in.fps = vx_core::rational::Rational::integer(25);
  in.frame_pts = std::vector<std::int64_t>{0, 1, 2, 3, 4, 5, 6, 7, 8, 9};
  in.end_pts = 10;
  in.requests = {request(0, 1000 / 48.0, CutOrigin::User, CutLabel::Manual),
                 request(5000 / 48.0, 400, CutOrigin::User, CutLabel::Manual)};
  auto prof = profile();
  prof.planner.min_keep_ms = 50;
  auto p = must_plan(in, prof);
  ASSERT_EQ(p.plan.keeps.size(), 1u);
  EXPECT_EQ(p.plan.keeps[0].a_in.value, 0);
  EXPECT_EQ(p.plan.keeps[0].a_out.value, 5760);
  EXPECT_EQ(p.plan.keeps[0].v_out_pts, 3);
  EXPECT_EQ(p.planned_keeps, (std::vector<Range>{{0, 5760}}));
}

TEST(Planner, PinnedEdgesGoToTheQuieterOrNearestBoundary) {
  struct Row {
    float at1920, at3840;
    bool exact;
    double pinned_ms;
    std::int64_t start;
  };
  const Row rows[] = {
      {-60, -30, false, 2500 / 48.0, 1920}, {-30, -60, false, 2500 / 48.0, 3840},
      {-40, -40, false, 2500 / 48.0, 1920}, {-30, -60, true, 2500 / 48.0, 1920},
      {-30, -60, true, 2880 / 48.0, 1920},  {-30, -60, true, 2881 / 48.0, 3840},
  };
  for (auto r : rows) {
    auto in = inputs(400, {}, 0);
    in.time_base = *vx_core::rational::Rational::make(1, 25);
    in.fps = vx_core::rational::Rational::integer(25);
    in.frame_pts = std::vector<std::int64_t>{0, 1, 2, 3, 4, 5, 6, 7, 8, 9};
    in.end_pts = 10;
    in.levels.hop = 1920;
    in.levels.rms = {-50, r.at1920, r.at3840, -50, -50, -50, -50, -50, -50, -50};
    in.requests = {request(0, r.pinned_ms, CutOrigin::User, CutLabel::Manual)};
    in.pinned = {ms(r.pinned_ms)};
    if (r.exact) in.exact = in.pinned;
    auto p = must_plan(in);
    ASSERT_EQ(p.plan.keeps.size(), 1u);
    EXPECT_EQ(p.plan.keeps[0].a_in.value, r.start) << r.at1920 << " " << r.pinned_ms;
    EXPECT_TRUE(tight(p.plan.cuts[0]));
  }
}

TEST(Planner, SeamCrossfadesNeedRoomOnBothSides) {
  struct Row {
    double removed_speech_from;
    std::vector<std::int64_t> pinned;
    std::uint32_t xfade;
  };
  const Row rows[] = {
      {1012, {}, 384},          // 12 ms of room: the 8 ms maximum
      {1000 + 0.5, {}, 96},     // 0.5 ms of room: the 2 ms minimum
      {1012, {ms(1000)}, 960},  // a pinned edge: 20 ms
  };
  for (const auto& r : rows) {
    auto in =
        inputs(2500, {region(0, 1000), region(r.removed_speech_from, 1470), region(1500, 2500)});
    in.requests = {request(1000, 1500, CutOrigin::Llm, CutLabel::Retake)};
    in.pinned = r.pinned;
    auto p = must_plan(in);
    ASSERT_EQ(p.plan.seams.size(), 1u);
    EXPECT_EQ(p.plan.seams[0].xfade_samples, r.xfade) << r.removed_speech_from;
    EXPECT_EQ(p.plan.seams[0].left_tail_ms, 0u);
  }
}

TEST(Planner, BreathsInsideKeepsAreAttenuated) {
  auto prof = profile();
  prof.breath.mode = vx_core::profile::BreathMode::Attenuate;
  auto in =
      inputs(4000, {region(0, 1000), region(1100, 1200, RegionKind::Breath), region(1300, 2000),
                    region(2900, 3100, RegionKind::Breath), region(3500, 4000)});
  // A cut through the first breath: it crosses a keep edge and gets no gain.
  in.requests = {request(1150, 1250, CutOrigin::User, CutLabel::Manual)};
  auto p = must_plan(in, prof);
  // The breath in the long pause stays with min_pad_ms either side of it.
  EXPECT_EQ(cut_ms(p), (std::vector<std::pair<double, double>>{
                           {1150, 1250}, {2150, 2900 - 35}, {3100 + 35, 3350}}));
  ASSERT_EQ(p.plan.gains.size(), 1u);
  EXPECT_EQ(p.plan.gains[0].a_in.value, ms(2900));
  EXPECT_EQ(p.plan.gains[0].gain_db, -12);
  // Removed with the pause when breaths are removed.
  EXPECT_EQ(cut_ms(must_plan(in)),
            (std::vector<std::pair<double, double>>{{1150, 1250}, {2150, 3350}}));
}

TEST(Planner, TheVerifierExtendsATailIntoItsDecay) {
  // Speech to 1000 ms, a decay above the quiet level to 1200 ms, silence,
  // speech again from 2000 ms; the pause cut starts at 1150 ms, in the decay.
  auto in = inputs(3000, {region(0, 1000), region(2000, 3000)});
  set_levels(in, {{0, 1000, -20}, {1000, 1200, -35}, {2000, 3000, -20}});
  auto p = must_plan(in);
  ASSERT_EQ(p.plan.keeps.size(), 2u);
  // The first quiet 25 ms start at 1200 ms; the edge goes 35 ms after it.
  EXPECT_EQ(p.plan.keeps[0].a_out.value, ms(1235));
  EXPECT_EQ(p.planned_keeps[0].second, ms(1150));
  ASSERT_EQ(p.reports.size(), 2u);
  EXPECT_EQ(p.reports[0].status, vx_core::schema::plan::SeamStatus::Extended);
  const auto& seam = p.plan.seams[0];
  EXPECT_EQ(seam.verifier_moves, 1u);
  EXPECT_EQ(seam.status, vx_core::schema::plan::SeamStatus::Extended);
  EXPECT_EQ(seam.left_tail_ms, 235u);
  EXPECT_EQ(cut_ms(p), (std::vector<std::pair<double, double>>{{1235, 1850}}));
}

TEST(Planner, ATailMayGrowIntoThePauseBeforeARetakeButNotIntoItsSpeech) {
  // Speech to 1000 ms decaying to 1200 ms, 1.4 s of silence, a first take
  // from 2600 to 3000 ms (cut), silence, the kept take from 3500 ms. The
  // pauses on both sides of the first take join its cut.
  auto in = inputs(5000, {region(0, 1000), region(2600, 3000), region(3500, 4500)});
  set_levels(in, {{0, 1000, -20}, {1000, 1200, -35}, {2600, 3000, -20}, {3500, 4500, -20}});
  in.requests = {request(2600, 3000, CutOrigin::Llm, CutLabel::Retake)};
  auto p = must_plan(in);
  ASSERT_EQ(p.plan.keeps.size(), 2u);
  EXPECT_EQ(p.plan.keeps[0].a_out.value, ms(1235));
  ASSERT_EQ(p.reports.size(), 2u);
  EXPECT_TRUE(p.reports[0].flags.empty()) << p.reports[0].flags.front();
  EXPECT_EQ(p.plan.seams[0].status, vx_core::schema::plan::SeamStatus::Extended);
  ASSERT_FALSE(p.plan.cuts.empty());
  EXPECT_EQ(p.plan.cuts[0].label, CutLabel::Retake);

  // A first take that follows the speech without a pause: growing the tail
  // would take its start, so the keep is flagged instead.
  set_levels(in, {{0, 1400, -20}, {3500, 4500, -20}});
  in.requests = {request(1000, 1400, CutOrigin::Llm, CutLabel::Retake)};
  in.track.regions = {region(0, 1400), region(3500, 4500)};
  p = must_plan(in);
  ASSERT_FALSE(p.reports.empty());
  EXPECT_EQ(p.reports[0].flags, std::vector<std::string>{"clipped tail? extending the out-edge "
                                                         "would enter retake/off-camera speech"});
  EXPECT_EQ(p.plan.keeps[0].a_out.value, ms(1000));
}

TEST(Planner, RoundsStopAtTheSixthVerifierCallAndSayTheEdgeIsUnsettled) {
  // Kept words whose sound runs 100 ms past their stamps, each 30 ms after
  // the last, inside a filler cut: every round the verifier follows a word's
  // sound into the next word and the protection step widens the keep over
  // it, so the keep's end never settles.
  auto in = inputs(5000, {region(1000, 1300)}, 120);
  in.words = {Word{std::nullopt, ms(1000), ms(1200), true}};
  auto speak = [&](double from, double to, double stamp_to) {
    in.track.regions.push_back(region(from, to));
    in.words.push_back(Word{std::nullopt, ms(from), ms(stamp_to), true});
    for (auto k = static_cast<std::size_t>(from / 10); k < to / 10; ++k) in.levels.rms[k] = -20;
  };
  set_levels(in, {{1000, 1300, -20}});
  for (int k = 0; k < 7; ++k) speak(1330 + 300 * k, 1600 + 300 * k, 1500 + 300 * k);
  speak(4000, 4300, 4300);
  in.requests = {request(1230, 3500, CutOrigin::Rules, CutLabel::Filler)};
  auto p = must_plan(in);
  ASSERT_EQ(p.plan.keeps.size(), 2u);
  // Six verifier calls took the end through six words; the last widening,
  // over the seventh, was never listened to.
  EXPECT_EQ(p.planned_keeps[0].second, ms(1230));
  EXPECT_EQ(p.plan.keeps[0].a_out.value, ms(1330 + 5 * 300 + 170 + 20));
  ASSERT_EQ(p.reports.size(), 2u);
  EXPECT_EQ(p.reports[0].flags, std::vector<std::string>{"edges still moving after 6 iterations"});
  EXPECT_EQ(p.reports[0].status, vx_core::schema::plan::SeamStatus::Flagged);
  EXPECT_EQ(p.plan.seams[0].status, vx_core::schema::plan::SeamStatus::Flagged);
  EXPECT_TRUE(p.reports[1].flags.empty());
}

TEST(Planner, VariableFrameRatesKeepPictureAndSoundTogether) {
  // Frames of 1, 2 and 3 ticks of 1/30 s, in a repeating pattern, starting
  // 0.1 s before the audio.
  auto in = inputs(4000, {region(300, 1000), region(2000, 3000), region(3500, 3900)});
  in.time_base = *vx_core::rational::Rational::make(1, 30);
  in.video_start = *vx_core::rational::Rational::make(1, 10);
  in.fps = *vx_core::rational::Rational::make(30000, 1001);
  in.frame_pts.emplace();
  for (std::int64_t t = 0, k = 0; t < 123; t += 1 + k % 3, ++k) in.frame_pts->push_back(t);
  in.end_pts = 123;
  in.requests = {request(2400, 2600, CutOrigin::Llm, CutLabel::Stumble)};
  auto p = must_plan(in);
  ASSERT_GE(p.plan.keeps.size(), 3u);
  for (const auto& k : p.plan.keeps)
    for (auto [pts, a] :
         {std::pair(k.v_in_pts, k.a_in.value), std::pair(k.v_out_pts, k.a_out.value)}) {
      const bool edge = pts == in.end_pts || std::find(in.frame_pts->begin(), in.frame_pts->end(),
                                                       pts) != in.frame_pts->end();
      EXPECT_TRUE(edge) << pts;
      // pts / 30 - 0.1 seconds, at 48 kHz: exact to the sample.
      EXPECT_EQ(a, pts * 1600 - 4800) << pts;
    }
  // Nothing before the audio starts is kept.
  EXPECT_GE(p.plan.keeps.front().a_in.value, 0);
}

TEST(Planner, APinnedEdgeInsideAKeptWordStays) {
  auto in = inputs(3000, {});
  in.words = {Word{std::nullopt, ms(1000), ms(1400), true}};
  auto cut = request(1200, 2000, CutOrigin::User, CutLabel::Manual);
  cut.pin = {true, true};
  in.requests = {cut};
  auto p = must_plan(in);
  ASSERT_EQ(p.plan.keeps.size(), 2u);
  EXPECT_EQ(p.plan.keeps[0].a_out.value, ms(1200));
  ASSERT_EQ(p.plan.cuts.size(), 1u);
  EXPECT_TRUE(tight(p.plan.cuts[0]));
  // Unpinned, the same cut steps back to the word's end and margin.
  in.requests[0].pin = {false, false};
  EXPECT_EQ(cut_ms(must_plan(in)), (std::vector<std::pair<double, double>>{{1420, 2000}}));
}

TEST(Checks, InvariantsReportEveryBrokenRule) {
  vx_plan::grid::PlanGrid g(vx_plan::grid::SamplesGrid{100000});
  vx_core::avmap::AvClock clock{
      *vx_core::time::TimeBase::from_parts(1, 48000), {}, *vx_core::time::SampleRate::make(48000)};
  EditPlan plan;
  plan.source_rate = *vx_core::time::SampleRate::make(48000);
  using K = vx_core::schema::plan::Keep;
  plan.keeps = {K{SampleTime{0}, SampleTime{1000}, 0, 1000},
                K{SampleTime{999}, SampleTime{2001}, 999, 2000},
                K{SampleTime{3000}, SampleTime{4002}, 3000, 4000}};
  EXPECT_EQ(check_invariants(plan, g, clock),
            (std::vector<std::string>{
                "keep 1 overlaps keep 0",
                "keep 2: audio length differs from video duration by more than 1 sample",
                "keep 2: audio edge 4002 is more than 1 sample from its video edge"}));
  plan.keeps = {K{SampleTime{10}, SampleTime{10}, 10, 200000}};
  EXPECT_EQ(check_invariants(plan, g, clock),
            (std::vector<std::string>{
                "keep 0 is empty", "keep 0: 200000 is not a frame boundary",
                "keep 0: audio length differs from video duration by more than 1 sample",
                "keep 0: audio edge 10 is more than 1 sample from its video edge"}));
}

TEST(Checks, ProtectionSkipsExemptEdgesAndCutWords) {
  EditPlan plan;
  using K = vx_core::schema::plan::Keep;
  plan.keeps = {K{SampleTime{0}, SampleTime{1010}, 0, 1010},
                K{SampleTime{5000}, SampleTime{6000}, 5000, 6000}};
  const Range words[] = {{1000, 2000}, {3000, 4000}};
  // The second word lies in the cut: never reported. The first is clipped.
  EXPECT_EQ(check_protection(plan, words, 20, {}, 0, 6000),
            std::vector<std::string>{"keep 0 edge 1010 is inside protected word 1000..2000"});
  const std::int64_t one_away[] = {1011};
  EXPECT_TRUE(check_protection(plan, words, 20, one_away, 0, 6000).empty());
  const std::int64_t two_away[] = {1012};
  EXPECT_EQ(check_protection(plan, words, 20, two_away, 0, 6000).size(), 1u);
  // Every keep's edges count against a word some keep reaches into.
  plan.keeps[1].a_in = SampleTime{2019};
  EXPECT_EQ(check_protection(plan, words, 20, {}, 0, 6000).size(), 2u);
  plan.keeps[1].a_in = SampleTime{2020};
  EXPECT_EQ(check_protection(plan, words, 20, {}, 0, 6000).size(), 1u);
  // The first and last edges of the video are never clips.
  EXPECT_TRUE(check_protection(plan, words, 20, {}, 0, 1010).empty());
}

}  // namespace planner_test
