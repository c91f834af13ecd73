// The strings the application's records write for their enumerations, and
// the new-layer choice, the one that is not always a string.

#include <gtest/gtest.h>

#include "enum_table.hpp"
#include "vx_jobs/edits_choices_json.hpp"

namespace app_record_enums_test {

using namespace vx_core;
using tables::of;
using vx_jobs::edits::NewLayer;

TEST(AppRecordEnums, WrittenNames) {
  for (const char* name :
       {"vx_core::aspect::Aspect", "vx_app::settings::PacingPreset", "vx_jobs::export::ExportKind",
        "vx_jobs::motion::Strength", "vx_jobs::audio_mix::Strength",
        "vx_jobs::voiceover::Sensitivity", "vx_jobs::sounds::Role",
        "vx_jobs::caption_presets::Reveal", "vx_jobs::caption_presets::Case",
        "vx_jobs::caption_presets::Align", "vx_animate::Kind", "vx_jobs::edits::Edge"})
    tables::check_written(of(name));
  // Read under its old name, a preset is written under its own.
  const tables::Table& pacing = of("vx_app::settings::PacingPreset");
  EXPECT_EQ(pacing.write_text(*pacing.read_text(R"("my_style")")), R"("natural")");
}

TEST(AppRecordEnums, NewLayerChoice) {
  EXPECT_EQ(*json::to_json(NewLayer::None), "false");
  EXPECT_EQ(*json::to_value(NewLayer::Top), json::Value("top"));
  EXPECT_EQ(*json::to_json(NewLayer::Bottom), R"("bottom")");
  struct Case {
    std::string text;
    std::string want;
  } cases[] = {
      {"null", "none"},
      {"false", "none"},
      {"true", "top"},
      {R"("top")", "top"},
      {R"("bottom")", "bottom"},
      {R"("Top")", R"(new_layer: true, "top" or "bottom", not "Top")"},
      {R"("left")", R"(new_layer: true, "top" or "bottom", not "left")"},
      {"1", R"(new_layer: true, "top" or "bottom", not 1)"},
      {"2.5", R"(new_layer: true, "top" or "bottom", not 2.5)"},
      {"{}", R"(new_layer: true, "top" or "bottom", not {})"},
      {R"([ "a" , {"b": 1} ])", R"(new_layer: true, "top" or "bottom", not ["a",{"b":1}])"},
  };
  auto name = [](NewLayer n) {
    return n == NewLayer::None ? "none" : n == NewLayer::Top ? "top" : "bottom";
  };
  for (const auto& c : cases) {
    auto r = json::from_value<NewLayer>(*json::parse(c.text));
    EXPECT_EQ(r ? name(*r) : r.error().message, c.want) << c.text;
  }
  EXPECT_EQ(json::parse_json_text<NewLayer>(R"( "Top")").error().text(),
            R"(new_layer: true, "top" or "bottom", not "Top" at line 1 column 6)");
}

}  // namespace app_record_enums_test
