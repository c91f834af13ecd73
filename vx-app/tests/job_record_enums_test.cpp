// The string enumerations of the job records, read from job-file text and
// written back.

#include <gtest/gtest.h>

#include "enum_table.hpp"
#include "vx_animate/animate_json.hpp"

namespace job_record_enums_test {

using tables::of;

TEST(JobRecordEnums, EveryNameReadFromTextAndWritten) {
  for (const char* name : {"vx_motion::match_cut::Sound",
                           "vx_motion::match_cut::Look",
                           "vx_jobs::corrections::Action",
                           "vx_animate::Strength",
                           "vx_animate::Dir",
                           "vx_animate::Axis",
                           "vx_animate::Spin",
                           "vx_animate::Pivot",
                           "vx_animate::Shape",
                           "vx_animate::Distance",
                           "vx_animate::EaseChoice",
                           "vx_retake::Source",
                           "vx_retake::Label",
                           "vx_animate::keyframes::KeyEase",
                           "vx_motion::logo_motion::From",
                           "vx_motion::logo_motion::Easing",
                           "vx_motion::logo_motion::Entrance",
                           "vx_motion::layout::Anchor",
                           "vx_render::transitions::Kind",
                           "vx_render::masks::Shape",
                           "vx_jobs::real_corpus::Split",
                           "vx_jobs::logos::Animation",
                           "vx_jobs::logos::Colour",
                           "vx_jobs::layers::Kind",
                           "vx_jobs::layers::ItemKind",
                           "vx_jobs::motion::Ease",
                           "vx_jobs::motion::Kind",
                           "vx_jobs::sounds::Role",
                           "vx_jobs::sounds::Anchor",
                           "vx_jobs::corner::broll::Provider"}) {
    tables::check_text(of(name));
    tables::check_written(of(name));
  }
  // Only written: the evaluated animation state enters render cache keys.
  tables::check_written(of("vx_animate::ClipShape"));
}

TEST(JobRecordEnums, FormsAndFailuresInText) {
  const tables::Table& strength = of("vx_animate::Strength");
  auto read = [&](std::string_view text) {
    auto r = strength.read_text(text);
    return r ? strength.names[*r] : r.error();
  };
  struct Case {
    std::string text;
    std::string want;
  } cases[] = {
      {R"({"punchy":null})", "punchy"},
      {R"(  "\u0070unchy")", "punchy"},
      {R"({"punchy":0})", "invalid type: integer `0`, expected unit at line 1 column 11"},
      {R"({"punchy":null,"normal":null})", "expected value at line 1 column 15"},
      {"{}", "expected value at line 1 column 2"},
      {"null", "expected value at line 1 column 1"},
      {R"(" punchy")",
       "unknown variant ` punchy`, expected one of `subtle`, `normal`, `punchy` at line 1 "
       "column 9"},
  };
  for (const auto& c : cases) EXPECT_EQ(read(c.text), c.want) << c.text;
  // Where a key is optional, null is no value.
  EXPECT_EQ(*vx_core::json::parse_json_text<std::optional<vx_animate::Strength>>("null"),
            std::nullopt);
  EXPECT_EQ(tables::expected_names(of("vx_jobs::corner::broll::Provider")),
            "expected `folder` or `own`");
  EXPECT_EQ(of("vx_jobs::corner::broll::Provider").read_text(R"({"folder":null})"), 0u);
}

}  // namespace job_record_enums_test
