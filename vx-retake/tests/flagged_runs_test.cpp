// Runs cut as retakes that hold the complete take: the part where it starts
// comes back, or the broken attempt before it is cut instead.

#include <gtest/gtest.h>

#include <sstream>

#include "enforce_frame.hpp"
#include "flagged_runs.hpp"
#include "word_script.hpp"

namespace flagged_runs_test {

namespace ft = vx_retake::fallback_takes;
using vx_retake::Label;
using vx_retake::Range;

struct Repaired {
  std::string labels;
  std::vector<std::string> notes;
};

// "c" kept, "r" cut as a retake: one letter per word.
Repaired repair(std::string_view text, std::string_view letters) {
  const auto words = word_script::script(text);
  std::vector<Range> ranges;
  std::istringstream in{std::string(letters)};
  std::uint32_t k = 0;
  for (std::string m; in >> m; ++k)
    ranges.push_back(
        {k, k, m == "c" ? Label::Content : Label::Retake, m == "c" ? "" : "rules: retake"});
  ft::Frame frame(words, ranges);
  ft::Enforced out;
  ft::flagged_run_repairs(frame, out);
  return {word_script::labels(frame.ranges()), out.notes};
}

TEST(FlaggedRuns, TheCompleteTakeIsKept) {
  struct Case {
    std::string_view script, before, after;
  } cases[] = {
      {"we film every we film every sunday.", "r r r r r c c",
       "retake retake retake content content content content"},
      {"we film we film every sunday.", "r r r r r c",
       "retake retake retake retake retake content"},
      {"we film every we film we sunday.", "r r r r r c c",
       "retake retake retake retake retake content content"},
      {"so today we so today we film.", "c c c r r r r",
       "retake retake retake content content content content"},
  };
  for (const auto& c : cases) EXPECT_EQ(repair(c.script, c.before).labels, c.after) << c.script;
}

TEST(FlaggedRuns, ChangeLinesNameWhatWasKept) {
  EXPECT_EQ(repair("we film every we film every sunday.", "r r r r r c c").notes,
            std::vector<std::string>{"kept \"we film\": it starts the complete take (was cut with "
                                     "the attempts \"we film every\": rules: retake)"});
  EXPECT_EQ(repair("so today we so today we film.", "c c c r r r r").notes,
            std::vector<std::string>{"kept the complete take \"so today we film\" and cut the "
                                     "broken attempt \"so today we\" (was: rules: retake)"});
}

}  // namespace flagged_runs_test
