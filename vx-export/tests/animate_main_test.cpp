// The main clips' animations on their way out: evaluated per output frame
// (entrances and exits giving way to transitions), folded into the render's
// zoom, and baked into editor timelines' motion keys.

#include <gtest/gtest.h>

#include <cmath>
#include <string>

#include "analysed_job.hpp"
#include "vx_animate/eval.hpp"
#include "vx_export/animate_main.hpp"
#include "vx_export/export_main_cover.hpp"

namespace animate_main_test {

namespace an = vx_jobs::animate;
using vx_animate::Kind;
using vx_core::schema::plan::EditPlan;

vx_animate::Preset preset(std::string id, Kind kind, double dur, vx_animate::Track track) {
  vx_animate::Preset p;
  p.id = std::move(id);
  p.kind = kind;
  p.dur = dur;
  p.tracks = {std::move(track)};
  return p;
}

const vx_animate::Catalog& catalog() {
  using vx_animate::Key;
  using vx_animate::Prop;
  using vx_animate::Track;
  using vx_animate::Unit;
  static const vx_animate::Catalog c{{
      preset("fade", Kind::In, 0.4, Track{Prop::Opacity, Unit::S, {Key{0, 0.0}, Key{1, 1.0}}}),
      preset("fade_out", Kind::Out, 0.4, Track{Prop::Opacity, Unit::S, {Key{0, 1.0}, Key{1, 0.0}}}),
      preset("hold_zoom", Kind::Combo, 0, Track{Prop::Scale, Unit::S, {Key{0, 1.2}}}),
      preset("blurred", Kind::Combo, 0, Track{Prop::Blur, Unit::U, {Key{0, 5.0}}}),
  }};
  return c;
}

vx_animate::Slot slot(std::string id) {
  vx_animate::Slot s;
  s.preset = std::move(id);
  return s;
}

// Two one-second keeps at 48 kHz and 30 frames a second.
EditPlan two_keeps() {
  EditPlan plan;
  plan.source_rate = *vx_core::time::SampleRate::make(48000);
  plan.fps = *vx_core::time::FrameRate::from_parts(30, 1);
  plan.keeps = {{{0}, {48000}, 0, 0}, {{96000}, {144000}, 0, 0}};
  return plan;
}

TEST(MainStates, EntrancesAndExitsGiveWayToTransitions) {
  const EditPlan plan = two_keeps();
  const auto frames = vx_jobs::export_::keep_frames(plan);
  ASSERT_EQ(frames.size(), 60u);
  an::Entry first{0, 48000, {}, false};
  first.animation.out = slot("fade_out");
  an::Entry second{96000, 144000, {}, false};
  second.animation.in = slot("fade");
  const std::vector<an::Entry> entries{first, second};
  const auto count_in = [](const std::vector<an::TimedState>& s, double from, double to) {
    return std::ranges::count_if(s,
                                 [&](const auto& ts) { return from <= ts.first && ts.first < to; });
  };

  const auto plain = an::main_states(entries, plan, frames, 1080, 1920, {}, catalog());
  // A third of a second of exit at the end of keep 0 (its first frame at
  // rest), a third of entrance at the start of keep 1.
  EXPECT_EQ(count_in(plain, 0, 1), 9);
  EXPECT_EQ(count_in(plain, 1, 2), 10);
  EXPECT_DOUBLE_EQ(plain.front().first, 0.7);
  ASSERT_EQ(plain.size(), 19u);
  EXPECT_DOUBLE_EQ(plain[9].first, 1);
  EXPECT_DOUBLE_EQ(plain[9].second.opacity, 0);
  EXPECT_NEAR(plain[10].second.opacity, 0.1, 1e-12);

  const std::uint64_t join[] = {0};
  const auto joined = an::main_states(entries, plan, frames, 1080, 1920, join, catalog());
  EXPECT_TRUE(joined.empty());

  auto over = entries;
  over[1].over_transitions = true;
  const auto kept = an::main_states(over, plan, frames, 1080, 1920, join, catalog());
  EXPECT_EQ(count_in(kept, 0, 1), 0);
  EXPECT_EQ(count_in(kept, 1, 2), 10);

  // An entry of another range, and frames of keeps the plan does not have.
  const std::vector<std::pair<std::int64_t, std::size_t>> stray{{0, 7}};
  EXPECT_TRUE(an::main_states(entries, plan, stray, 1080, 1920, {}, catalog()).empty());
  EXPECT_TRUE(an::main_states({}, plan, frames, 1080, 1920, {}, catalog()).empty());
}

TEST(MainStates, BestCoveringEntry) {
  const std::vector<an::Entry> entries{
      {0, 100, {}, false}, {50, 150, {}, false}, {200, 300, {}, false}};
  EXPECT_EQ(an::of_range(entries, 0, 100), &entries[0]);
  EXPECT_EQ(an::of_range(entries, 50, 100), &entries[1]);  // equal overlap: the later one
  EXPECT_EQ(an::of_range(entries, 100, 200), &entries[1]);
  EXPECT_EQ(an::of_range(entries, 150, 200), nullptr);
}

an::TimedState scaled(double t, double s, double dx = 0, double dy = 0) {
  vx_animate::AnimState st;
  st.scale_x = st.scale_y = s;
  st.dx = dx;
  st.dy = dy;
  return {t, st};
}

TEST(MergeZoom, SpansExpressionsAndCentres) {
  const vx_render::video::Region whole{0, 0, 1, 1};
  const auto one = an::merge_zoom(std::nullopt, {scaled(1.0, 1.2)}, whole, 100, 100);
  ASSERT_TRUE(one);
  EXPECT_EQ(one->expr, "1+between(t\\,0.999500\\,1.032833)");
  ASSERT_EQ(one->keys.size(), 1u);
  EXPECT_DOUBLE_EQ(one->keys[0].zoom, 1.2);
  EXPECT_NEAR(one->keys[0].cx, 0.5, 1e-12);
  EXPECT_DOUBLE_EQ(one->max_zoom, 1.2);

  const auto three = an::merge_zoom(
      std::nullopt, {scaled(1.0, 1.2), scaled(1.1, 1.3), scaled(2.0, 1.2), scaled(3.0, 1.2)}, whole,
      100, 100);
  ASSERT_TRUE(three);
  const std::string a = "between(t\\,0.999500\\,1.199500)", b = "between(t\\,1.999500\\,2.099500)",
                    c = "between(t\\,2.999500\\,3.099500)";
  EXPECT_EQ(three->expr, "1+(" + a + "+(" + b + "+" + c + "))");
  EXPECT_DOUBLE_EQ(three->max_zoom, 1.3);

  // Over an existing zoom key at the same time: the scales multiply, and a
  // shift of the picture moves the fixed point.
  vx_render::video::Motion zoom;
  zoom.expr = "1+between(t\\,0\\,2)";
  zoom.keys = {{1.0, 1.5, 0.5, 0.5}, {1.5, 1.5, 0.5, 0.5}};
  zoom.max_zoom = 1.5;
  const auto merged = an::merge_zoom(zoom, {scaled(1.0002, 2, 10, 0)}, whole, 100, 100);
  ASSERT_TRUE(merged);
  ASSERT_EQ(merged->keys.size(), 2u);
  EXPECT_DOUBLE_EQ(merged->keys[0].zoom, 3);
  EXPECT_NEAR(merged->keys[0].cx, (0.5 * -0.5 + 1.5 * (0.5 * -1 + 0.1)) / -2, 1e-12);
  EXPECT_DOUBLE_EQ(merged->keys[1].zoom, 1.5);
  EXPECT_DOUBLE_EQ(merged->max_zoom, 3);

  // Fades alone leave the zoom as it was; a shrink alone adds nothing.
  vx_animate::AnimState faded;
  faded.opacity = 0.5;
  const auto same = an::merge_zoom(zoom, {{1.0, faded}}, whole, 100, 100);
  ASSERT_TRUE(same);
  EXPECT_EQ(same->expr, zoom.expr);
  EXPECT_EQ(same->keys.size(), 2u);
  EXPECT_FALSE(an::merge_zoom(std::nullopt, {{1.0, faded}}, whole, 100, 100));
  EXPECT_FALSE(an::merge_zoom(std::nullopt, {scaled(1.0, 0.8)}, whole, 100, 100));
  EXPECT_EQ(an::balanced_sum({}), "0");
}

TEST(NleBake, SimplifiedKeys) {
  std::vector<an::BakedKey> still(10, an::BakedKey{0, 1.2, 0, 0, 0, 1});
  for (std::size_t i = 0; i < still.size(); ++i) still[i].frame = static_cast<std::int64_t>(i);
  EXPECT_EQ(an::simplified(still), (std::vector<an::BakedKey>{still[0]}));
  std::vector<an::BakedKey> ramp = still;
  for (auto& k : ramp) k.opacity = k.frame / 9.0;
  EXPECT_EQ(an::simplified(ramp), (std::vector<an::BakedKey>{ramp.front(), ramp.back()}));
  ramp[4].x = 0.01;  // a bump off the line stays, with the keys that lead to it
  const auto bumped = an::simplified(ramp);
  EXPECT_EQ(bumped.size(), 5u);
  EXPECT_TRUE(std::ranges::find(bumped, ramp[4]) != bumped.end());
}

// A constant scale over the whole first clip bakes into one key; a clip
// whose only slot is a loop, at rest, keeps the motion it had.
TEST(NleBake, ConstantScaleIsOneKey) {
  analysed_job::Job job;
  const EditPlan plan = job.reviewed_plan();
  ASSERT_GE(plan.keeps.size(), 2u);
  an::MainEdits edits;
  an::Entry zoomed{plan.keeps[0].a_in.value, plan.keeps[0].a_out.value, {}, false};
  zoomed.animation.combo = slot("hold_zoom");
  an::Entry looped{plan.keeps[1].a_in.value, plan.keeps[1].a_out.value, {}, false};
  looped.animation.loop = slot("not_here");
  edits.clips = {zoomed, looped};
  ASSERT_TRUE(an::save(job.analysis.dir.user_stage("review"), edits));

  std::vector<std::optional<vx_nle::ClipMotion>> given(plan.keeps.size());
  given[1] = vx_nle::ClipMotion{{{0, 1.1, 0.1, 0, 0, 1}}, {}};
  const auto baked = an::nle_bake(job.analysis, plan, plan, given, {}, catalog());
  EXPECT_TRUE(baked.warnings.empty());
  ASSERT_EQ(baked.motion.size(), plan.keeps.size());
  ASSERT_TRUE(baked.motion[0]);
  ASSERT_EQ(baked.motion[0]->keys.size(), 1u);
  EXPECT_EQ(baked.motion[0]->keys[0].at, 0);
  EXPECT_NEAR(baked.motion[0]->keys[0].scale, 1.2, 1e-12);
  EXPECT_EQ(baked.motion[0]->keys[0].opacity, 1);
  ASSERT_EQ(baked.motion[0]->effects.size(), 1u);
  EXPECT_EQ(baked.motion[0]->effects[0].name, "Combo");
  ASSERT_TRUE(baked.motion[1]);
  EXPECT_EQ(baked.motion[1]->keys.size(), 1u);
  EXPECT_EQ(baked.motion[1]->keys[0].x, 0.1);
  EXPECT_TRUE(baked.motion[1]->effects.empty());

  // What timelines cannot carry is said once.
  edits.clips[0].animation.combo = slot("blurred");
  ASSERT_TRUE(an::save(job.analysis.dir.user_stage("review"), edits));
  const auto blurred = an::nle_bake(job.analysis, plan, plan, given, {}, catalog());
  ASSERT_EQ(blurred.warnings.size(), 1u);
  EXPECT_TRUE(blurred.warnings[0].starts_with("Editor timelines can't carry some"));

  // Without animations the motion comes back as given, sized to the plan.
  ASSERT_TRUE(an::save(job.analysis.dir.user_stage("review"), an::MainEdits{}));
  const auto none = an::nle_bake(job.analysis, plan, plan, {}, {}, catalog());
  EXPECT_EQ(none.motion.size(), plan.keeps.size());
  EXPECT_TRUE(std::ranges::none_of(none.motion, [](const auto& m) { return m.has_value(); }));
}

}  // namespace animate_main_test
