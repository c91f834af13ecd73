// The reel's graphics plan (its records read from AI answers and plan files,
// the word check that guards every use of an answer) and the laid-out
// timeline cached beside it.

#include <gtest/gtest.h>

#include <span>
#include <string>
#include <vector>

#include "record_support.hpp"
#include "vx_core/files.hpp"
#include "vx_looks/reel_json.hpp"

namespace reel_plan_test {

using namespace vx_jobs::reel;
using recs::outcome;

constexpr std::string_view kTitleScene =
    R"({"type":"title","word":20,"end_word":26,"chip":"SOURCE","badge":"","title":"The Study",)"
    R"("line":"Stanford, 2019","items":[]})";

TEST(ReelPlan, ReadsEveryRecordByItsRules) {
  recs::expect_outcomes({
      {&outcome<Plan>, R"({"hook_word":0,"moments":[],"chips":[],"scenes":[]})",
       R"(= {"hook_word":0,"moments":[],"chips":[],"scenes":[]})"},
      {&outcome<Plan>, R"([2,[[12]],[[4,"NO GEAR"]],[]])",
       R"(= {"hook_word":2,"moments":[{"word":12}],"chips":[{"word":4,"text":"NO GEAR"}],)"
       R"("scenes":[]})"},
      {&outcome<Plan>, R"([2,[],[]])",
       "invalid length 3, expected struct Plan with 4 elements at line 1 column 9"},
      {&outcome<Plan>, R"({"hook_word":-1,"moments":[],"chips":[],"scenes":[]})",
       "invalid value: integer `-1`, expected usize at line 1 column 15"},
      {&outcome<Plan>, R"({"hook_word":2.5,"moments":[],"chips":[],"scenes":[]})",
       "invalid type: floating point `2.5`, expected usize at line 1 column 16"},
      {&outcome<Plan>, R"({"hook_word":0,"moments":[],"chips":[],"scenes":[],"mood":"x"})",
       "unknown field `mood`, expected one of `hook_word`, `moments`, `chips`, `scenes` at line 1 "
       "column 57"},
      {&outcome<Moment>, "[12]", R"(= {"word":12})"},
      {&outcome<Moment>, R"({"word":12,"word":13})", "duplicate field `word` at line 1 column 17"},
      {&outcome<ChipPlan>, R"({"word":4,"label":"X"})",
       "unknown field `label`, expected `word` or `text` at line 1 column 17"},
      {&outcome<Scene>, std::string(kTitleScene), "= " + std::string(kTitleScene)},
      {&outcome<Scene>,
       R"({"type":"tiles","word":3,"end_word":5,"chip":"","title":"","line":"","items":[]})",
       "missing field `badge` at line 1 column 80"},
      {&outcome<Scene>, R"({"type":"tiles","color":1})",
       "unknown field `color`, expected one of `type`, `word`, `end_word`, `chip`, `badge`, "
       "`title`, `line`, `items` at line 1 column 23"},
      {&outcome<Item>, R"({"word":7,"icon":"x","title":"Mail","line":"New order"})",
       R"(= {"word":7,"icon":"x","title":"Mail","line":"New order"})"},
      {&outcome<Item>, R"([7,"★","Mail"])",
       "invalid length 3, expected struct Item with 4 elements at line 1 column 16"},
  });
}

Plan planned() {
  return Plan{1,
              {{12}},
              {{4, "NO GEAR"}, {9, "JUST LIGHT"}},
              {Scene{"notifications",
                     14,
                     18,
                     "INBOX",
                     "9+ NEW",
                     "",
                     "",
                     {{14, "♥", "Mia", "loved your reel"}, {16, "$", "Shop", "new order"}}}}};
}

TEST(ReelPlan, PlanFileIsWrittenPrettyAndReadsBack) {
  recs::TempDir dir;
  const std::vector<std::string> words = {"No", "gear", "needed"};
  const std::string key = words_key(words);
  ASSERT_EQ(key.size(), 32u);
  EXPECT_NE(words_key(std::vector<std::string>{"Nogear", "needed"}), key);
  EXPECT_NE(words_key(std::vector<std::string>{"No", "gea", "rneeded"}), key);
  EXPECT_EQ(load_plan(dir.path(), key), std::nullopt);

  ASSERT_TRUE(save_plan(dir.path(), key, planned()));
  const auto file = dir.path() / "reel" / ("plan_" + key + ".json");
  EXPECT_EQ(plan_path(dir.path(), key), file);
  EXPECT_EQ(recs::read_file(file), recs::read_file(recs::golden("reel_plan.json")));
  EXPECT_EQ(load_plan(dir.path(), key), planned());

  // An extra key anywhere makes the file no plan.
  recs::write_file(file,
                   R"({"hook_word":0,"moments":[{"word":1,"size":2}],"chips":[],"scenes":[]})");
  EXPECT_EQ(load_plan(dir.path(), key), std::nullopt);
}

TEST(ReelPlan, AnswersNamingWordsPastTheVideoAreRefused) {
  struct Row {
    void (*change)(Plan&);
    std::string want;
  };
  const Row rows[] = {
      {[](Plan&) {}, "ok"},
      {[](Plan& p) { p.hook_word = 30; },
       "The reel plan names word 30 as its hook, but the video has 30 words."},
      {[](Plan& p) { p.chips[1].word = 31; },
       "The reel plan names word 31 as chip 2, but the video has 30 words."},
      {[](Plan& p) { p.scenes[0].end_word = 30; },
       "The reel plan names word 30 as the end of scene 1, but the video has 30 words."},
      {[](Plan& p) { p.scenes[0].items[1].word = 99; },
       "The reel plan names word 99 as item 2 of scene 1, but the video has 30 words."},
  };
  for (const auto& r : rows) {
    Plan p = planned();
    r.change(p);
    auto checked = check_words(p, 30);
    EXPECT_EQ(checked ? "ok" : checked.error(), r.want);
  }
  EXPECT_EQ(check_words(planned(), 1).error(),
            "The reel plan names word 1 as its hook, but the video has 1 word.");
}

TEST(ReelTimeline, ReadsAndWritesItsCacheShape) {
  const std::string head =
      R"({"version":"reel-look-v5","rate":48000,"fps":[30,1],"frames":90,"total":144000,)";
  const std::string chip = R"({"text":"NO GEAR","badge":"","start":0,"end":48000,"y":300})";
  const std::string scene =
      R"({"kind":"tiles","start":4800,"end":96000,"word":3,"top":700,"scale":1,"chip":"",)"
      R"("badge":"","title":"","line":"","items":[{"start":9600,"word":4,"icon":"$",)"
      R"("title":"PRICE","line":"$9"}]})";
  const std::string body = R"("behind":[],"chips":[)" + chip + R"(],"scenes":[)" + scene +
                           R"(],"whoosh":null,"taps":[4],"chime":null)";
  const std::string written =
      R"(= {"version":"reel-look-v5","rate":48000,"fps":[30,1],"frames":90,"total":144000,)"
      R"("behind":[],"chips":[{"text":"NO GEAR","badge":"","start":0,"end":48000,"y":300.0}],)"
      R"("scenes":[{"kind":"tiles","start":4800,"end":96000,"word":3,"top":700.0,"scale":1.0,)"
      R"("chip":"","badge":"","title":"","line":"","items":[{"start":9600,"word":4,"icon":"$",)"
      R"("title":"PRICE","line":"$9"}]}],"whoosh":null,"taps":[4],"chime":null})";
  recs::expect_outcomes({
      {&outcome<Timeline>, head + body + "}", written},
      // Absent sound marks read as none; unknown keys anywhere are skipped.
      {&outcome<Timeline>,
       head + R"("behind":[],"chips":[)" + chip.substr(0, chip.size() - 1) +
           R"(,"glow":{"a":1}}],"scenes":[)" + scene + R"(],"taps":[4],"cache":7})",
       written},
      {&outcome<Timeline>, head + body + R"(,"left_out":["chip NO GEAR"],"frame":[720,1280]})",
       written.substr(0, written.size() - 1) +
           R"(,"left_out":["chip NO GEAR"],"frame":[720,1280]})"},
      {&outcome<Timeline>, head + R"("behind":[],"chips":[],"scenes":[],"whoosh":null})",
       "missing field `taps` at line 1 column 128"},
      {&outcome<Timeline>, head + body + R"(,"rate":1})",
       "duplicate field `rate` at line 1 column 402"},
      {&outcome<ChipT>, R"(["A","",0,10,5.5])",
       R"(= {"text":"A","badge":"","start":0,"end":10,"y":5.5})"},
      {&outcome<ChipT>, R"(["A","",0,10])",
       "invalid length 4, expected struct ChipT with 8 elements at line 1 column 13"},
      {&outcome<ChipT>,
       R"({"text":"A","badge":"","start":0,"end":10,"y":5,"x":null,"scale":1.0000000000001})",
       R"(= {"text":"A","badge":"","start":0,"end":10,"y":5.0})"},
      {&outcome<ChipT>,
       R"({"text":"A","badge":"","start":0,"end":10,"y":5,"x":40,"scale":1.5,"rotation_deg":-8})",
       R"(= {"text":"A","badge":"","start":0,"end":10,"y":5.0,"x":40.0,"scale":1.5,)"
       R"("rotation_deg":-8.0})"},
      {&outcome<BehindWord>, R"(["Gear",1,0,10,1,2,3,4])",
       "invalid length 8, expected struct BehindWord with 9 elements at line 1 column 23"},
  });
}

TEST(ReelTimeline, SoundsPlayOnTheirWords) {
  const Plan plan = planned();  // hook word 1, items on words 14 and 16
  std::vector<SceneT> scenes(2);
  scenes[0].items = {ItemT{0, 14, "", "", ""}, ItemT{0, 16, "", "", ""}};
  scenes[1].items = {ItemT{0, 22, "", "", ""}};
  BehindWord behind;
  behind.word = 5;
  EXPECT_EQ(sound_marks(plan, std::span(&behind, 1), scenes, 30),
            (SoundMarks{5, {14, 16, 22}, 29}));
  EXPECT_EQ(sound_marks(plan, {}, {}, 30), (SoundMarks{1, {}, 29}));
  EXPECT_EQ(sound_marks(plan, {}, {}, 1), (SoundMarks{std::nullopt, {}, 0}));
  EXPECT_EQ(sound_marks(plan, {}, {}, 0), (SoundMarks{std::nullopt, {}, std::nullopt}));
}

TEST(ReelHelpers, LimiterGainsPerBlock) {
  const float samples[] = {0.1f, -2.0f, 0.5f, 0.5f, 0.0f, 0.0f, -0.4f};
  // Blocks of two: peaks 2.0, 0.5, 0.0 and the short last block 0.4.
  EXPECT_EQ(block_gains(samples, 2, 0.5f, 0, 4), (std::vector<float>{0.25f, 1.0f, 1.0f, 1.0f}));
  EXPECT_EQ(block_gains(samples, 2, 0.3f, 2, 4), (std::vector<float>{1.0f, 0.75f}));
  EXPECT_EQ(block_gains(samples, 2, 0.5f, 5, 6), (std::vector<float>{1.0f}));  // past the end
}

TEST(ReelHelpers, ChipsOutsideTheWordsOrBlankAreDropped) {
  std::vector<ChipPlan> chips = {{29, "LAST"}, {30, "PAST"}, {3, "  "}, {4, ""}, {5, "KEEP"}};
  keep_valid_chips(chips, 30);
  EXPECT_EQ(chips, (std::vector<ChipPlan>{{29, "LAST"}, {5, "KEEP"}}));
}

TEST(ReelHelpers, MaskFramesAreSampledAndCached) {
  using Frames = std::vector<std::uint64_t>;
  EXPECT_EQ(sample_frames(10, 30), (Frames{10, 15, 20, 25, 30}));
  EXPECT_EQ(sample_frames(10, 12), (Frames{10}));
  EXPECT_EQ(sample_frames(10, 9), Frames{});
  EXPECT_EQ(sample_frames(UINT64_MAX - 6, UINT64_MAX), (Frames{UINT64_MAX - 6, UINT64_MAX - 1}));

  const MaskCache cache = {{3, "m3"}, {5, "m5"}};
  const std::uint64_t wanted[] = {5, 4, 3, 4, 9};
  EXPECT_EQ(missing_frames(wanted, cache), (Frames{4, 4, 9}));
  EXPECT_EQ(cached_frames(wanted, cache),
            (std::vector<std::optional<std::string>>{"m5", std::nullopt, "m3", std::nullopt,
                                                     std::nullopt}));
}

}  // namespace reel_plan_test
