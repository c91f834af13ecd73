// Plan patches applied to the user's edits: what each does, the refusals in
// the system's words, and numbers too large for any plan. The plan runs at
// 1000 samples per second and 10 frames per second, so that a millisecond is
// a sample and a frame is 100 samples.

#include <gtest/gtest.h>

#include <cmath>
#include <limits>

#include "vx_jobs/plan_patch.hpp"

namespace plan_patch_apply_test {

using namespace vx_jobs::edits;
namespace plan = vx_core::schema::plan;
using vx_core::time::SampleTime;

constexpr std::int64_t kLen = 10000;

plan::Cut cut(std::int64_t a, std::int64_t b, CutLabel label = CutLabel::Pause) {
  plan::Cut c;
  c.a_in = SampleTime{a};
  c.a_out = SampleTime{b};
  c.label = label;
  c.origin = label == CutLabel::Pause ? CutOrigin::Pause : CutOrigin::Llm;
  return c;
}

// Clips [0, 2000), [3000, 6000), [7000, 10000); cuts between them.
plan::EditPlan three_clips() {
  plan::EditPlan p;
  p.source_rate = *vx_core::time::SampleRate::make(1000);
  p.fps = *vx_core::time::FrameRate::from_parts(10, 1);
  const std::int64_t edges[][2] = {{0, 2000}, {3000, 6000}, {7000, 10000}};
  for (auto [a, b] : edges) p.keeps.push_back(plan::Keep{SampleTime{a}, SampleTime{b}, a, b});
  p.cuts = {cut(2000, 3000), cut(6000, 7000, CutLabel::Retake), cut(200, 300)};
  p.cuts[2].enabled = true;
  return p;
}

// Words 200 ms apart, but 119 ms before word 3 and 120 ms before word 4.
std::vector<WordSpan> words() {
  const std::int64_t spans[][2] = {{100, 400},   {600, 900},   {1100, 1400},
                                   {1519, 1819}, {1939, 2100}, {3100, 3400}};
  std::vector<WordSpan> out;
  for (auto [a, b] : spans) out.push_back(WordSpan{a, b, a, b});
  return out;
}

struct Fixture {
  plan::EditPlan plan = three_clips();
  std::vector<WordSpan> spans = words();
  PatchContext ctx{plan, kLen, spans, nullptr};
};

std::string refusal(const PlanPatch& patch, const PlanEdits& edits = {}) {
  Fixture f;
  auto r = apply_with(edits, f.ctx, patch);
  return r ? "applied" : r.error();
}

TEST(PlanPatchApply, Refusals) {
  const double nan = std::nan("");
  const auto far = std::numeric_limits<std::int64_t>::max();
  const std::pair<PlanPatch, std::string> rows[] = {
      {SetEnabled{2000, 3000, true}, "that cut isn't switched off"},
      {SetEnabled{2000, 2999, false}, "that cut isn't in the current plan; reload the review"},
      {MoveCut{2000, 3000, -1, 3000}, "a cut needs 0 ≤ start < end ≤ 10000"},
      {AddCut{5000, 5000, false}, "a cut needs 0 ≤ start < end ≤ 10000"},
      {CutWords{5, 9, false}, "words 5–9 aren't in the transcript (6 words)"},
      {RestoreWords{3, 2}, "words 3–2 aren't in the transcript (6 words)"},
      {NudgeEdge{2000, 3000, Edge::In, nan}, "a nudge needs a number of milliseconds"},
      {NudgeEdge{2000, 3000, Edge::Out, HUGE_VAL}, "a nudge needs a number of milliseconds"},
      // Beyond what the plan can hold: refused, never wrapped or clamped.
      {NudgeEdge{2000, 3000, Edge::Out, 1e300},
       "a nudge can't move an edge further than the video is long"},
      {NudgeEdge{2000, 3000, Edge::In, -9.3e15},
       "a nudge can't move an edge further than the video is long"},
      {PlaceClip{3000, 6000, far, std::nullopt}, "that position is outside the edit"},
      {PlaceClip{3000, 6000, 4'000'000, std::nullopt}, "that position is outside the edit"},
      {MoveClip{3000, 6000, far, false}, "that position is outside the edit"},
      {MoveClip{3000, 6000, far - 1, true}, "that position is outside the edit"},
      {SetGap{1, 4294967295u}, "a gap can't be longer than an hour"},
      {SetGap{1, 36001}, "a gap can't be longer than an hour"},
      {SetGap{4, 3}, "there's no clip there"},
      {SetGap{1, 0}, "the gap is already that long"},
      {PlaceClip{3000, 6000, 2000, std::nullopt}, "the clip is already there"},
      {PlaceClip{3000, 6000, 1000, std::nullopt}, "That would overlap the clip before it."},
      {PlaceClip{3000, 5999, 2000, std::nullopt}, "that clip isn't in the edit any more"},
      {MoveClip{3000, 6000, 1000, true}, "the clip is already there"},
      {MoveClip{3000, 6000, 1000, false},
       "That would overlap another clip: drop it in a free space."},
      {Trim{3000, 6000, Edge::In, 6000, false, true}, "that would take the whole clip out"},
      {Trim{3000, 6000, Edge::In, 3000, false, true}, "the edge didn't move"},
      {Trim{3000, 6001, Edge::In, 3500, false, false},
       "that clip isn't in the current edit; reload the review"},
      {ClipToLayer{}, "clip_to_layer goes through the app's update_plan"},
      {LayerToMain{}, "layer_to_main goes through the app's update_plan"},
      {Undo{}, "undo and redo go through update_plan"},
      {Redo{}, "undo and redo go through update_plan"},
  };
  for (const auto& [patch, text] : rows) EXPECT_EQ(refusal(patch), text) << text;
  // An hour of gap is still allowed; a sample shorter than the clip too.
  EXPECT_EQ(refusal(SetGap{1, 36000}), "applied");
  EXPECT_EQ(refusal(Trim{3000, 6000, Edge::In, 5999, false, true}), "applied");
}

TEST(PlanPatchApply, SwitchingACutOffSplitsUserCutsAroundIt) {
  Fixture f;
  PlanEdits e;
  UserCut mine;
  mine.a_in = SampleTime{100};
  mine.a_out = SampleTime{500};
  mine.pin = {true, true};
  e.added = {mine};
  auto r = apply_with(e, f.ctx, SetEnabled{200, 300, false});
  ASSERT_TRUE(r) << r.error();
  const auto& added = r->first.added;
  ASSERT_EQ(added.size(), 2u);
  EXPECT_EQ(std::tuple(added[0].a_in.value, added[0].a_out.value, added[0].pin[0], added[0].pin[1]),
            std::tuple(100, 200, true, false));
  EXPECT_EQ(std::tuple(added[1].a_in.value, added[1].a_out.value, added[1].pin[0], added[1].pin[1]),
            std::tuple(300, 500, false, true));
  ASSERT_EQ(r->first.disabled.size(), 1u);
  EXPECT_EQ(r->first.disabled[0].a_in.value, 200);
  EXPECT_EQ(r->second.switched_off.size(), 1u);
  // Switched back on, it leaves the list.
  auto back = apply_with(r->first, f.ctx, SetEnabled{200, 300, true});
  ASSERT_TRUE(back);
  EXPECT_TRUE(back->first.disabled.empty());
}

TEST(PlanPatchApply, CuttingWordsFindsTheirEdges) {
  Fixture f;
  struct Row {
    std::uint32_t first, last;
    std::int64_t a_in, a_out;
    bool pin_in, pin_out;
  };
  const Row rows[] = {
      {0, 0, 0, 600, false, false},      // the first word starts the cut at 0
      {5, 5, 2100, kLen, false, false},  // the last word ends it at the media length
      {3, 3, 1459, 1939, true, false},   // 119 ms after word 2: a tight start between them
      {4, 4, 1819, 3100, false, false},  // 120 ms: the previous word's end, not tight
      {1, 2, 400, 1459, false, true},
  };
  for (auto r : rows) {
    auto got = apply_with({}, f.ctx, CutWords{r.first, r.last, true});
    ASSERT_TRUE(got) << got.error();
    ASSERT_EQ(got->first.added.size(), 1u);
    const auto& c = got->first.added[0];
    EXPECT_EQ(std::tuple(c.a_in.value, c.a_out.value, c.pin[0], c.pin[1]),
              std::tuple(r.a_in, r.a_out, r.pin_in, r.pin_out))
        << r.first << "-" << r.last;
    EXPECT_EQ(c.word_range, (WordRange{r.first, r.last}));
    EXPECT_TRUE(c.gap);
  }
}

TEST(PlanPatchApply, GapsClipsAndReset) {
  Fixture f;
  auto after_last = apply_with({}, f.ctx, SetGap{3, 5});
  ASSERT_TRUE(after_last);
  ASSERT_EQ(after_last->first.gaps.size(), 1u);
  EXPECT_EQ(after_last->first.gaps[0].at.value, std::numeric_limits<std::int64_t>::max());
  EXPECT_EQ(after_last->first.gaps[0].frames, 5u);

  // The last clip two frames later: two gap frames before it, none after.
  auto placed = apply_with({}, f.ctx, PlaceClip{7000, 10000, 5200, std::nullopt});
  ASSERT_TRUE(placed) << placed.error();
  ASSERT_EQ(placed->first.gaps.size(), 2u);
  EXPECT_EQ(std::tuple(placed->first.gaps[0].at.value, placed->first.gaps[0].frames),
            std::tuple(7000, 2u));
  EXPECT_EQ(placed->first.gaps[1].frames, 0u);
  // The middle clip cannot move later: the next clip follows it at once.
  EXPECT_EQ(apply_with({}, f.ctx, PlaceClip{3000, 6000, 2200, std::nullopt}).error(),
            "That would overlap the clip after it.");

  // The last clip dropped over the first clip's second half lands after it:
  // the order names clip middles.
  auto moved = apply_with({}, f.ctx, MoveClip{7000, 10000, 0, true});
  ASSERT_TRUE(moved) << moved.error();
  EXPECT_EQ(moved->first.order, (std::vector<std::int64_t>{1000, 8500, 4500}));
  PlanEdits only_order;
  only_order.order = {8500, 1000, 4500};
  auto reset = apply_with(only_order, f.ctx, Reset{});
  ASSERT_TRUE(reset);
  EXPECT_TRUE(reset->first.empty());

  // An exact trim remembers its edge.
  auto trimmed = apply_with({}, f.ctx, Trim{3000, 6000, Edge::Out, 5500, false, true});
  ASSERT_TRUE(trimmed) << trimmed.error();
  EXPECT_EQ(trimmed->first.exact, std::vector<std::int64_t>{5500});
  EXPECT_EQ(trimmed->first.added[0].pin, (std::array<bool, 2>{true, false}));
}

TEST(PlanPatchSupport, QuietRunsAndQuietestPoints) {
  std::vector<float> lv(12, 0.0f);
  lv[5] = lv[6] = lv[7] = -60.0f;
  EXPECT_EQ(quiet_run_after(10, 3, lv, 0, 90, -50), 50);
  EXPECT_EQ(quiet_run_after(10, 3, lv, 0, 80, -50), std::nullopt);
  EXPECT_EQ(quiet_run_before(10, 3, lv, 0, 80, -50), 80);
  LevelTrack track{{0.5f, 0.2f, 0.2f, 0.9f}, 100};
  EXPECT_EQ(quietest_point(&track, 0, 400), 150);
  EXPECT_EQ(quietest_point(&track, 160, 400), 160);
  EXPECT_EQ(quietest_point(nullptr, 0, 401), 200);
  EXPECT_EQ(quietest_point(&track, 900, 1000), 950);
  LevelTrack zeros{{0.0f, -0.0f}, 100};
  EXPECT_EQ(quietest_point(&zeros, 0, 200), 150);
  EXPECT_TRUE(check_cut_range(0, kLen, kLen));
  EXPECT_FALSE(check_cut_range(5, 5, kLen));
  EXPECT_EQ(check_cut_range(-1, 5, kLen).error(), "a cut needs 0 ≤ start < end ≤ 10000");
  const auto w = words();
  EXPECT_EQ(word_range_in(w, 200, 1000), (std::pair<std::uint32_t, std::uint32_t>{0, 1}));
  EXPECT_EQ(word_range_in(w, 5000, 6000), std::nullopt);
  const auto p = three_clips();
  EXPECT_EQ(kept_because_text(65300, 1000, p.keeps, 1000),
            "1:05.30 in the original, 0:08.00 in the edit");
  EXPECT_EQ(kept_because_text(3500, 1000, p.keeps, 1000),
            "0:03.50 in the original, 0:02.50 in the edit");
}

}  // namespace plan_patch_apply_test
