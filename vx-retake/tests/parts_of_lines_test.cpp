// The enforcement passes that put back words cut out of a finished line, each
// run on its own over a frame seeded with one label per word.

#include <gtest/gtest.h>

#include <sstream>

#include "enforce_frame.hpp"
#include "parts_of_lines.hpp"
#include "word_script.hpp"

namespace parts_of_lines_test {

namespace ft = vx_retake::fallback_takes;
using vx_retake::Label;
using vx_retake::Range;

// "c" kept, "r" retake, "s" stumble, "f" filler: one letter per word.
std::vector<Range> marks(std::string_view letters) {
  std::vector<Range> out;
  std::istringstream in{std::string(letters)};
  std::uint32_t k = 0;
  for (std::string m; in >> m; ++k) {
    const Label l = m == "c"   ? Label::Content
                    : m == "r" ? Label::Retake
                    : m == "s" ? Label::Stumble
                               : Label::Filler;
    out.push_back({k, k, l, m == "c" ? "" : "cut"});
  }
  return out;
}

using Pass = void (*)(ft::Frame&, ft::Enforced&);

struct Outcome {
  std::string labels;
  ft::Enforced out;
  std::vector<Range> ranges;
};

Outcome run(Pass pass, std::string_view text, std::string_view letters) {
  const auto words = word_script::script(text);
  ft::Frame frame(words, marks(letters));
  Outcome o;
  pass(frame, o.out);
  o.ranges = frame.ranges();
  o.labels = word_script::labels(o.ranges);
  return o;
}

TEST(PartsOfLines, AnOpeningTheKeptRestCarriesOn) {
  struct Case {
    std::string_view script, before, after;
  } cases[] = {
      {"so um the reason and that is why we film on sundays.", "r r r r c c c c c c c c",
       "c f c c c c c c c c c c"},
      {"so the reason so the reason is we film.", "r r r c c c c c c", "r r r c c c c c c"},
      {"we go to the and that is why we film.", "r r r r c c c c c c", "r r r r c c c c c c"},
      {"reason and that is why we film.", "r c c c c c c", "r c c c c c c"},
      {"so the reason and that is why we film", "r r r c c c c c c", "r r r c c c c c c"},
  };
  const auto letters = [](const std::string& labels) {
    std::string out;
    std::istringstream in(labels);
    for (std::string l; in >> l;)
      out += (out.empty() ? "" : " ") + std::string(l == "content"  ? "c"
                                                    : l == "retake" ? "r"
                                                    : l == "filler" ? "f"
                                                                    : "?");
    return out;
  };
  for (const auto& c : cases) {
    const auto o = run(ft::carried_openings, c.script, c.before);
    EXPECT_EQ(letters(o.labels), c.after) << c.script;
    EXPECT_EQ(o.out.flagged.size(), c.before == c.after ? 0u : 1u) << c.script;
  }
  const auto o = run(ft::carried_openings, "so um the reason and that is why we film on sundays.",
                     "r r r r c c c c c c c c");
  EXPECT_EQ(o.ranges[1].note, "a hesitation inside a kept line");
  EXPECT_EQ(o.out.notes,
            std::vector<std::string>{"kept \"so the reason\": the kept rest of the sentence "
                                     "carries it on, and nothing retakes it"});
  EXPECT_EQ(o.out.flagged[0],
            (vx_retake::Flagged{0, 11, "check: part of this finished line was cut; kept whole"}));
}

TEST(PartsOfLines, TheLastWordTheLineGoesOnFrom) {
  const auto on = run(ft::last_words_gone_on, "i want to to go there.", "s s s s c c");
  EXPECT_EQ(on.labels, "stumble stumble stumble content content content");
  EXPECT_EQ(on.out.notes,
            std::vector<std::string>{"kept the last \"to\": the line goes on from it"});
  const auto stopped = run(ft::last_words_gone_on, "i want to to. go there.", "s s s s c c");
  EXPECT_EQ(stopped.labels, "stumble stumble stumble stumble content content");
}

TEST(PartsOfLines, AWholeFinishedLineARuleCutPartOf) {
  struct Case {
    std::string_view script, before;
    bool put_back;
  } cases[] = {
      {"we built a small studio and then we film there.", "r r r r r c c c c c", true},
      {"we built a small studio we film there.", "r r r r r c c c", false},
      {"we built a small um studio and then we film there.", "c c c c f c c c c c c", false},
      {"we built a small studio and then we film there.", "r r r r r r r r r r", false},
  };
  for (const auto& c : cases) {
    const auto o = run(ft::whole_finished_lines, c.script, c.before);
    const auto n = word_script::script(c.script).size();
    EXPECT_EQ(
        o.ranges.size() == 1 && o.ranges[0].label == Label::Content && o.ranges[0].last + 1 == n,
        c.put_back)
        << c.script << ": " << o.labels;
    EXPECT_EQ(o.out.flagged.size(), c.put_back ? 1u : 0u) << c.script;
  }
}

}  // namespace parts_of_lines_test
