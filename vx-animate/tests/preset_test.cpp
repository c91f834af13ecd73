// Preset records: their JSON forms (defaults left out, easings and specials
// tagged by "type", a strength-dependent number as one or three values),
// lookup by exact id and the builder steps.

#include <gtest/gtest.h>

#include <string>

#include "../../vx-jobs/tests/record_support.hpp"
#include "vx_animate/preset_json.hpp"

namespace preset_test {

using namespace vx_animate;

TEST(Preset, PartsRead) {
  recs::expect_outcomes({
      {&recs::outcome<Amount>, "0.5", "= 0.5"},
      {&recs::outcome<Amount>, "[1,2,3]", "= [1.0,2.0,3.0]"},
      {&recs::outcome<Amount>, "[1,2]",
       "data did not match any variant of untagged enum Amount at line 1 column 5"},
      {&recs::outcome<Ease>, R"({"type":"linear"})", R"(= {"type":"linear"})"},
      {&recs::outcome<Ease>, R"({"type":"bezier","p":[0.33,1,0.68,1]})",
       R"(= {"type":"bezier","p":[0.33,1.0,0.68,1.0]})"},
      {&recs::outcome<Ease>, R"({"type":"spring_rev","dur":0.5,"bounce":0.3})",
       R"(= {"type":"spring_rev","dur":0.5,"bounce":0.3})"},
      {&recs::outcome<Ease>, R"({"type":"wobble"})",
       "unknown variant `wobble`, expected one of `linear`, `bezier`, `step`, `step_end`, "
       "`out_elastic`, `in_elastic`, `out_bounce`, `in_bounce`, `out_back`, `in_back`, "
       "`spring`, `spring_rev` at line 1 column 16"},
      {&recs::outcome<Key>, R"({"t":0,"v":[-0.2,-0.3,-0.5],"ease":{"type":"linear"}})",
       R"(= {"t":0.0,"v":[-0.2,-0.3,-0.5]})"},
      {&recs::outcome<Key>, R"({"t":1,"v":1,"unit":"off","ease":{"type":"out_back","s":1.7}})",
       R"(= {"t":1.0,"v":1.0,"unit":"off","ease":{"type":"out_back","s":1.7}})"},
      {&recs::outcome<Track>, R"({"prop":"ty","unit":"s","keys":[]})",
       R"(= {"prop":"ty","keys":[]})"},
      {&recs::outcome<Track>, R"({"prop":"along","unit":"off","keys":[{"t":0,"v":1}]})",
       R"(= {"prop":"along","unit":"off","keys":[{"t":0.0,"v":1.0}]})"},
      {&recs::outcome<Special>, R"({"type":"sine","prop":"rotate","amp":[3,6,10]})",
       R"(= {"type":"sine","prop":"rotate","amp":[3.0,6.0,10.0]})"},
      {&recs::outcome<Special>,
       R"({"type":"glitch","rgb":0.02,"slice":[0.01,0.02,0.04],"hold":1,"burst":3})",
       R"(= {"type":"glitch","rgb":0.02,"slice":[0.01,0.02,0.04],"hold":1,"burst":3})"},
      {&recs::outcome<Special>, R"({"type":"pendulum","amp":12,"p":1.6,"fade":0.2})",
       R"(= {"type":"pendulum","amp":12.0,"p":1.6,"fade":0.2})"},
  });
}

TEST(Preset, AmountPerStrength) {
  const Amount one{0.4};
  const Amount three{1, 2, 3};
  for (std::size_t k = 0; k < 3; ++k) EXPECT_EQ(one.at(k), 0.4);
  EXPECT_EQ(three.at(Strength::Subtle), 1);
  EXPECT_EQ(three.at(Strength::Normal), 2);
  EXPECT_EQ(three.at(Strength::Punchy), 3);
}

Preset rise() {
  Preset p;
  p.id = "rise";
  p.kind = Kind::In;
  p.name = "Rise";
  p.suits = "MTIOL";
  p.featured = true;
  p.bakeable = true;
  p.params = {Param::Strength};
  p.dur = 0.45;
  p.tracks = {Track{Prop::Ty,
                    Unit::S,
                    {Key{0, Amount{-0.2, -0.3, -0.5}, {}, Ease::bezier(0.33, 1, 0.68, 1)},
                     Key{1, Amount{0.0}, {}, {}}}},
              Track{Prop::Opacity, Unit::S, {Key{0, 0.0, {}, {}}, Key{1, 1.0, {}, {}}}}};
  p.what = "Rises into place.";
  return p;
}

TEST(Preset, WrittenWithOnlyWhatDiffers) {
  const std::string text =
      R"({"id":"rise","kind":"in","name":"Rise","suits":"MTIOL","featured":true,)"
      R"("bakeable":true,"params":["strength"],"dur":0.45,"tracks":[)"
      R"({"prop":"ty","keys":[{"t":0.0,"v":[-0.2,-0.3,-0.5],"ease":{"type":"bezier",)"
      R"("p":[0.33,1.0,0.68,1.0]}},{"t":1.0,"v":0.0}]},)"
      R"({"prop":"opacity","keys":[{"t":0.0,"v":0.0},{"t":1.0,"v":1.0}]}],)"
      R"("what":"Rises into place."})";
  EXPECT_EQ(recs::compact(rise()), text);
  EXPECT_EQ(recs::ok<Preset>(text), rise());

  Preset odd = rise();
  odd.pivot = Pivot::Top;
  odd.default_dir = Dir::Left;
  odd.clip = ClipShape::Rest;
  odd.flash = true;
  odd.min_period = 0.5;
  odd.back_s = std::array<double, 3>{1, 1.7, 2.5};
  odd.edge_hide = Amount{6, 10, 20};
  odd.special = special::Flicker{0.08};
  odd.mirror_of = "fade";
  const std::string written = recs::compact(odd);
  for (const char* member :
       {R"("pivot":"top")", R"("default_dir":"left")", R"("clip":"rest")", R"("flash":true)",
        R"("min_period":0.5)", R"("back_s":[1.0,1.7,2.5])", R"("edge_hide":[6.0,10.0,20.0])",
        R"("special":{"type":"flicker","dip_s":0.08})", R"("mirror_of":"fade")"})
    EXPECT_NE(written.find(member), std::string::npos) << member;
  EXPECT_EQ(recs::ok<Preset>(written), odd);
  // Members left out read back as the row defaults.
  EXPECT_EQ(recs::ok<Preset>(text).default_dir, Dir::Up);
  EXPECT_EQ(recs::err<Preset>(R"({"id":"x"})"), "missing field `kind`");
}

TEST(Preset, LookupAndBuilders) {
  Preset fade;
  fade.id = "fade";
  fade.suits = "MTIOL";
  fade.aliases = {"fadeIn"};
  Preset fade_out = fade;
  fade_out.id = "fade_out";
  fade_out.kind = Kind::Out;
  Preset second = fade;
  second.name = "second";
  const Catalog c{{fade, fade_out, second}};

  ASSERT_NE(c.get("fade"), nullptr);
  EXPECT_EQ(c.get("fade"), &c.presets[0]);  // the first of equal ids
  EXPECT_EQ(c.get("fade_out")->kind, Kind::Out);
  EXPECT_EQ(c.get("Fade"), nullptr);
  EXPECT_EQ(c.get("fadeIn"), nullptr);  // aliases never find a preset
  EXPECT_EQ(c.get(""), nullptr);

  EXPECT_TRUE(suits(fade, 'M'));
  EXPECT_FALSE(suits(fade, 'X'));

  const Preset word = With::text(fade, 0.05);
  EXPECT_TRUE(word.text_only);
  EXPECT_EQ(word.suits, "T");
  EXPECT_EQ(word.stagger, 0.05);
  EXPECT_FALSE(suits(word, 'M'));
  EXPECT_EQ(With::text(fade, std::nullopt).stagger, std::nullopt);
  EXPECT_EQ(With::aliases(fade, {"a", "b"}).aliases, (std::vector<std::string>{"a", "b"}));

  // The shared catalogue is one object for every caller.
  EXPECT_EQ(&cat(), &cat());
}

}  // namespace preset_test
