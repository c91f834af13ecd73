// The enforcement passes about who said a word and how, through
// `enforce_flagged`: fillers that are not hesitation sounds, other speakers,
// quiet asides and muttered fragments.

#include <gtest/gtest.h>

#include <algorithm>

#include "vx_retake/fallback_takes.hpp"
#include "word_script.hpp"

namespace speaker_checks_test {

namespace ft = vx_retake::fallback_takes;
using vx_retake::Label;
using vx_retake::Range;

std::vector<Range> all_kept(std::size_t n) {
  return {{0, static_cast<std::uint32_t>(n - 1), Label::Content, ""}};
}

TEST(SpeakerChecks, OnlyHesitationSoundsStayCutAsFillers) {
  auto words = word_script::script("so like umm eh you know it");
  words[5].is_filler = true;  // the transcriber's own filler mark
  const std::vector<Range> ranges = {
      {0, 0, Label::Content, ""}, {1, 5, Label::Filler, "f"}, {6, 6, Label::Content, ""}};
  const auto out = ft::enforce_flagged(words, ranges);
  EXPECT_EQ(word_script::labels(out.ranges),
            "content content filler filler content filler content");
  EXPECT_EQ(out.notes, std::vector<std::string>{
                           "kept [\"like\", \"you\"]: only hesitation sounds are cut as fillers"});
}

TEST(SpeakerChecks, AnotherSpeakersReplyIsCut) {
  struct Case {
    float level;
    std::size_t flagged;
  } cases[] = {{-3.0f, 1}, {-9.0f, 0}};
  for (const auto& c : cases) {
    auto words = word_script::script(
        "we film @0 on @0 sunday @0 and @0 edit. @0 sounds @1 great. @1 then @0 we @0 post. @0");
    words[6].level_db = words[7].level_db = c.level;
    const auto out = ft::enforce_flagged(words, all_kept(words.size()));
    EXPECT_EQ(word_script::labels(out.ranges),
              "content content content content content content off_camera off_camera content "
              "content content")
        << c.level;
    EXPECT_EQ(out.flagged.size(), c.flagged) << c.level;
    EXPECT_EQ(out.notes, std::vector<std::string>{"cut another speaker's words \"sounds great.\""});
  }
}

TEST(SpeakerChecks, QuietAsides) {
  struct Case {
    float level, voicing;
    std::string_view labels, note, reason;
  } cases[] = {
      {-11.0f, 0.9f, "off_camera",
       "an aside (quiet), 11 dB below the speaker's delivery (owner rule)",
       "check: quieter than the delivery (-11 dB, voicing 0.90), cut as an aside"},
      {-13.0f, 0.9f, "off_camera",
       "an aside (quiet), 13 dB below the speaker's delivery (owner rule)", ""},
      {-7.0f, 0.6f, "off_camera",
       "an aside (whispered), 7 dB below the speaker's delivery (owner rule)",
       "check: quieter than the delivery (-7 dB, voicing 0.60), cut as an aside"},
      {-7.0f, 0.7f, "content", "", ""},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.level);
    auto words = word_script::script("we film today. |600 where is the tape |600 now we edit.");
    for (std::size_t k = 3; k < 7; ++k) {
      words[k].level_db = c.level;
      words[k].voicing = c.voicing;
    }
    const auto out = ft::enforce_flagged(words, all_kept(words.size()));
    const auto& aside = *std::find_if(out.ranges.begin(), out.ranges.end(),
                                      [](const Range& r) { return r.first <= 3 && 3 <= r.last; });
    EXPECT_EQ(vx_retake::label_name(aside.label), c.labels);
    EXPECT_EQ(aside.note, c.note);
    if (c.reason.empty()) {
      EXPECT_TRUE(out.flagged.empty());
    } else {
      ASSERT_EQ(out.flagged.size(), 1u);
      EXPECT_EQ(out.flagged[0], (vx_retake::Flagged{3, 6, std::string(c.reason)}));
    }
  }
}

TEST(SpeakerChecks, AQuietStretchInsideAFinishedLineIsOnlyFlagged) {
  auto words = word_script::script("today we film the intro |300 on a quiet sunday morning.");
  for (std::size_t k = 5; k < words.size(); ++k) words[k].level_db = -11.0f;
  const auto out = ft::enforce_flagged(words, all_kept(words.size()));
  EXPECT_EQ(out.ranges, all_kept(words.size()));
  ASSERT_EQ(out.flagged.size(), 1u);
  EXPECT_EQ(out.flagged[0].reason,
            "check: quieter than the delivery (-11 dB) inside a finished line, kept whole");
}

TEST(SpeakerChecks, AMutteredFragmentAloneIsCut) {
  for (float level : {-12.0f, -8.0f}) {
    auto words = word_script::script("we film today. |500 yeah |500 now we edit.");
    words[3].level_db = level;
    const auto out = ft::enforce_flagged(words, all_kept(words.size()));
    EXPECT_EQ(vx_retake::label_name(out.ranges.size() > 1 ? out.ranges[1].label : Label::Content),
              level < -10 ? "off_camera" : "content");
    EXPECT_EQ(out.flagged.size(), level < -10 ? 1u : 0u);
  }
}

}  // namespace speaker_checks_test
