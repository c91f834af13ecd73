// The system blocks of short clips' questions: the finder's instructions
// and the transcript block.

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "vx_core/json.hpp"
#include "vx_looks/clips_request.hpp"
#include "vx_looks/clips_text.hpp"

namespace clips_system_test {

namespace json = vx_core::json;
namespace text = vx_jobs::clips::text;
namespace find = vx_jobs::clips::find;

std::string compact(const json::Value& v) {
  return json::write(v, json::Layout::Compact);
}

TEST(ClipsSystem, TranscriptBlockNumbersSentencesWithTimesAndLongPauses) {
  // At 1000 ticks a second: a 0.7 s silence is marked, 0.6 s is not.
  const std::vector<text::Sentence> sentences{
      {"So this works.", 0, 2, 1'500, 3'000, 1},
      {"Really?", 3, 3, 3'700, 4'000, 2},
      {"Yes.", 4, 4, 4'600, 5'000, 42},
      {"Later on.", 5, 6, 3'725'900, 3'727'000, 1234},
  };
  EXPECT_EQ(text::transcript_block(sentences, 1000),
            "[s001 00:01] So this works.\n"
            "[pause 0.7s]\n"
            "[s002 00:03] Really?\n"
            "[s042 00:04] Yes.\n"
            "[pause 3720.9s]\n"
            "[s1234 1:02:05] Later on.\n");
  EXPECT_EQ(text::transcript_block({}, 1000), "");
  // A rate below 2 counts as one tick a second.
  EXPECT_EQ(text::transcript_block(std::vector<text::Sentence>{{"Hi.", 0, 0, 75, 76, 1}}, 0),
            "[s001 01:15] Hi.\n");
}

TEST(ClipsSystem, TwoCachedBlocksWhoseLastRuleFollowsTheHookSwitch) {
  for (const bool hook_first : {false, true}) {
    const auto blocks = find::system(hook_first, "[s001 00:00] Hi.\n");
    ASSERT_TRUE(blocks.is_array());
    ASSERT_EQ(blocks.as_array().size(), 2u);
    const auto& rules = blocks.as_array()[0];
    EXPECT_EQ(compact(*rules.find("cache_control")), R"({"ttl":"1h","type":"ephemeral"})");
    const std::string said = rules.find("text")->as_string();
    EXPECT_TRUE(said.starts_with(
        "You are a short-form video editor working inside Morvane (clip finder clips-find-v1). "
        "You turn one long talking-head video into standalone vertical clips."));
    const std::string last =
        hook_first ? "- T11 (on): you may name one hook line (hook_range) that would "
                     "be stronger first; it is shown to the owner, never moved by you."
                   : "- T11 is off: hook_range is always null.";
    EXPECT_TRUE(said.ends_with("\n\n" + last)) << said;
    if (hook_first) {
      EXPECT_EQ(last.size(), 127u);
    }
    // Seven finding rules and seven tightening rules, then the hook rule.
    std::size_t rules_said = 0;
    for (std::size_t at = said.find("\n- "); at != std::string::npos;
         at = said.find("\n- ", at + 1))
      ++rules_said;
    EXPECT_EQ(rules_said, 15u);
    for (const char* label : {"(T1)", "(T12)", "(T10)", "T4 (locked)", "T2/T3", "T5:", "T6:",
                              "T7 (locked)", "T8: at most 4 cuts per 15 seconds", "T10: if"})
      EXPECT_NE(said.find(label), std::string::npos) << label;
    EXPECT_EQ(
        compact(blocks.as_array()[1]),
        R"({"cache_control":{"type":"ephemeral"},"text":"<transcript>\n[s001 00:00] Hi.\n</transcript>","type":"text"})");
  }
  EXPECT_EQ(find::system(false, "").as_array()[1].find("text")->as_string(),
            "<transcript>\n</transcript>");
}

}  // namespace clips_system_test
