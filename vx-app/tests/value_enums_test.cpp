// Enumerated values read from JSON value trees: a name, or a one-key object
// holding null; a number is never a position.

#include <gtest/gtest.h>

#include "enum_table.hpp"

namespace value_enums_test {

using namespace vx_core;
using tables::of;

TEST(ValueEnums, EveryNameReadFromValues) {
  for (const char* name : {"vx_animate::Strength",
                           "vx_jobs::motion::Strength",
                           "vx_jobs::audio_mix::Strength",
                           "vx_jobs::motion::Kind",
                           "vx_jobs::layers::ItemKind",
                           "vx_render::masks::Shape",
                           "vx_motion::layout::Anchor",
                           "vx_motion::match_cut::Look",
                           "vx_motion::match_cut::Sound",
                           "vx_jobs::export::ExportKind",
                           "vx_core::aspect::Aspect",
                           "vx_retake::Source",
                           "vx_retake::Label",
                           "vx_animate::Dir",
                           "vx_animate::Axis",
                           "vx_animate::Spin",
                           "vx_animate::Pivot",
                           "vx_animate::Shape",
                           "vx_animate::Distance",
                           "vx_animate::EaseChoice",
                           "vx_motion::logo_motion::From",
                           "vx_motion::logo_motion::Easing",
                           "vx_motion::logo_motion::Entrance",
                           "vx_animate::keyframes::KeyEase",
                           "vx_app::settings::PacingPreset",
                           "vx_jobs::voiceover::Sensitivity"})
    tables::check_values(of(name), record::rules::parsed_value);
}

TEST(ValueEnums, NamesOfOneSetOnly) {
  auto read = [](const char* table, std::string_view text) {
    auto r = of(table).read_value(*json::parse(text), record::rules::parsed_value);
    return r ? of(table).names[*r] : r.error();
  };
  struct Case {
    const char* table;
    std::string text;
    std::string want;
  } cases[] = {
      {"vx_render::masks::Shape", R"("Circle")",
       "unknown variant `Circle`, expected one of `linear`, `mirror`, `circle`, `rectangle`, "
       "`heart`, `star`"},
      {"vx_render::masks::Shape", R"({"circle":null})", "circle"},
      {"vx_motion::layout::Anchor", R"("centre")",
       "unknown variant `centre`, expected one of `top_left`, `top_center`, `top_right`, "
       "`mid_left`, `mid_right`, `lower_left`, `center`, `lower_center`, `lower_right`"},
      {"vx_jobs::export::ExportKind", R"("fcpxml113")", "fcpxml113"},
      {"vx_retake::Source", R"("user")", "unknown variant `user`, expected `llm` or `rules`"},
      {"vx_retake::Label", R"({"pause":null})",
       "unknown variant `pause`, expected one of `content`, `retake`, `stumble`, `filler`, "
       "`off_camera`, `reaction`, `false_start`, `repeated_cta`, `pre_roll`, `post_roll`, "
       "`visual`, `tighten`, `outside_clip`"},
      {"vx_animate::Strength", R"({"subtle":{}})", "invalid type: map, expected unit"},
      {"vx_animate::Strength", R"({"subtle":null,"normal":null})",
       "invalid value: map, expected map with a single key"},
      {"vx_core::aspect::Aspect", R"("9x16")",
       "unknown variant `9x16`, expected one of `9:16`, `4:5`, `1:1`, `4:3`"},
  };
  for (const auto& c : cases) EXPECT_EQ(read(c.table, c.text), c.want) << c.text;
}

}  // namespace value_enums_test
