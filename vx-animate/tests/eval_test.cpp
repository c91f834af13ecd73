// Evaluating animations over small hand-made catalogues: the slots' timing
// on an item, entrances, exits, loops with their ramps, per-unit stagger
// and phase, easing choices, directions and the procedural effects.

#include <gtest/gtest.h>

#include <cmath>
#include <string>

#include "../../vx-jobs/tests/record_support.hpp"
#include "vx_animate/eval.hpp"
#include "vx_animate/eval_json.hpp"
#include "vx_animate/state_json.hpp"

namespace eval_test {

using namespace vx_animate;

const Ease kOut = Ease::bezier(0.33, 1, 0.68, 1);

Preset preset(std::string id, Kind kind, double dur, std::vector<Track> tracks) {
  Preset p;
  p.id = std::move(id);
  p.kind = kind;
  p.dur = dur;
  p.tracks = std::move(tracks);
  return p;
}

Key key(double t, Amount v, Ease e = {}) {
  return Key{t, v, std::nullopt, e};
}

const Catalog& catalog() {
  static const Catalog c = [] {
    Catalog c;
    Preset rise =
        preset("rise", Kind::In, 0.45,
               {Track{Prop::Opacity, Unit::S, {key(0, 0.0, kOut), key(1, 1.0), key(1, 1.0)}},
                Track{Prop::Along, Unit::S, {key(0, {-0.15, -0.3, -1}, kOut), key(1, 0.0)}}});
    rise.params = {Param::Dir8, Param::Strength};
    c.presets.push_back(rise);
    c.presets.push_back(With::text(
        preset("word_rise", Kind::In, 0.6,
               {Track{Prop::Opacity, Unit::S, {key(0, 0.0, kOut), key(1, 1.0), key(1, 1.0)}}}),
        0.05));
    Preset slide = preset("slide", Kind::In, 0.45,
                          {Track{Prop::Along, Unit::Off, {key(0, -1.0), key(1, 0.0)}}});
    slide.params = {Param::Dir4, Param::Distance};
    c.presets.push_back(slide);
    Preset sway =
        preset("sway", Kind::In, 0.5, {Track{Prop::Along, Unit::S, {key(0, -1.0), key(1, 0.0)}}});
    sway.params = {Param::DirLr};
    c.presets.push_back(sway);
    c.presets.push_back(
        preset("fade", Kind::In, 0.4, {Track{Prop::Opacity, Unit::S, {key(0, 0.0), key(1, 1.0)}}}));
    Preset glitch_in = preset("glitch_in", Kind::In, 0.4, {});
    glitch_in.special = special::Glitch{0.02, 0.03, 2, 0};
    c.presets.push_back(glitch_in);
    c.presets.push_back(preset("fade_out", Kind::Out, 0.5,
                               {Track{Prop::Opacity, Unit::S, {key(0, 1.0), key(1, 0.0)}}}));
    c.presets.push_back(preset(
        "drift", Kind::Loop, 0.8,
        {Track{Prop::Tx, Unit::S, {key(0, 0.5)}}, Track{Prop::Scale, Unit::S, {key(0, 1.3)}}}));
    Preset glitch = preset("glitch", Kind::Loop, 1.5, {});
    glitch.special = special::Glitch{{0.01, 0.02, 0.04}, {0.015, 0.03, 0.06}, 1, 3};
    c.presets.push_back(glitch);
    c.presets.push_back(
        With::text(preset("color_wave", Kind::Loop, 2,
                          {Track{Prop::Hue, Unit::S, {key(0, 0.0), key(1, 360.0)}}}),
                   std::nullopt));
    Preset wave = With::text(preset("wave", Kind::Loop, 1.5, {}), std::nullopt);
    wave.special = special::Sine{Prop::Ty, Amount{4, 8, 14}};
    c.presets.push_back(wave);
    Preset pendulum = preset("pendulum", Kind::Loop, 2, {});
    pendulum.special = special::Pendulum{10, 2, 0.5};
    c.presets.push_back(pendulum);
    Preset flicker = preset("flicker", Kind::Loop, 4, {});
    flicker.special = special::Flicker{0.08};
    c.presets.push_back(flicker);
    Preset wiggle = preset("wiggle", Kind::Loop, 2, {});
    wiggle.special = special::Wiggle{4, 0.02};
    c.presets.push_back(wiggle);
    Preset shake =
        preset("shake", Kind::Combo, 0, {Track{Prop::Tx, Unit::U, {key(0, 0.0), key(1, 10.0)}}});
    shake.edge_hide = Amount{6, 10, 20};
    shake.clip = ClipShape::Rest;
    shake.perspective = 2;
    c.presets.push_back(shake);
    return c;
  }();
  return c;
}

// 3 s at 30 fps, a 400 by 200 item in the middle of a portrait canvas.
Ctx ctx(std::int64_t frames = 90) {
  return Ctx{{30, 1}, {frames, 30}, {1080, 1920}, Geom{540, 960, 400, 200, 0}, false};
}

Slot slot(std::string id) {
  Slot s;
  s.preset = std::move(id);
  return s;
}

Animation in(Slot s) {
  Animation a;
  a.in = std::move(s);
  return a;
}

Animation loop(Slot s) {
  Animation a;
  a.loop = std::move(s);
  return a;
}

TEST(Eval, EntranceFromBelowFadingIn) {
  const Animation a = in(slot("rise"));
  const Timing tm = timing(catalog(), a, ctx());
  EXPECT_DOUBLE_EQ(tm.in_s, 0.45);
  EXPECT_DOUBLE_EQ(tm.hold_s, 2.55);
  const AnimState first = eval(catalog(), a, ctx(), 0);
  EXPECT_DOUBLE_EQ(first.dy, 60);  // 0.3 of the item's height below, moving up
  EXPECT_DOUBLE_EQ(first.dx, 0);
  EXPECT_DOUBLE_EQ(first.opacity, 0);
  EXPECT_FALSE(eval(catalog(), a, ctx(), 13).is_rest());
  for (std::int64_t f : {14, 15, 45, 89, 90})
    EXPECT_TRUE(eval(catalog(), a, ctx(), f).is_rest()) << f;
  EXPECT_TRUE(eval(catalog(), a, ctx(), -1).is_rest());

  Slot punchy = slot("rise");
  punchy.strength = Strength::Punchy;
  punchy.dir = Dir::Left;  // from the right, by the item's width
  const AnimState p = eval(catalog(), in(punchy), ctx(), 0);
  EXPECT_DOUBLE_EQ(p.dx, 400);
  EXPECT_DOUBLE_EQ(p.dy, 0);
}

TEST(Eval, TimingOfShortItems) {
  struct Case {
    std::int64_t frames;
    std::optional<std::array<std::int64_t, 2>> in_dur, out_dur, loop_dur;
    bool bypass;
    double in_s, out_s;
    bool skipped;
  } cases[] = {
      {5, {}, {}, {}, true, 5.0 / 30 / 3, 0, false},  // 5 frames: too short to animate
      {15,
       std::array<std::int64_t, 2>{2, 5},
       std::array<std::int64_t, 2>{2, 5},
       {},
       false,
       0.25,
       0.25,
       false},
      // A one-second hold cannot carry half of a three-second loop.
      {90, std::array<std::int64_t, 2>{1, 1}, std::array<std::int64_t, 2>{1, 1},
       std::array<std::int64_t, 2>{3, 1}, false, 1, 1, true},
      // Lengths clamp to [0.1, 3]; [30, 0] reads as 30 seconds.
      {300,
       std::array<std::int64_t, 2>{1, 100},
       std::array<std::int64_t, 2>{30, 0},
       {},
       false,
       0.1,
       3,
       false},
  };
  for (const auto& c : cases) {
    Animation a;
    a.in = slot("fade");
    a.in->dur = c.in_dur;
    if (c.out_dur) {
      a.out = slot("fade_out");
      a.out->dur = c.out_dur;
    }
    if (c.loop_dur) {
      a.loop = slot("drift");
      a.loop->dur = c.loop_dur;
    }
    const Timing tm = timing(catalog(), a, ctx(c.frames));
    EXPECT_EQ(tm.bypass, c.bypass) << c.frames;
    EXPECT_NEAR(tm.in_s, c.in_s, 1e-12) << c.frames;
    EXPECT_NEAR(tm.out_s, c.out_s, 1e-12) << c.frames;
    EXPECT_EQ(tm.loop_skipped, c.skipped) << c.frames;
    EXPECT_EQ(tm.loop_window.has_value(), c.loop_dur && !c.skipped) << c.frames;
    if (c.bypass) {
      for (std::int64_t f = 0; f < c.frames; ++f)
        EXPECT_TRUE(eval(catalog(), a, ctx(c.frames), f).is_rest());
    }
    if (c.skipped) {
      for (std::int64_t f = 30; f < 60; ++f)
        EXPECT_TRUE(eval(catalog(), a, ctx(c.frames), f).is_rest());
    }
  }
}

TEST(Eval, LoopRampsInAndOut) {
  const Animation a = loop(slot("drift"));
  const Timing tm = timing(catalog(), a, ctx());
  ASSERT_TRUE(tm.loop_window);
  EXPECT_EQ(*tm.loop_window, (std::array<double, 2>{0, 3}));
  EXPECT_DOUBLE_EQ(tm.period, 0.8);
  const AnimState one = eval(catalog(), a, ctx(), 1);
  EXPECT_NEAR(one.dx, 200.0 / 3, 1e-9);
  EXPECT_NEAR(one.scale_x, 1.1, 1e-12);
  EXPECT_TRUE(eval(catalog(), a, ctx(), 0).is_rest());
  EXPECT_DOUBLE_EQ(eval(catalog(), a, ctx(), 3).dx, 200);
  EXPECT_NEAR(eval(catalog(), a, ctx(), 88).dx, 200.0 / 3 * 2, 1e-9);
  EXPECT_TRUE(eval(catalog(), a, ctx(), 90).is_rest());
}

TEST(Eval, ExitFromItsFirstFrameToTheEnd) {
  Animation a;
  a.out = slot("fade_out");
  EXPECT_DOUBLE_EQ(eval(catalog(), a, ctx(), 74).opacity, 1);
  EXPECT_TRUE(eval(catalog(), a, ctx(), 74).is_rest());
  EXPECT_DOUBLE_EQ(eval(catalog(), a, ctx(), 75).opacity, 1);  // progress 0
  EXPECT_NEAR(eval(catalog(), a, ctx(), 84).opacity, 0.4, 1e-12);
  EXPECT_DOUBLE_EQ(eval(catalog(), a, ctx(), 90).opacity, 0);  // t = len: the final state
  EXPECT_TRUE(eval(catalog(), a, ctx(), 91).is_rest());
}

TEST(Eval, StaggerAndPhaseOfUnits) {
  const Animation a = in(slot("word_rise"));
  // 0.05 s apart, each of five units lasts 0.4 s: at 0.2 s unit 0 is halfway.
  EXPECT_DOUBLE_EQ(eval_unit(catalog(), a, ctx(), 6, 0, 5).opacity, kOut.at(0.5));
  EXPECT_DOUBLE_EQ(eval_unit(catalog(), a, ctx(), 6, 4, 5).opacity, 0);
  EXPECT_DOUBLE_EQ(eval_unit(catalog(), a, ctx(), 6, 2, 5).opacity, kOut.at(0.25));
  // One unit: no stagger, the whole 0.6 s.
  EXPECT_DOUBLE_EQ(eval(catalog(), a, ctx(), 6).opacity, kOut.at(0.2 / 0.6));

  const Animation hue = loop(slot("color_wave"));
  const double want[] = {90, 0, 270, 180};
  for (std::uint32_t u = 0; u < 4; ++u)
    EXPECT_NEAR(eval_unit(catalog(), hue, ctx(), 15, u, 4).hue, want[u], 1e-9) << u;

  // A text special's sine is shifted by each unit's share of the cycle.
  const Animation wave = loop(slot("wave"));
  const double u = 1080.0 / 1080;
  EXPECT_NEAR(eval_unit(catalog(), wave, ctx(), 30, 0, 4).dy, std::sin(2.0 / 3 * 2 * M_PI) * 8 * u,
              1e-9);
  EXPECT_NEAR(eval_unit(catalog(), wave, ctx(), 30, 1, 4).dy,
              std::sin((2.0 / 3 - 0.25) * 2 * M_PI) * 8 * u, 1e-9);
}

TEST(Eval, EasingChoices) {
  Slot smooth = slot("rise");
  smooth.easing = EaseChoice::Smooth;
  Slot linear = slot("rise");
  linear.easing = EaseChoice::Linear;
  for (std::int64_t f = 0; f < 14; ++f) {
    EXPECT_EQ(eval(catalog(), in(smooth), ctx(), f), eval(catalog(), in(slot("rise")), ctx(), f));
    const double p = f / 30.0 / 0.45;
    EXPECT_NEAR(eval(catalog(), in(linear), ctx(), f).dy, 60 * (1 - p), 1e-9) << f;
  }
  EXPECT_EQ(ease_override(EaseChoice::Default, false), std::nullopt);
  EXPECT_EQ(ease_override(EaseChoice::Bouncy, true), Ease::spring_rev(0.5, 0.3));
}

TEST(Eval, Directions) {
  Slot left = slot("fade");
  left.dir = Dir::Left;  // a preset without directions ignores it
  EXPECT_EQ(eval(catalog(), in(left), ctx(), 3), eval(catalog(), in(slot("fade")), ctx(), 3));
  // "dir_lr" without a direction moves left: it comes in from the right.
  EXPECT_DOUBLE_EQ(eval(catalog(), in(slot("sway")), ctx(), 0).dx, 400);
  // Off the canvas: the item's far edge plus 2 % of the canvas side.
  Slot up = slot("slide");
  up.dir = Dir::Up;
  EXPECT_DOUBLE_EQ(eval(catalog(), in(up), ctx(), 0).dy, 960 + 100 + 0.02 * 1920);
  up.distance = Distance::Short;
  EXPECT_DOUBLE_EQ(eval(catalog(), in(up), ctx(), 0).dy, 200);
  Slot corner = slot("slide");
  corner.dir = Dir::DownRight;
  Ctx turned = ctx();
  turned.item.rotation = 90;  // the bounding box is 200 by 400
  const AnimState d = eval(catalog(), in(corner), turned, 0);
  const double off = std::min(1080 - (540 - 100) + 0.02 * 1080, 1920 - (960 - 200) + 0.02 * 1920);
  EXPECT_NEAR(d.dx, -off, 1e-9);
  EXPECT_NEAR(d.dy, -off, 1e-9);
}

TEST(Eval, UnknownPresetsAndWrongKinds) {
  Animation a;
  a.in = slot("nope");
  a.out = slot("fade");  // an entrance in the exit's place
  a.loop = slot("rise");
  const Timing tm = timing(catalog(), a, ctx());
  EXPECT_EQ(tm.in_s, 0);
  EXPECT_EQ(tm.out_s, 0);
  EXPECT_FALSE(tm.loop_window);
  for (std::int64_t f : {0, 45, 89}) EXPECT_TRUE(eval(catalog(), a, ctx(), f).is_rest());
  // The shared catalogue does not hold these hand-made ids.
  EXPECT_TRUE(eval(cat(), in(slot("zz_not_a_preset")), ctx(), 0).is_rest());
}

TEST(Eval, LoopGlitchBurst) {
  Animation a = loop(slot("glitch"));
  for (std::int64_t f = 0; f < 90; ++f) {
    const AnimState st = eval(catalog(), a, ctx(), f);
    if (f != 1 && f != 2) {
      EXPECT_FALSE(st.glitch) << f;
      continue;
    }
    ASSERT_TRUE(st.glitch) << f;
    const std::uint32_t seed = lowbias32(97 + static_cast<std::uint32_t>(f));
    EXPECT_EQ(st.glitch->seed, seed);
    const double J = f / 3.0;
    EXPECT_NEAR(st.glitch->rgb, ((seed & 1) ? -1 : 1) * 0.02 * 400 * J, 1e-9);
    EXPECT_NEAR(st.glitch->slice, 0.03 * 400 * J, 1e-9);
  }
  // An entrance glitch comes in steps of its hold.
  const Animation gi = in(slot("glitch_in"));
  EXPECT_DOUBLE_EQ(eval(catalog(), gi, ctx(), 0).opacity, 0);
  EXPECT_DOUBLE_EQ(eval(catalog(), gi, ctx(), 1).opacity, 0);
  EXPECT_NEAR(eval(catalog(), gi, ctx(), 3).opacity, 2.0 / 30 / 0.4, 1e-12);
}

TEST(Eval, ProceduralEffects) {
  // The pendulum swings from the top centre and fades over its first 0.5 s.
  const AnimState pend = eval(catalog(), loop(slot("pendulum")), ctx(), 6);
  EXPECT_EQ(pend.pivot, (std::array<double, 2>{0.5, 0}));
  EXPECT_NEAR(pend.rotation, std::sin(0.2 * 2 * M_PI / 2) * 10, 1e-9);
  EXPECT_NEAR(pend.opacity, 0.2 / 0.5, 1e-9);

  // Flicker: brief dips to 0.15, fewer than three a second, the same each run.
  const Animation fl = loop(slot("flicker"));
  int dips = 0;
  for (std::int64_t f = 3; f < 87; ++f) {
    const double o = eval(catalog(), fl, ctx(), f).opacity;
    EXPECT_TRUE(o == 1 || std::abs(o - 0.15) < 1e-12) << f << " " << o;
    dips += o < 1 && eval(catalog(), fl, ctx(), f - 1).opacity == 1;
    EXPECT_EQ(o, eval(catalog(), fl, ctx(), f).opacity);
  }
  EXPECT_GT(dips, 0);
  EXPECT_LT(dips, 3 * 3);
  Slot other = slot("flicker");
  other.seed = 5;
  bool differs = false;
  for (std::int64_t f = 3; f < 87; ++f)
    differs |=
        eval(catalog(), loop(other), ctx(), f).opacity != eval(catalog(), fl, ctx(), f).opacity;
  EXPECT_TRUE(differs);

  // Wiggle stays within its amplitudes and moves smoothly.
  const Animation wg = loop(slot("wiggle"));
  for (std::int64_t f = 3; f < 87; ++f) {
    const AnimState s = eval(catalog(), wg, ctx(), f);
    EXPECT_LE(std::abs(s.rotation), 4);
    EXPECT_LE(std::abs(s.dx), 0.02 * 400);
    EXPECT_LE(std::abs(s.dy), 0.02 * 200);
    EXPECT_LT(std::abs(s.rotation - eval(catalog(), wg, ctx(), f + 1).rotation), 1);
  }
}

TEST(Eval, ComboOnTheMainClip) {
  Animation a;
  a.combo = slot("shake");
  Ctx main = ctx();
  main.item = Geom{540, 960, 1080, 1920, 0};
  main.main = true;
  const AnimState half = eval(catalog(), a, main, 45);
  EXPECT_DOUBLE_EQ(half.dx, 5);  // 10 u at the end, u = 1
  // Zoomed so that the shake never shows the edges: 2 × 10 u of the width.
  EXPECT_DOUBLE_EQ(half.scale_x, 1 + 2 * 10.0 / 1080);
  EXPECT_EQ(half.perspective, 1920 * 2);
  ASSERT_TRUE(half.clip);
  EXPECT_EQ(half.clip->shape, ClipShape::Rest);
  EXPECT_FALSE(half.is_rest());
  main.main = false;
  EXPECT_DOUBLE_EQ(eval(catalog(), a, main, 45).scale_x, 1);
}

TEST(Ease, Curves) {
  struct Case {
    Ease e;
    double x, want;
  } cases[] = {
      {Ease::bezier(0.33, 1, 0.68, 1), 0, 0},
      {Ease::bezier(0.33, 1, 0.68, 1), 1, 1},
      {Ease::bezier(0.33, 1, 0.68, 1), 2, 1},
      {Ease::bezier(0, 0, 1, 1), 0.3, 0.3},
      {Ease::bezier(0.42, 0, 0.58, 1), 0.5, 0.5},
      {Ease::linear(), -1, 0},
      {ease::Curve{ease::Step{}}, 0.99, 0},
      {ease::Curve{ease::Step{}}, 1, 1},
      {ease::Curve{ease::StepEnd{}}, 0, 0},
      {ease::Curve{ease::StepEnd{}}, 0.01, 1},
      {ease::Curve{ease::OutElastic{}}, 0.1, 1.25},
      {ease::Curve{ease::InElastic{}}, 0.9, 1 - 1.25},
      {ease::Curve{ease::OutBounce{}}, 1, 1},
      {ease::Curve{ease::OutBounce{}}, 0.2, 7.5625 * 0.04},
      {ease::Curve{ease::InBounce{}}, 0, 0},
      {Ease::out_back(1.70158), 1, 1},
      {Ease::in_back(2), 0.5, 3 * 0.125 - 2 * 0.25},
      {Ease::spring(0.5, 0.3), 1, 1},
      {Ease::spring(0.5, 1.0), 1, 1},
  };
  for (const auto& c : cases) EXPECT_NEAR(c.e.at(c.x), c.want, 1e-12) << c.x;
  EXPECT_NEAR(Ease::spring(0.5, 0.3).at(0.75), 1.044, 1e-3);  // it overshoots
  EXPECT_NEAR(Ease::spring_rev(0.5, 0.3).at(0.25), 1 - Ease::spring(0.5, 0.3).at(0.75), 1e-15);
  // A flat-ended curve that Newton's method cannot follow still lands.
  const Ease flat = Ease::bezier(1, 0, 0, 1);
  EXPECT_NEAR(flat.at(0.5), 0.5, 1e-9);
  EXPECT_LT(flat.at(0.01), 0.01);
}

TEST(Track, Sampling) {
  const UnitScale none{};
  EXPECT_EQ((Track{Prop::Opacity, Unit::S, {}}).sample(0.5, 1, {}, {}, none), 1);
  EXPECT_EQ((Track{Prop::Tx, Unit::S, {}}).sample(0.5, 1, {}, {}, none), 0);
  // Each key scales by its own unit, else by the track's.
  const UnitScale h{200, 900, 2, 1920, 150};
  Track t{Prop::Ty, Unit::S, {Key{0, 1.0, Unit::U, {}}, Key{1, 1.0, std::nullopt, {}}}};
  EXPECT_DOUBLE_EQ(t.sample(0, 1, {}, {}, h), 2);
  EXPECT_DOUBLE_EQ(t.sample(0.5, 1, {}, {}, h), 101);
  EXPECT_DOUBLE_EQ(t.sample(7, 1, {}, {}, h), 200);
  // Two keys at one t: the value is reached there and held.
  Track held{Prop::Opacity, Unit::S, {key(0, 0.0), key(0.5, 1.0), key(0.5, 1.0), key(1, 0.0)}};
  EXPECT_DOUBLE_EQ(held.sample(0.5, 1, {}, {}, none), 1);
  EXPECT_DOUBLE_EQ(held.sample(0.75, 1, {}, {}, none), 0.5);
  // The preset's overshoot replaces the back ease's own, unless overridden.
  Track back{Prop::Scale, Unit::S, {key(0, 0.0, Ease::in_back(1)), key(1, 1.0)}};
  EXPECT_DOUBLE_EQ(back.sample(0.5, 1, {}, 3.0, none), Ease::in_back(3).at(0.5));
  EXPECT_DOUBLE_EQ(back.sample(0.5, 1, Ease::linear(), 3.0, none), 0.5);
}

TEST(State, RestTest) {
  AnimState s;
  EXPECT_TRUE(s.is_rest());
  s.pivot = {0, 1};
  s.perspective = 900;
  EXPECT_TRUE(s.is_rest());
  s.clip = ClipState{ClipShape::Inset, 1, Dir::Up, Axis::X, Shape::Circle, 0, 8, 1};
  EXPECT_TRUE(s.is_rest());
  s.clip->shape = ClipShape::Rest;
  EXPECT_FALSE(s.is_rest());
  struct Case {
    void (*change)(AnimState&);
  } cases[] = {
      {[](AnimState& a) { a.dy = 1e-9; }},
      {[](AnimState& a) { a.scale_y = 0.99; }},
      {[](AnimState& a) { a.rot_x = 1; }},
      {[](AnimState& a) { a.opacity = 0.5; }},
      {[](AnimState& a) { a.hue = 10; }},
      {[](AnimState& a) { a.reveal = 0.5; }},
      {[](AnimState& a) { a.shimmer = 0; }},
      {[](AnimState& a) { a.block = 0; }},
      {[](AnimState& a) { a.glitch = GlitchState{}; }},
      {[](AnimState& a) {
        a.clip = ClipState{ClipShape::Iris, 0.5};
      }},
  };
  for (const auto& c : cases) {
    AnimState a;
    c.change(a);
    EXPECT_FALSE(a.is_rest());
  }
}

TEST(Eval, ContextAndTimingJson) {
  recs::expect_outcomes({
      {&recs::outcome<Ctx>,
       R"({"fps":[30,1],"len":[90,30],"canvas":[1080,1920],"item":{"cx":1,"cy":2,"w":3,"h":4}})",
       R"(= {"fps":[30,1],"len":[90,30],"canvas":[1080.0,1920.0],"item":{"cx":1.0,"cy":2.0,"w":3.0,"h":4.0,"rotation":0.0},"main":false})"},
      {&recs::outcome<Ctx>, R"({"len":[90,30],"canvas":[1,1],"item":{"cx":1,"cy":2,"w":3,"h":4}})",
       "missing field `fps` at line 1 column 65"},
  });
  EXPECT_EQ(recs::compact(Timing{}),
            R"({"bypass":false,"in_s":0.0,"out_s":0.0,"loop_window":null,"period":0.0,)"
            R"("loop_skipped":false,"hold_s":0.0})");
}

}  // namespace eval_test
