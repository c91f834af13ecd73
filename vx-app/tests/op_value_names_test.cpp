// Value names inside edit operations, where a choice's one-key object may
// also hold {}, and the untagged clip reference of the colour commands.

#include <gtest/gtest.h>

#include "enum_table.hpp"
#include "vx_app/edits/color_json.hpp"
#include "vx_core/args.hpp"

namespace op_value_names_test {

using namespace vx_core;
using tables::of;
using vx_app::color::ClipRef;

const record::ValueReadRules kContent{record::rules::parsed_value.content,
                                      record::rules::parsed_value.content};

TEST(OpValueNames, EveryNameReadInsideOperations) {
  for (const char* name :
       {"vx_animate::Dir", "vx_animate::Axis", "vx_animate::Spin", "vx_animate::Pivot",
        "vx_animate::Kind", "vx_animate::Shape", "vx_animate::Distance", "vx_animate::EaseChoice",
        "vx_motion::logo_motion::From", "vx_motion::logo_motion::Easing",
        "vx_motion::logo_motion::Entrance", "vx_render::transitions::Kind",
        "vx_jobs::broll_library::FolderItems", "vx_jobs::edits::Edge", "vx_jobs::logos::Animation",
        "vx_jobs::logos::Colour", "vx_jobs::motion::Ease", "vx_jobs::sounds::Role"})
    tables::check_values(of(name), kContent);

  auto read = [](const char* table, std::string_view text) {
    auto r = of(table).read_value(*json::parse(text), kContent);
    return r ? of(table).names[*r] : r.error();
  };
  struct Case {
    const char* table;
    std::string text;
    std::string want;
  } cases[] = {
      {"vx_animate::Spin", R"({"cw":{}})", "cw"},
      {"vx_animate::Spin", R"({"cw":1})", "invalid type: integer `1`, expected unit"},
      {"vx_animate::Spin", R"({"cw":null,"ccw":null})",
       "invalid value: map, expected map with a single key"},
      {"vx_animate::Axis", "0", "invalid type: integer `0`, expected string or map"},
      {"vx_animate::Pivot", R"("left")",
       "unknown variant `left`, expected one of `centre`, `top`, `bottom`, `top_left`, "
       "`top_right`, `bottom_left`, `bottom_right`"},
      {"vx_animate::Dir", R"("center")",
       "unknown variant `center`, expected one of `left`, `right`, `up`, `down`, `up_left`, "
       "`up_right`, `down_left`, `down_right`, `centre`"},
      {"vx_jobs::edits::Edge", R"("up")", "unknown variant `up`, expected `in` or `out`"},
      {"vx_render::transitions::Kind", R"("zoom_in")", "zoom_in"},
  };
  for (const auto& c : cases) EXPECT_EQ(read(c.table, c.text), c.want) << c.text;
}

TEST(OpValueNames, ClipReferences) {
  using vx_app::color::Item;
  using vx_app::color::Main;
  const std::string none = "data did not match any variant of untagged enum ClipRef";
  struct Case {
    std::string text;
    std::optional<ClipRef> want;
  } cases[] = {
      {R"({"kIn":120,"kOut":480})", ClipRef{Main{120, 480}}},
      {R"({"item":7})", ClipRef{Item{7}}},
      {R"({"item":7,"kIn":1,"kOut":2})", ClipRef{Main{1, 2}}},
      {R"({"kIn":1,"kOut":2,"item":-1})", ClipRef{Main{1, 2}}},
      {R"({"kIn":1.5,"kOut":2})", std::nullopt},
      {R"({"kIn":1})", std::nullopt},
      {R"({"item":-1})", std::nullopt},
      {R"({"item":7.0})", std::nullopt},
      {R"({"kin":1,"kout":2})", std::nullopt},
      {"[1,2]", std::nullopt},
      {"[7]", std::nullopt},
      {"null", std::nullopt},
  };
  for (const auto& c : cases) {
    json::Value body(json::Object{{"clip", *json::parse(c.text)}, {"jobId", 1}});
    auto r = args::read_arg<ClipRef>(args::Call("auto_color", body), "clip");
    if (c.want) {
      EXPECT_EQ(r, *c.want) << c.text;
    } else {
      EXPECT_EQ(r.error(), "invalid args `clip` for command `auto_color`: " + none) << c.text;
    }
    auto text = json::parse_json_text<ClipRef>(c.text);
    EXPECT_EQ(text ? std::optional<ClipRef>(*text) : std::nullopt, c.want) << c.text;
  }
  EXPECT_EQ(*json::to_json(ClipRef{Main{1, 2}}, json::Layout::Compact), R"({"kIn":1,"kOut":2})");
  EXPECT_EQ(*json::to_value(ClipRef{Item{7}}), *json::parse(R"({"item":7})"));
}

}  // namespace op_value_names_test
