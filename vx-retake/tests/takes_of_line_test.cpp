// A kept line said twice keeps its last complete take: the earlier take is
// cut, or a broken later take is cut instead.

#include <gtest/gtest.h>

#include "enforce_frame.hpp"
#include "takes_of_line.hpp"
#include "word_script.hpp"

namespace takes_of_line_test {

namespace ft = vx_retake::fallback_takes;
using vx_retake::Label;
using vx_retake::Range;

struct Taken {
  std::string labels;
  std::vector<std::string> notes;
};

Taken takes(std::string_view text) {
  const auto words = word_script::script(text);
  const std::vector<Range> kept = {
      {0, static_cast<std::uint32_t>(words.size() - 1), Label::Content, ""}};
  ft::Frame frame(words, kept);
  ft::Enforced out;
  ft::earlier_and_broken_takes(frame, out);
  return {word_script::labels(frame.ranges()), out.notes};
}

TEST(TakesOfALine, TheLastCompleteTakeIsKept) {
  struct Case {
    std::string_view script, labels, note;
  } cases[] = {
      {"so today we film every video. so today we film every video.",
       "retake retake retake retake retake retake content content content content content "
       "content",
       "cut the earlier take \"so today we film every video\", kept the last \"so today we film "
       "every video\""},
      {"so today we film every video. so today we film every video. ugh",
       "content content content content content content retake retake retake retake retake "
       "retake content",
       "cut the broken later take \"so today we film every video\", kept \"so today we film "
       "every video\""},
      {"we film the intro on sunday. we film the intro on sunday sunday",
       "content content content content content content retake retake retake retake retake "
       "retake retake",
       "cut the broken later take \"we film the intro on sunday sunday\", kept \"we film the intro "
       "on "
       "sunday\""},
      {"we film on. we film on.", "content content content content content content", ""},
  };
  for (const auto& c : cases) {
    const auto t = takes(c.script);
    EXPECT_EQ(t.labels, c.labels) << c.script;
    EXPECT_EQ(t.notes, c.note.empty() ? std::vector<std::string>{}
                                      : std::vector<std::string>{std::string(c.note)})
        << c.script;
  }
}

}  // namespace takes_of_line_test
