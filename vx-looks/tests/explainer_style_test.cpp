// The job's style choice: how it reads, how it is written, and the one rule
// for the colours the user types.

#include <gtest/gtest.h>

#include "record_support.hpp"
#include "support.hpp"
#include "vx_looks/explainer_style.hpp"
#include "vx_looks/explainer_style_json.hpp"

namespace explainer_style_test {

namespace fs = std::filesystem;
namespace ex = vx_jobs::explainer;

TEST(StyleChoiceJson, ReadingRules) {
  using recs::outcome;
  recs::expect_outcomes({
      {&outcome<ex::StyleChoice>, R"({"style":"reel","other":[1,{}]})",
       R"(= {"style":"reel","accent":null})"},
      {&outcome<ex::StyleChoice>, R"(["corner"])", R"(= {"style":"corner","accent":null})"},
      {&outcome<ex::StyleChoice>, R"(["x",null,{"neon_hud":"#2BFF6E"}])",
       R"(= {"style":"x","accent":null,"look_accents":{"neon_hud":"#2BFF6E"}})"},
      {&outcome<ex::StyleChoice>, R"({"accent":"#000000"})",
       "missing field `style` at line 1 column 20"},
      {&outcome<ex::StyleChoice>, R"({"style":"a","style":"b"})",
       "duplicate field `style` at line 1 column 20"},
      {&outcome<ex::StyleChoice>, R"({"style":3})",
       "invalid type: integer `3`, expected a string at line 1 column 10"},
  });
}

using StyleFiles = support::TempDir;

TEST_F(StyleFiles, WrittenPrettyReadBackAndADamagedFileIsSetAside) {
  const auto job = vx_jobs::cache::JobDir::at(dir_ / "job");
  const fs::path file = job.user_stage("review") / "style.json";

  EXPECT_EQ(ex::load_style(job), ex::StyleChoice{});
  EXPECT_FALSE(fs::exists(file));

  ASSERT_TRUE(ex::save_style(job, {"neon_hud", std::nullopt, {}}));
  EXPECT_EQ(support::read(file), "{\n  \"style\": \"neon_hud\",\n  \"accent\": null\n}");
  const ex::StyleChoice full{"reel", "#2BFF6E", {{"b", "#000000"}, {"a", "#FFFFFF"}}};
  ASSERT_TRUE(ex::save_style(job, full));
  EXPECT_EQ(support::read(file),
            "{\n  \"style\": \"reel\",\n  \"accent\": \"#2BFF6E\",\n  \"look_accents\": {\n"
            "    \"a\": \"#FFFFFF\",\n    \"b\": \"#000000\"\n  }\n}");
  EXPECT_EQ(ex::load_style(job), full);

  const std::string damaged = R"({"style":"reel"} trailing)";
  support::write(file, damaged);
  EXPECT_EQ(ex::load_style(job), ex::StyleChoice{});
  EXPECT_EQ(support::set_aside_copy(file), damaged);
}

TEST(StyleColour, TheStoredForm) {
  const std::pair<const char*, std::optional<std::string>> cases[] = {
      {" #2bff6e ", "#2BFF6E"}, {"##2BFF6E", "#2BFF6E"},    {"2bFf6E", "#2BFF6E"},
      {"#abc", std::nullopt},   {"#2BFF6E0", std::nullopt}, {"#2BFG6E", std::nullopt},
      {"", std::nullopt},       {"# 2BFF6E", std::nullopt},
  };
  for (const auto& [text, want] : cases) EXPECT_EQ(ex::parse_colour(text), want) << text;
}

}  // namespace explainer_style_test
