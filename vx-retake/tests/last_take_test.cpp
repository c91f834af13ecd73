// Last-take enforcement on small word tables: finished sentences kept whole,
// only the main speaker kept, muttered fragments cut.

#include <gtest/gtest.h>

#include <sstream>

#include "vx_retake/last_take.hpp"
#include "word_script.hpp"

namespace last_take_test {

using vx_retake::Attempt;
using vx_retake::Label;
using vx_retake::Range;
using vx_retake::TakeLine;

// One range per word: "c" kept, "r" cut as a retake, "s" as a stumble.
std::vector<Range> marks(std::string_view text) {
  std::vector<Range> out;
  std::istringstream in{std::string(text)};
  std::uint32_t k = 0;
  for (std::string m; in >> m; ++k)
    out.push_back({k, k,
                   m == "c"   ? Label::Content
                   : m == "r" ? Label::Retake
                              : Label::Stumble,
                   m == "c" ? "" : "cut"});
  return out;
}

TEST(LastTake, FinishedSentencesAreNeverCutPartway) {
  struct Case {
    std::string_view name, words, before, after;
    std::size_t flagged;
  } cases[] = {
      {"a cut middle comes back", "we film the intro on sunday.", "c c r r c c",
       "content content content content content content", 1},
      {"a false start redone at once stays cut", "we film we film the intro.", "r r c c c c",
       "retake retake content content content content", 0},
      {"a trailing sentence keeps its cuts", "we film the intro on sunday...", "c c r r c c",
       "content content retake retake content content", 0},
      {"a dangling sentence keeps its cuts", "we film the intro and.", "c c r r c",
       "content content retake retake content", 0},
      {"a doubled emphasis word comes back", "it is very very good.", "c c s c c",
       "content content content content content", 1},
      {"a trailing emphasis word stays cut", "it is very... very good.", "c c s c c",
       "content content stumble content content", 0},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    const auto out =
        vx_retake::last_take::enforce_with_takes(word_script::script(c.words), marks(c.before), {});
    EXPECT_EQ(word_script::labels(out.ranges), c.after);
    EXPECT_EQ(out.flagged.size(), c.flagged);
    EXPECT_EQ(out.notes.size(), c.flagged);
  }
  const auto out = vx_retake::last_take::enforce_with_takes(
      word_script::script("we film the intro on sunday."), marks("c c r r c c"), {});
  EXPECT_EQ(
      out.flagged[0],
      (vx_retake::Flagged{0, 5, "check: part of this finished sentence was cut; kept whole"}));
  EXPECT_EQ(out.notes[0], "kept \"the intro\": a finished sentence is never cut partway");
}

TEST(LastTake, EarlierAttemptsOfTheTakeLinesStayCut) {
  const auto words = word_script::script("we film the intro on sunday.");
  for (bool unsure : {false, true}) {
    const std::vector<TakeLine> takes = {{"the intro", unsure, {{2, 3, "reworded"}}}};
    const auto out = vx_retake::last_take::enforce_with_takes(words, marks("c c r r c c"), takes);
    EXPECT_EQ(word_script::labels(out.ranges),
              unsure ? "content content content content content content"
                     : "content content retake retake content content")
        << unsure;
  }
}

TEST(LastTake, OnlyTheMainSpeakerIsKept) {
  // Speaker 0 says most; speaker 1 answers after a finished line.
  const std::string main_line = "we film the intro on sunday and edit it on monday. ";
  struct Case {
    std::string_view name, reply;
    float level;
    std::string_view label_of_reply;
    std::string_view reason;
  } cases[] = {
      {"a loud short reply is kept", "sounds @1 great. @1", 0.0f, "content",
       "check: diarized as another speaker, but as loud as the main speaker right after their "
       "line; kept"},
      {"a reply at exactly -6 dB is as loud", "sounds @1 great. @1", -6.0f, "content",
       "check: diarized as another speaker, but as loud as the main speaker right after their "
       "line; kept"},
      {"a reply a hair under -6 dB is not", "sounds @1 great. @1", -6.01f, "off_camera", ""},
      {"a quiet reply is cut", "sounds @1 great. @1", -8.0f, "off_camera", ""},
      {"a loud reply of six words is cut", "that @1 sounds @1 really @1 great @1 to @1 me. @1",
       0.0f, "off_camera",
       "check: another speaker by diarization, but it sounds like the main speaker"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    std::string text;
    for (const auto& w : word_script::script(main_line)) text += w.text + " @0 ";
    auto words = word_script::script(text + std::string(c.reply));
    const std::size_t spoken = word_script::script(main_line).size();
    for (std::size_t k = spoken; k < words.size(); ++k) words[k].level_db = c.level;
    const std::vector<Range> all_kept = {
        {0, static_cast<std::uint32_t>(words.size() - 1), Label::Content, ""}};
    const auto out = vx_retake::last_take::enforce_with_takes(words, all_kept, {});
    EXPECT_EQ(vx_retake::label_name(out.ranges.back().label), c.label_of_reply);
    if (c.reason.empty()) {
      EXPECT_TRUE(out.flagged.empty());
    } else {
      ASSERT_EQ(out.flagged.size(), 1u);
      EXPECT_EQ(out.flagged[0].reason, c.reason);
    }
  }
}

TEST(LastTake, AMutteredFragmentAloneIsCut) {
  // -10 dB itself is muttered; a hair above it is not.
  for (float level : {-12.0f, -10.0f, -9.99f, -8.0f}) {
    auto words = word_script::script("we film on sunday. |600 yeah |600 then we edit.");
    words[4].level_db = level;
    const std::vector<Range> all_kept = {{0, 7, Label::Content, ""}};
    const auto out = vx_retake::last_take::enforce_with_takes(words, all_kept, {});
    const bool muttered = level <= -10.0f;
    EXPECT_EQ(word_script::labels(out.ranges),
              muttered ? "content content content content off_camera content content content"
                       : "content content content content content content content content")
        << level;
    if (muttered) {
      EXPECT_EQ(out.notes, std::vector<std::string>{"cut the muttered fragment \"yeah\""});
    } else {
      EXPECT_TRUE(out.flagged.empty()) << level;
    }
  }
}

TEST(LastTake, NoWordsNoRanges) {
  const auto out = vx_retake::last_take::enforce_with_takes({}, {}, {});
  EXPECT_TRUE(out.ranges.empty() && out.notes.empty() && out.flagged.empty());
  const auto plain = vx_retake::last_take::enforce_with_takes(word_script::script("a b c"), {}, {});
  EXPECT_EQ(plain.ranges, (std::vector<Range>{{0, 2, Label::Content, ""}}));
}

}  // namespace last_take_test
