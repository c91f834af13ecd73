// Whole sentences cut as a retake come back when they are complete, on the
// topic of the kept speech and never said again.

#include <gtest/gtest.h>

#include "enforce_frame.hpp"
#include "on_topic_lines.hpp"
#include "word_script.hpp"

namespace on_topic_lines_test {

namespace ft = vx_retake::fallback_takes;
using vx_retake::Label;
using vx_retake::Range;

constexpr std::string_view kBefore = "the studio light is warm today.";

// The kept sentence, the sentence cut as a retake, then the kept words after.
bool put_back(std::string_view cut, std::string_view after) {
  const auto first = word_script::script(kBefore).size();
  const auto cut_words = word_script::script(cut).size();
  const auto words =
      word_script::script(std::string(kBefore) + " " + std::string(cut) + " " + std::string(after));
  const auto a = static_cast<std::uint32_t>(first);
  const auto b = static_cast<std::uint32_t>(first + cut_words - 1);
  const std::vector<Range> ranges = {
      {0, a - 1, Label::Content, ""},
      {a, b, Label::Retake, "rules: retake"},
      {b + 1, static_cast<std::uint32_t>(words.size() - 1), Label::Content, ""}};
  ft::Frame frame(words, ranges);
  ft::Enforced out;
  ft::on_topic_lines(frame, out);
  return frame.label(a) == Label::Content;
}

TEST(OnTopicLines, CompleteOnTopicLinesWithNoLaterTakeComeBack) {
  struct Case {
    std::string_view name, cut, after;
    bool back;
  } cases[] = {
      {"on topic, said once", "filming the studio light matters.", "we end here now.", true},
      {"said again later", "filming the studio light matters.", "filming the studio light matters.",
       false},
      {"a reaction after it", "filming the studio light matters.", "sorry we end here now.", false},
      {"off topic", "my cat sleeps outside.", "we end here now.", false},
      {"two words only", "studio light.", "we end here now.", false},
      {"a call to action", "follow the studio light.", "we end here now.", false},
      {"on topic by a longer form of a kept word", "the lighting matters.", "we end here now.",
       true},
  };
  for (const auto& c : cases) EXPECT_EQ(put_back(c.cut, c.after), c.back) << c.name;
}

}  // namespace on_topic_lines_test
