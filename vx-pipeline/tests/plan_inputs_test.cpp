// The planner's inputs made from a job's records: who heard each word, the
// ranges and edges the user's switched-off cuts keep, and the sound signals.

#include <gtest/gtest.h>

#include <cmath>
#include <limits>

#include "vx_pipeline/analysis.hpp"
#include "vx_jobs/plan_inputs.hpp"

namespace plan_inputs_test {

using vx_core::profile::CuttingMode;
using vx_core::schema::speech::Region;
using vx_core::schema::speech::RegionKind;
using vx_core::schema::transcript::TranscriberId;
using vx_core::schema::transcript::Word;
using vx_core::time::SampleTime;
using vx_jobs::plan::SampleSpan;

struct HeardCase {
  const char* name;
  std::int64_t start, end;
  std::optional<std::pair<std::int64_t, std::int64_t>> aligned;
  int recognisers;
  std::optional<vx_retake::Label> retake;  // a range over the word
  bool heard_transcript;
  bool heard_sound;
};

// At 1000 samples a second the margin around a lone recogniser's word is 100
// samples; speech runs over [1000, 2000) and a click over [3000, 3100).
TEST(PlannerWords, WhoHeardAWord) {
  const std::vector<Region> regions = {{{1000}, {2000}, RegionKind::Speech},
                                       {{3000}, {3100}, RegionKind::Click}};
  const HeardCase cases[] = {
      {"lone, within the margin after speech", 2050, 2200, {}, 1, {}, true, true},
      {"lone, just past the margin", 2100, 2200, {}, 1, {}, false, true},
      {"lone, just before the margin", 800, 900, {}, 1, {}, false, true},
      {"lone, aligned start widens it", 2150, 2300, {{2090, 2300}}, 1, {}, true, true},
      {"lone, equal aligned times are no span", 2150, 2300, {{2090, 2090}}, 1, {}, false, true},
      {"lone, near a click only", 3000, 3050, {}, 1, {}, false, true},
      {"nobody", 1200, 1300, {}, 0, {}, false, false},
      {"two, far from speech", 5000, 5100, {}, 2, {}, true, true},
      {"two, inside a retake", 1200, 1300, {}, 2, vx_retake::Label::Retake, false, true},
      {"two, inside content", 1200, 1300, {}, 2, vx_retake::Label::Content, true, true},
  };
  for (const auto& c : cases) {
    Word w;
    w.i = 5;
    w.start = SampleTime{c.start};
    w.end = SampleTime{c.end};
    if (c.aligned) {
      w.aligned_start = SampleTime{c.aligned->first};
      w.aligned_end = SampleTime{c.aligned->second};
    }
    const TranscriberId who[] = {TranscriberId::DeepgramNova3, TranscriberId::Whisperx};
    w.heard_by.assign(who, who + c.recognisers);
    std::vector<vx_retake::Range> retake;
    if (c.retake) retake.push_back({4, 6, *c.retake, ""});
    const std::vector<Word> words = {w};
    const auto t =
        vx_jobs::plan::planner_words(words, regions, 1000, retake, CuttingMode::Transcript);
    const auto s = vx_jobs::plan::planner_words(words, regions, 1000, retake, CuttingMode::Sound);
    ASSERT_EQ(t.size(), 1u);
    ASSERT_EQ(s.size(), 1u);
    EXPECT_EQ(t[0].kept, c.heard_transcript) << c.name;
    EXPECT_EQ(s[0].kept, c.heard_sound) << c.name;
    EXPECT_EQ(t[0].start, c.start) << c.name;
    EXPECT_EQ(t[0].end, c.end) << c.name;
    const bool ordered = c.aligned && c.aligned->first < c.aligned->second;
    EXPECT_EQ(t[0].aligned, ordered ? c.aligned : std::nullopt) << c.name;
  }
}

TEST(PlannerWords, RetakeRangesFindWordsByTheirIndex) {
  std::vector<Word> words(3);
  for (std::uint32_t k = 0; k < 3; ++k) {
    words[k].i = 10 + k;
    words[k].start = SampleTime{1000 * k};
    words[k].end = SampleTime{1000 * k + 500};
    words[k].heard_by = {TranscriberId::DeepgramNova3, TranscriberId::Whisperx};
  }
  const std::vector<vx_retake::Range> retake = {{11, 11, vx_retake::Label::Stumble, ""},
                                                {0, 2, vx_retake::Label::Retake, ""}};
  const auto out = vx_jobs::plan::planner_words(words, {}, 1000, retake, CuttingMode::Transcript);
  ASSERT_EQ(out.size(), 3u);
  EXPECT_TRUE(out[0].kept);
  EXPECT_FALSE(out[1].kept);
  EXPECT_TRUE(out[2].kept);
}

TEST(PlanEditsInputs, SwitchedOffCutsKeepTheirRangesAndPinnedEdges) {
  const auto cut = [](std::int64_t a, std::int64_t b, std::array<bool, 2> pin) {
    vx_jobs::edits::UserCut u;
    u.a_in = SampleTime{a};
    u.a_out = SampleTime{b};
    u.pin = pin;
    return u;
  };
  const auto none = cut(100, 200, {false, false});
  const auto both = cut(300, 400, {true, true});
  const auto out_only = cut(500, 600, {false, true});
  const std::vector<vx_jobs::edits::UserCut> disabled = {none, both, out_only};

  EXPECT_EQ(vx_jobs::plan::keep_ranges(disabled, {{900, 950}}),
            (std::vector<SampleSpan>{{100, 200}, {300, 400}, {500, 600}, {900, 950}}));
  EXPECT_EQ(vx_jobs::plan::pinned_edges(disabled), (std::vector<std::int64_t>{300, 400, 600}));
  EXPECT_TRUE(vx_jobs::plan::keep_ranges({}, {}).empty());

  std::vector<vx_plan::planner::CutRequest> requests(1);
  requests[0].a_in = 1;
  std::vector<vx_plan::planner::CutRequest> more(2);
  more[0].a_in = 2;
  more[1].a_in = 3;
  vx_jobs::plan::append_requests(requests, std::move(more));
  ASSERT_EQ(requests.size(), 3u);
  EXPECT_EQ(requests[1].a_in, 2);
  EXPECT_EQ(requests[2].a_in, 3);
}

TEST(SoundSignals, GateAndClicks) {
  const float gate[] = {0.2f, 0.5f, 0.5001f, 1.0f, std::nanf("")};
  EXPECT_EQ(vx_jobs::plan::gate_mask(gate), (vx_acoustic::track::Mask{0, 0, 1, 1, 0}));

  // The analysis stage stores any open byte as 1.0, which planning reads back
  // as voiced.
  const std::uint8_t bytes[] = {0, 1, 255};
  const auto stored = vx_jobs::analyze::gate_values(bytes);
  EXPECT_EQ(stored, (std::vector<float>{0.0f, 1.0f, 1.0f}));
  EXPECT_EQ(vx_jobs::plan::gate_mask(stored), (vx_acoustic::track::Mask{0, 1, 1}));
  EXPECT_TRUE(vx_jobs::analyze::gate_values({}).empty());

  const std::vector<Region> regions = {{{0}, {10}, RegionKind::Click},
                                       {{10}, {90}, RegionKind::Speech},
                                       {{90}, {95}, RegionKind::Click},
                                       {{95}, {99}, RegionKind::Breath}};
  EXPECT_EQ(vx_jobs::plan::click_spans(regions), (std::vector<SampleSpan>{{0, 10}, {90, 95}}));
}

struct IslandCase {
  const char* name;
  SampleSpan island;
  std::optional<double> p50;
  bool kept;
};

// Frames of 100 samples at -40, -30, NaN and -10 dB; with a median of -5 dB
// and 20 dB of murmur allowance the bar is -25 dB.
TEST(SoundSignals, LoudIslands) {
  const float rms[] = {-40.0f, -30.0f, std::nanf(""), -10.0f};
  const IslandCase cases[] = {
      {"quiet frames only", {0, 200}, -5.0, false},
      {"one loud frame", {200, 400}, -5.0, true},
      {"only a NaN frame", {250, 300}, -5.0, false},
      {"past the envelope", {400, 900}, -5.0, false},
      {"starts before zero", {-50, 100}, -5.0, false},
      {"peak exactly at the bar", {100, 200}, -10.0, true},
      {"no median level keeps all", {400, 900}, std::nullopt, true},
  };
  for (const auto& c : cases) {
    const SampleSpan islands[] = {c.island};
    const auto out = vx_jobs::plan::loud_islands(islands, rms, 100, c.p50, 20.0);
    EXPECT_EQ(out.size(), c.kept ? 1u : 0u) << c.name;
  }
  const SampleSpan order[] = {{300, 400}, {0, 100}, {200, 300}};
  EXPECT_EQ(vx_jobs::plan::loud_islands(order, rms, 100, -5.0, 20.0),
            (std::vector<SampleSpan>{{300, 400}}));
}

}  // namespace plan_inputs_test
