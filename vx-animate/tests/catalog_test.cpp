// The built-in preset catalogue: its groups, counts and flagged rows, the
// generated shake keys, the exits made by playing entrances backward, and
// the document the interface takes its copy of the catalogue from.

#include <gtest/gtest.h>

#include <algorithm>
#include <set>
#include <string>
#include <vector>

#include "catalog_rows.hpp"
#include "vx_animate/catalog.hpp"
#include "vx_animate/preset_json.hpp"
#include "vx_core/json.hpp"

namespace catalog_test {

using namespace vx_animate;
namespace json = vx_core::json;

const std::vector<Preset>& all() {
  return cat().presets;
}

const Preset& get(std::string_view id) {
  const Preset* p = cat().get(id);
  if (p == nullptr) throw std::runtime_error("no preset " + std::string(id));
  return *p;
}

std::set<std::string> ids_where(bool (*test)(const Preset&)) {
  std::set<std::string> out;
  for (const auto& p : all())
    if (test(p)) out.insert(p.id);
  return out;
}

std::vector<double> normal_values(const Track& t) {
  std::vector<double> out;
  for (const auto& k : t.keys) out.push_back(k.v.at(Strength::Normal));
  return out;
}

std::vector<double> times(const Track& t) {
  std::vector<double> out;
  for (const auto& k : t.keys) out.push_back(k.t);
  return out;
}

TEST(Catalog, GroupsInOrderWithTheirCounts) {
  ASSERT_EQ(all().size(), 114u);
  // Every kind's presets stand together, in the order in, out, loop, combo.
  for (std::size_t i = 1; i < all().size(); ++i)
    EXPECT_LE(static_cast<int>(all()[i - 1].kind), static_cast<int>(all()[i].kind)) << all()[i].id;
  std::array<int, 4> kinds{};
  int featured = 0, text = 0, flash = 0, high = 0, reveals = 0, bakeable = 0, mirrored = 0;
  std::set<std::string> ids, names;
  for (const auto& p : all()) {
    ++kinds[static_cast<std::size_t>(p.kind)];
    featured += p.featured;
    text += p.text_only;
    flash += p.flash;
    high += p.high_motion;
    reveals += p.reveals;
    bakeable += p.bakeable;
    mirrored += p.mirror_of.has_value();
    EXPECT_TRUE(ids.insert(p.id).second) << p.id;
    EXPECT_TRUE(names.insert(p.name).second) << p.name;
    EXPECT_FALSE(p.what.empty()) << p.id;
    EXPECT_FALSE(p.suits.empty()) << p.id;
  }
  EXPECT_EQ(kinds, (std::array<int, 4>{41, 40, 25, 8}));
  EXPECT_EQ(featured, 54);
  EXPECT_EQ(text, 10);
  EXPECT_EQ(flash, 7);
  EXPECT_EQ(high, 26);
  EXPECT_EQ(reveals, 4);
  EXPECT_EQ(bakeable, 77);
  EXPECT_EQ(mirrored, 18);

  EXPECT_EQ(all().front().id, "fade");
  EXPECT_EQ(all()[40].id, "block");
  EXPECT_EQ(all()[41].id, "fade_out");
  EXPECT_EQ(all()[41 + 22].id, "fade_fly_out");
  EXPECT_EQ(all()[41 + 40 + 24].id, "crawl");
  EXPECT_EQ(all().back().id, "swing_combo");
}

TEST(Catalog, LooksUpByExactIdOnly) {
  EXPECT_EQ(cat().get("fadeIn"), nullptr);  // an alias of "fade"
  EXPECT_EQ(cat().get("Fade"), nullptr);
  ASSERT_NE(cat().get("fade_out"), nullptr);
  EXPECT_EQ(cat().get("fade_out")->name, "Fade Out");
  EXPECT_EQ(cat().get("fade_out")->kind, Kind::Out);
  EXPECT_EQ(cat().get("crawl")->default_dir, Dir::Left);
  EXPECT_EQ(&cat(), &cat());
}

TEST(Catalog, FlaggedRows) {
  using S = std::set<std::string>;
  EXPECT_EQ(
      ids_where([](const Preset& p) { return p.flash; }),
      (S{"flicker_in", "glitch_in", "flicker_out", "glitch_out", "flash", "flicker", "glitch"}));
  EXPECT_EQ(ids_where([](const Preset& p) { return p.high_motion; }),
            (S{"zoom_in",         "spin_in",  "flip_in",      "shake_in",        "light_speed",
               "zoom_fly",        "roll",     "tumble",       "jack_in_the_box", "glitch_in",
               "zoom_out",        "spin_out", "flip_out",     "shake_out",       "hinge",
               "light_speed_out", "roll_out", "zoom_fly_out", "glitch_out",      "tumble_out",
               "jack_out",        "shake",    "spin",         "wobble",          "flip",
               "glitch"}));
  EXPECT_EQ(ids_where([](const Preset& p) { return p.text_only; }),
            (S{"typewriter", "word_rise", "letter_pop", "block", "untype", "word_sink", "wave",
               "color_wave", "credits", "crawl"}));
  EXPECT_EQ(ids_where([](const Preset& p) { return p.reveals; }),
            (S{"wipe", "iris", "wipe_out", "iris_out"}));
  EXPECT_EQ(ids_where([](const Preset& p) { return p.min_period.has_value(); }), (S{"flash"}));
  EXPECT_EQ(get("flash").min_period, 0.75);
  EXPECT_EQ(ids_where([](const Preset& p) { return p.stagger.has_value(); }),
            (S{"word_rise", "letter_pop", "word_sink"}));
  EXPECT_EQ(ids_where([](const Preset& p) { return p.edge_hide.has_value(); }),
            (S{"shake_in", "shake_out", "shake"}));

  for (const auto& p : all()) {
    if (p.text_only) {
      EXPECT_EQ(p.suits, "T") << p.id;
    }
    if (p.kind == Kind::Combo) {
      EXPECT_EQ(p.dur, 0) << p.id;
    }
    // A clip track opens the preset's clip shape; "rest" only confines the item.
    const bool clips =
        std::ranges::any_of(p.tracks, [](const Track& t) { return t.prop == Prop::Clip; });
    EXPECT_EQ(clips, p.clip.has_value() && p.clip != ClipShape::Rest) << p.id;
    EXPECT_EQ(p.centre_tracks.empty(), !p.has(Param::DirCentre4)) << p.id;
  }
}

TEST(Catalog, ProceduralPresetsHaveNoTracks) {
  const std::set<std::string> specials{"glitch_in", "glitch_out", "rock", "wiggle",
                                       "flicker",   "glitch",     "wave", "pendulum"};
  EXPECT_EQ(ids_where([](const Preset& p) { return p.special.has_value(); }), specials);
  for (const auto& p : all()) EXPECT_EQ(p.tracks.empty(), specials.contains(p.id)) << p.id;
  const auto* g = std::get_if<special::Glitch>(&*get("glitch").special);
  ASSERT_NE(g, nullptr);
  EXPECT_EQ(g->hold, 1u);
  EXPECT_EQ(g->burst, 3u);
  EXPECT_EQ(g->slice.at(Strength::Punchy), 0.06);
}

TEST(Catalog, ShakeKeys) {
  struct Case {
    const char* id;
    std::vector<double> normal;
    std::vector<double> subtle;
  };
  const Case cases[] = {
      {"shake_in",
       {0, -9, 8, -7, 6, -5, 4, -3.0000000000000004, 1.9999999999999996, -0.9999999999999998, 0},
       {0, -5.4, 4.800000000000001, -4.199999999999999, 3.5999999999999996, -3, 2.4000000000000004,
        -1.8000000000000003, 1.1999999999999997, -0.5999999999999999, 0}},
      {"shake_out", {0, -1, 2, -3, 4, -5, 6, -7, 8, -9, 0}, {}},
      {"shake",
       {0, -10, 10, -10, 10, -10, 10, -10, 10, -10, 0},
       {0, -5, 5, -5, 5, -5, 5, -5, 5, -5, 0}},
  };
  for (const auto& c : cases) {
    const Preset& p = get(c.id);
    ASSERT_EQ(p.tracks.size(), p.kind == Kind::Loop ? 1u : 2u) << c.id;
    const Track& t = p.tracks[0];
    EXPECT_EQ(t.prop, Prop::AxisShift);
    EXPECT_EQ(t.unit, Unit::U);
    EXPECT_EQ(times(t), (std::vector<double>{0, 0.1, 0.2, 0.3, 0.4, 0.5, 0.6, 0.7, 0.8, 0.9, 1}));
    EXPECT_EQ(normal_values(t), c.normal) << c.id;
    if (!c.subtle.empty()) {
      std::vector<double> subtle;
      for (const auto& k : t.keys) subtle.push_back(k.v.at(Strength::Subtle));
      EXPECT_EQ(subtle, c.subtle) << c.id;
    }
    for (const auto& k : t.keys) {
      EXPECT_TRUE(k.ease.is_linear());
      EXPECT_FALSE(k.unit.has_value());
    }
    // The ends rest at one value; the zoom that hides the edges matches the swing.
    EXPECT_TRUE(std::holds_alternative<double>(t.keys.front().v.v));
    EXPECT_TRUE(std::holds_alternative<double>(t.keys.back().v.v));
    ASSERT_TRUE(p.edge_hide.has_value());
    const Amount edges = c.id == std::string("shake") ? Amount{5, 10, 20} : Amount{6, 10, 20};
    EXPECT_EQ(*p.edge_hide, edges);
  }
}

// Keys at one moment mark a value that is reached and then held.
TEST(Catalog, HeldEndsShareAMoment) {
  std::set<std::string> ins, outs;
  for (const auto& p : all())
    for (const auto& t : p.tracks)
      for (std::size_t i = 1; i < t.keys.size(); ++i)
        if (t.keys[i].t == t.keys[i - 1].t) {
          (p.kind == Kind::In ? ins : outs).insert(p.id);
          EXPECT_EQ(t.keys[i].t, p.kind == Kind::In ? 1.0 : 0.0) << p.id;
        }
  EXPECT_EQ(ins.size(), 10u);
  EXPECT_EQ(outs, (std::set<std::string>{"fade_fly_out", "pivot_out", "grow_turn_out", "tumble_out",
                                         "swivel_out", "word_sink"}));
}

struct MirroredRow {
  const char* id;
  const char* name;
  const char* in;
  const char* suits;
  double dur;
  bool flash, high_motion, text_only, bakeable;
  std::vector<Param> params;
  std::optional<ClipShape> clip;
  Pivot pivot;
  std::optional<double> perspective;
  std::optional<double> stagger;
};

TEST(Catalog, MirroredOutsPlayTheirInsBackward) {
  using enum Param;
  const std::optional<ClipShape> none;
  const MirroredRow rows[] = {
      {"fade_fly_out",
       "Fade Fly Out",
       "fade_fly",
       "OITL",
       0.48,
       0,
       0,
       0,
       1,
       {Dir4},
       none,
       Pivot::Centre,
       {},
       {}},
      {"pivot_out",
       "Pivot Out",
       "pivot",
       "LT",
       0.48,
       0,
       0,
       0,
       1,
       {Corner, Spin},
       none,
       Pivot::Centre,
       {},
       {}},
      {"stretch_out",
       "Squash",
       "stretch",
       "TL",
       0.3,
       0,
       0,
       0,
       1,
       {Axis},
       none,
       Pivot::Centre,
       {},
       {}},
      {"grow_turn_out",
       "Shrink & Turn",
       "grow_turn",
       "LIT",
       0.3,
       0,
       0,
       0,
       1,
       {Spin},
       none,
       Pivot::Centre,
       {},
       {}},
      {"swivel_out", "Swivel Out", "swivel", "LT", 0.3, 0, 0, 0, 0, {}, none, Pivot::Centre, 2, {}},
      {"split_out",
       "Split Out",
       "split",
       "TLI",
       0.3,
       0,
       0,
       0,
       0,
       {Axis},
       ClipShape::Split,
       Pivot::Centre,
       {},
       {}},
      {"blinds_out",
       "Blinds Out",
       "blinds",
       "LI",
       0.48,
       0,
       0,
       0,
       0,
       {Axis, Bands},
       ClipShape::Blinds,
       Pivot::Centre,
       {},
       {}},
      {"strips_out",
       "Strips Out",
       "strips",
       "LI",
       0.48,
       0,
       0,
       0,
       0,
       {Bands},
       ClipShape::Strips,
       Pivot::Centre,
       {},
       {}},
      {"checkerbox_out",
       "Checkerbox Out",
       "checkerbox",
       "LI",
       0.48,
       0,
       0,
       0,
       0,
       {Bands},
       ClipShape::Checker,
       Pivot::Centre,
       {},
       {}},
      {"random_bars_out",
       "Random Bars Out",
       "random_bars",
       "LI",
       0.48,
       0,
       0,
       0,
       0,
       {Axis, Bands, Seed},
       ClipShape::RandomBars,
       Pivot::Centre,
       {},
       {}},
      {"dissolve_out",
       "Dissolve Out",
       "dissolve",
       "IL",
       0.3,
       0,
       0,
       0,
       0,
       {Seed},
       ClipShape::Dissolve,
       Pivot::Centre,
       {},
       {}},
      {"flicker_out",
       "Flicker Out",
       "flicker_in",
       "TL",
       0.48,
       1,
       0,
       0,
       0,
       {},
       none,
       Pivot::Centre,
       {},
       {}},
      {"glitch_out",
       "Glitch Out",
       "glitch_in",
       "TL",
       0.3,
       1,
       1,
       0,
       0,
       {Strength, Seed},
       none,
       Pivot::Centre,
       {},
       {}},
      {"elastic_out",
       "Elastic Out",
       "elastic",
       "LT",
       0.64,
       0,
       0,
       0,
       1,
       {Strength},
       none,
       Pivot::Centre,
       {},
       {}},
      {"tumble_out",
       "Tumble Out",
       "tumble",
       "LIT",
       0.3,
       0,
       1,
       0,
       1,
       {},
       none,
       Pivot::Centre,
       {},
       {}},
      {"jack_out",
       "Back in the Box",
       "jack_in_the_box",
       "LI",
       0.64,
       0,
       1,
       0,
       1,
       {},
       none,
       Pivot::Bottom,
       {},
       {}},
      {"untype", "Untype", "typewriter", "T", 0.8, 0, 0, 1, 1, {}, none, Pivot::Centre, {}, {}},
      {"word_sink",
       "Word Sink",
       "word_rise",
       "T",
       0.48,
       0,
       0,
       1,
       1,
       {},
       none,
       Pivot::Centre,
       {},
       0.05},
  };
  ASSERT_EQ(std::size(rows), catalog::mirror_list().size());
  // The mirrored exits follow the 22 hand-made ones, in the mirror list's order.
  for (std::size_t i = 0; i < std::size(rows); ++i) {
    const auto& r = rows[i];
    SCOPED_TRACE(r.id);
    const Preset& p = all()[41 + 22 + i];
    const Preset& in = get(r.in);
    EXPECT_EQ(p.id, r.id);
    EXPECT_EQ(catalog::mirror_list()[i].out_id, r.id);
    EXPECT_EQ(p.name, r.name);
    EXPECT_EQ(p.kind, Kind::Out);
    EXPECT_EQ(in.kind, Kind::In);
    EXPECT_EQ(p.mirror_of, std::optional<std::string>(r.in));
    EXPECT_EQ(p.suits, r.suits);
    EXPECT_EQ(p.dur, r.dur);
    EXPECT_EQ(p.flash, r.flash);
    EXPECT_EQ(p.high_motion, r.high_motion);
    EXPECT_EQ(p.text_only, r.text_only);
    EXPECT_EQ(p.bakeable, r.bakeable);
    EXPECT_EQ(p.params, r.params);
    EXPECT_EQ(p.clip, r.clip);
    EXPECT_EQ(p.pivot, r.pivot);
    EXPECT_EQ(p.perspective, r.perspective);
    EXPECT_EQ(p.stagger, r.stagger);
    EXPECT_FALSE(p.featured);
    EXPECT_TRUE(p.aliases.empty());
    EXPECT_EQ(p.special, in.special);
    EXPECT_EQ(p.what, in.name + " played backward: it leaves the way it came.");
    ASSERT_EQ(p.tracks.size(), in.tracks.size());
    for (std::size_t t = 0; t < p.tracks.size(); ++t) {
      const auto& a = in.tracks[t];
      const auto& b = p.tracks[t];
      EXPECT_EQ(b.prop, a.prop);
      EXPECT_EQ(b.unit, a.unit);
      ASSERT_EQ(b.keys.size(), a.keys.size());
      const std::size_t n = a.keys.size();
      for (std::size_t k = 0; k < n; ++k) {
        EXPECT_EQ(b.keys[k].t, 1 - a.keys[n - 1 - k].t);
        EXPECT_EQ(b.keys[k].unit, a.keys[n - 1 - k].unit);
      }
      EXPECT_TRUE(b.keys.back().ease.is_linear());
    }
  }
}

TEST(CatalogMirror, WorkedExamples) {
  const auto bezier = [](const Ease& e) { return std::get<ease::Bezier>(e.curve).p; };
  // fade_fly: opacity 0:0 ~bz(0.22,1,0.36,1); 1:1; 1:1 and along -1 -> 0.
  const Preset& ff = get("fade_fly_out");
  EXPECT_EQ(times(ff.tracks[0]), (std::vector<double>{0, 0, 1}));
  EXPECT_EQ(normal_values(ff.tracks[0]), (std::vector<double>{1, 1, 0}));
  EXPECT_TRUE(ff.tracks[0].keys[0].ease.is_linear());
  EXPECT_EQ(bezier(ff.tracks[0].keys[1].ease), (std::array<double, 4>{0.64, 0, 0.78, 0}));
  EXPECT_EQ(normal_values(ff.tracks[1]), (std::vector<double>{0, 1}));
  EXPECT_FALSE(std::signbit(ff.tracks[1].keys[0].v.at(Strength::Normal)));
  EXPECT_EQ(ff.tracks[1].unit, Unit::Off);

  EXPECT_EQ(normal_values(get("pivot_out").tracks[0]), (std::vector<double>{0, 45}));

  const Track& flicker = get("flicker_out").tracks[0];
  EXPECT_EQ(times(flicker), (std::vector<double>{0, 0.4, 0.5, 0.65, 0.8, 0.9, 1}));
  EXPECT_EQ(normal_values(flicker), (std::vector<double>{1, 1, 0.4, 1, 0.2, 1, 0}));
  for (std::size_t k = 0; k + 1 < flicker.keys.size(); ++k)
    EXPECT_TRUE(std::holds_alternative<ease::StepEnd>(flicker.keys[k].ease.curve)) << k;
  EXPECT_TRUE(flicker.keys.back().ease.is_linear());

  const Track& untype = get("untype").tracks[0];
  EXPECT_EQ(untype.prop, Prop::Reveal);
  EXPECT_EQ(normal_values(untype), (std::vector<double>{1, 0}));
  EXPECT_EQ(get("untype").stagger, std::nullopt);

  // Opposite strengths change sign together; other props keep their values.
  const Preset& jack = get("jack_out");
  EXPECT_EQ(normal_values(jack.tracks[2]), (std::vector<double>{0, -3, 10, -30}));
  EXPECT_EQ(normal_values(jack.tracks[1]), (std::vector<double>{1, 0.1}));
}

TEST(CatalogMirror, ReversesEachEaseAndLeavesItsInputAlone) {
  Preset in;
  in.id = "probe";
  in.name = "Probe";
  in.kind = Kind::In;
  in.featured = true;
  in.aliases = {"Probe"};
  in.dur = 0.75;
  const std::vector<std::pair<Ease, Ease>> eases{
      {Ease::bezier(0.25, 0.1, 0.5, 1), Ease::bezier(0.5, 0, 0.75, 0.9)},
      {Ease{ease::Step{}}, Ease{ease::StepEnd{}}},
      {Ease{ease::StepEnd{}}, Ease{ease::Step{}}},
      {Ease{ease::OutElastic{}}, Ease{ease::InElastic{}}},
      {Ease{ease::InElastic{}}, Ease{ease::OutElastic{}}},
      {Ease{ease::OutBounce{}}, Ease{ease::InBounce{}}},
      {Ease{ease::InBounce{}}, Ease{ease::OutBounce{}}},
      {Ease::out_back(2.5), Ease::in_back(2.5)},
      {Ease::in_back(1), Ease::out_back(1)},
      {Ease::spring(0.5, 0.3), Ease::spring_rev(0.5, 0.3)},
      {Ease::spring_rev(0.4, 0.2), Ease::spring(0.4, 0.2)},
      {Ease::linear(), Ease::linear()},
  };
  Track probe{.prop = Prop::RotateY, .unit = Unit::S, .keys = {}};
  for (std::size_t i = 0; i < eases.size(); ++i)
    probe.keys.push_back(Key{
        .t = i / 16.0, .v = Amount{1.0 * i, 2.0 * i, -3.0}, .unit = {}, .ease = eases[i].first});
  probe.keys.push_back(Key{.t = 1, .v = Amount{5}, .unit = Unit::U, .ease = {}});
  in.tracks = {probe, Track{.prop = Prop::Opacity, .unit = Unit::S, .keys = {}},
               Track{.prop = Prop::Scale,
                     .unit = Unit::S,
                     .keys = {Key{.t = 0.25, .v = 2, .unit = {}, .ease = Ease::in_back(3)}}}};
  in.centre_tracks = {Track{.prop = Prop::Along, .unit = Unit::Off, .keys = {probe.keys[0]}}};
  const Preset before = in;

  const Preset out = catalog::mirror(in, "probe_out", "Probe Out");
  EXPECT_EQ(in, before);
  EXPECT_EQ(out.dur, 0.6);
  EXPECT_FALSE(out.featured);
  EXPECT_TRUE(out.aliases.empty());
  EXPECT_EQ(out.what, "Probe played backward: it leaves the way it came.");

  const auto& keys = out.tracks[0].keys;
  const std::size_t n = probe.keys.size();
  ASSERT_EQ(keys.size(), n);
  EXPECT_EQ(keys[0].unit, Unit::U);
  EXPECT_EQ(keys[0].v.at(Strength::Normal), -5);
  for (std::size_t i = 0; i + 1 < n; ++i) {
    // New key i leads into what was old key n-1-i, along the old segment before it.
    EXPECT_EQ(keys[i].ease, eases[n - 2 - i].second) << i;
    const auto& old = probe.keys[n - 1 - i];
    for (std::size_t s = 0; s < 3; ++s) EXPECT_EQ(keys[i].v.at(s), 0.0 - old.v.at(s)) << i;
  }
  EXPECT_TRUE(keys.back().ease.is_linear());
  // No keys stay no keys; one key moves to 1 - t and loses its ease.
  EXPECT_TRUE(out.tracks[1].keys.empty());
  ASSERT_EQ(out.tracks[2].keys.size(), 1u);
  EXPECT_EQ(out.tracks[2].keys[0].t, 0.75);
  EXPECT_EQ(out.tracks[2].keys[0].v.at(Strength::Normal), 2);
  EXPECT_TRUE(out.tracks[2].keys[0].ease.is_linear());
  ASSERT_EQ(out.centre_tracks.size(), 1u);
  EXPECT_EQ(out.centre_tracks[0].keys[0].t, 1);
  EXPECT_FALSE(std::signbit(out.centre_tracks[0].keys[0].v.at(Strength::Subtle)));

  struct Dur {
    double in, out;
  };
  for (const Dur d : {Dur{0.6, 0.48}, Dur{0.8, 0.64}, Dur{1.0, 0.8}, Dur{0.75, 0.6}, Dur{0.5, 0.3},
                      Dur{0.4, 0.3}, Dur{0, 0.3}, Dur{2.5, 2}}) {
    in.dur = d.in;
    EXPECT_EQ(catalog::mirror(in, "x", "X").dur, d.out) << d.in;
  }
}

std::string compact(const json::Value& v) {
  return json::write(v, json::Layout::Compact);
}

const json::Value& doc() {
  static const json::Value d = catalog::json();
  return d;
}

TEST(CatalogDocument, TopLevelLimitsAndCounts) {
  std::vector<std::string> keys;
  for (const auto& [k, v] : doc().as_object()) keys.push_back(k);
  EXPECT_EQ(keys, (std::vector<std::string>{"counts", "easings", "limits", "presets", "sections",
                                            "strengths", "version"}));
  EXPECT_EQ(compact(*doc().find("version")), "1");
  EXPECT_EQ(compact(*doc().find("counts")),
            R"({"combo":8,"featured":54,"in":41,"loop":25,"out":40,"text_only":10})");
  EXPECT_EQ(compact(*doc().find("limits")),
            R"({"bypass_frames":6,"dur":[0.1,3.0],"flash_min_period":0.75,"floor_frames":2,)"
            R"("in_default":0.4,"out_default":0.3,"period":[0.25,6.0],"ramp_frames":3.0,)"
            R"("text_hold_min":0.6})");
  EXPECT_EQ(compact(*doc().find("strengths")), R"(["subtle","normal","punchy"])");
  EXPECT_EQ(compact(*doc().find("easings")),
            R"j({"bouncy":"spring(0.5 s, 0.3)","default":"the preset's own",)j"
            R"("gentle":"inOutSine","linear":"linear","overshoot":"outBack / inBack",)"
            R"("smooth":"outCubic / inCubic","snappy":"outExpo / inExpo"})");
}

TEST(CatalogDocument, Sections) {
  EXPECT_EQ(compact(catalog::sections()), compact(*doc().find("sections")));
  EXPECT_EQ(
      compact(catalog::sections()),
      R"([{"id":"caption_looks","kinds":["in","out"],"name":"Caption looks",)"
      R"("note":"The caption looks' own animations, played exactly as on captions )"
      R"((vx_jobs::text_anim): a text box's In/Out picks one of them or a preset, never both.",)"
      R"("source":"text_animations","suits":"T"},)"
      R"({"id":"logo_draw","kinds":["in"],"name":"Logo draw",)"
      R"("note":"Drives the logo's own drawing (Written, Outline, Wipe); an In preset stacks on top.",)"
      R"("options":["written","outline","wipe"],)"
      R"j("source":"logo animation (vx_jobs::logos::Animation)","suits":"L"},)j"
      R"({"id":"mg_template","name":"Motion graphics",)"
      R"("note":"This template already moves; added animation stacks on top.","suits":"L"}])");
}

TEST(CatalogDocument, PresetsWrittenWithOnlyWhatTheyChange) {
  const auto& presets = doc().find("presets")->as_array();
  ASSERT_EQ(presets.size(), 114u);
  const auto written = [&](std::string_view id) {
    for (const auto& p : presets)
      if (p.find("id")->as_string() == id) return compact(p);
    return std::string("absent");
  };
  const struct {
    const char* id;
    const char* text;
  } cases[] = {
      {"fade",
       R"({"aliases":["fadeIn","Appear","Dissolve In"],"bakeable":true,"dur":0.4,"featured":true,)"
       R"("id":"fade","kind":"in","name":"Fade","suits":"MOITL","tracks":[{"keys":[)"
       R"({"ease":{"p":[0.25,0.1,0.25,1.0],"type":"bezier"},"t":0.0,"v":0.0},{"t":1.0,"v":1.0}],)"
       R"("prop":"opacity"}],"what":"Fades in."})"},
      {"fade_fly_out",
       R"({"bakeable":true,"dur":0.48,"featured":false,"id":"fade_fly_out","kind":"out",)"
       R"("mirror_of":"fade_fly","name":"Fade Fly Out","params":["dir4"],"suits":"OITL",)"
       R"("tracks":[{"keys":[{"t":0.0,"v":1.0},)"
       R"({"ease":{"p":[0.64,0.0,0.78,0.0],"type":"bezier"},"t":0.0,"v":1.0},{"t":1.0,"v":0.0}],)"
       R"("prop":"opacity"},{"keys":[{"ease":{"p":[0.64,0.0,0.78,0.0],"type":"bezier"},)"
       R"("t":0.0,"v":0.0},{"t":1.0,"v":1.0}],"prop":"along","unit":"off"}],)"
       R"("what":"Fade Fly played backward: it leaves the way it came."})"},
      {"glitch_out",
       R"({"bakeable":false,"dur":0.3,"featured":false,"flash":true,"high_motion":true,)"
       R"("id":"glitch_out","kind":"out","mirror_of":"glitch_in","name":"Glitch Out",)"
       R"("params":["strength","seed"],"special":{"burst":3,"hold":4,"rgb":[0.01,0.02,0.04],)"
       R"("slice":[0.015,0.03,0.06],"type":"glitch"},"suits":"TL",)"
       R"("what":"Glitch In played backward: it leaves the way it came."})"},
      {"pop", R"({"aliases":["Pop"],"back_s":[1.0,1.70158,2.5],"bakeable":true,"dur":0.4,)"
              R"("featured":true,"id":"pop","kind":"in","name":"Pop","params":["strength"],)"
              R"("suits":"ITLO","tracks":[{"keys":[{"ease":{"s":1.70158,"type":"out_back"},)"
              R"("t":0.0,"v":0.0},{"t":1.0,"v":1.0}],"prop":"scale"},{"keys":[{"t":0.0,"v":0.0},)"
              R"({"t":0.3,"v":1.0},{"t":1.0,"v":1.0}],"prop":"opacity"}],)"
              R"("what":"Pops up from nothing with an overshoot."})"},
      {"drop", R"({"aliases":["Drop","Anvil"],"bakeable":true,"default_dir":"down","dur":0.7,)"
               R"("featured":true,"id":"drop","kind":"in","name":"Drop","suits":"TLI","tracks":[)"
               R"({"keys":[{"ease":{"type":"out_bounce"},"t":0.0,"v":-1.0},{"t":1.0,"v":0.0}],)"
               R"("prop":"along","unit":"off"}],"what":"Drops in from above and bounces."})"},
      {"flash",
       R"({"aliases":["flash","Blink"],"bakeable":false,"dur":1.0,"featured":false,"flash":true,)"
       R"("id":"flash","kind":"loop","min_period":0.75,"name":"Flash","params":["period"],)"
       R"("suits":"TL","tracks":[{"keys":[{"ease":{"type":"step"},"t":0.0,"v":1.0},)"
       R"({"ease":{"type":"step"},"t":0.25,"v":0.0},{"ease":{"type":"step"},"t":0.5,"v":1.0},)"
       R"({"ease":{"type":"step"},"t":0.75,"v":0.0},{"t":1.0,"v":1.0}],"prop":"opacity"}],)"
       R"("what":"Blinks off and on twice a cycle (flashes; at most 2.7 a second)."})"},
  };
  for (const auto& c : cases) EXPECT_EQ(written(c.id), c.text) << c.id;

  // Every preset reads back from the document as the shared catalogue holds it.
  for (std::size_t i = 0; i < presets.size(); ++i) {
    auto back = json::from_value<Preset>(presets[i]);
    ASSERT_TRUE(back.has_value()) << i << ": " << back.error().text();
    EXPECT_EQ(*back, all()[i]) << all()[i].id;
  }
}

}  // namespace catalog_test
