// Retake detection end to end: the loopback AI service answering every
// window, a window failing after another was answered, the service off, and
// the built-in rules alone; the stack labels and the over-cut guard.

#include <gtest/gtest.h>

#include <algorithm>
#include <string>

#include "ai_service.hpp"
#include "vx_retake/detect.hpp"
#include "vx_retake/rules.hpp"
#include "word_script.hpp"

namespace detect_test {

namespace client = vx_retake::client;
using ai_service::AiService;
using ai_service::Answer;
using vx_retake::Label;
using vx_retake::Range;
using vx_retake::Source;
using vx_retake::WordView;

constexpr std::string_view kFallbackNote =
    "Retakes were found by the built-in rules instead of the AI edit (see the note above).";

vx_retake::DetectOptions guarded() {
  vx_retake::DetectOptions o;
  o.guard = true;
  return o;
}

struct Service {
  AiService service;
  client::DirectJson transport{service.authorities()};
  client::AiContext ai;
  Service() {
    ai.api_key = "sk-ant-loopback";
    ai.model = "claude-asked";
    ai.url = service.url("/v1/messages");
    ai.transport = &transport;
    ai.sleep = [](client::Duration) {};
  }
};

// `n` sentences of ten words, a hesitation in each, one clip.
std::vector<WordView> long_talk(std::size_t n) {
  std::string text;
  for (std::size_t k = 0; k < n; ++k) text += "we film the scene and um keep the light soft. ";
  return word_script::script(text);
}

// The label and note of word `n`.
const Range& range_at(const std::vector<Range>& ranges, std::uint32_t n) {
  for (const auto& r : ranges)
    if (r.first <= n && n <= r.last) return r;
  throw std::out_of_range("no range holds the word");
}

TEST(Detect, TheAiServiceDecidesOneWindow) {
  Service s;
  // Clip 1 is mostly hesitations: the guard flags it but keeps the cuts.
  auto words = word_script::script("so today we cut the long pauses out. um uh um okay");
  for (std::size_t k = 8; k < words.size(); ++k) words[k].clip = 1;
  auto r = vx_retake::detect(words, &s.ai, std::nullopt, guarded());
  EXPECT_EQ(r.source, Source::Llm);
  EXPECT_FALSE(r.fallback_used);
  EXPECT_EQ(r.llm_model, "claude-loopback");
  EXPECT_EQ(r.prompt_version, "stack-v13");
  EXPECT_EQ(r.usage.calls, 1u);
  EXPECT_EQ(word_script::labels(r.ranges),
            "content content content content content content content content filler filler "
            "filler content");
  EXPECT_EQ(r.llm_ranges, r.ranges);
  EXPECT_EQ(r.takes.size(), 1u);
  ASSERT_EQ(r.warnings.size(), 1u);
  EXPECT_EQ(r.warnings[0],
            "The AI edit would cut 75% of a clip (words 8\u201311, more than 60%). Its cuts are "
            "kept but flagged for review.");
  ASSERT_EQ(r.suggest_spans.size(), 1u);
  EXPECT_EQ(r.suggest_spans[0],
            (vx_retake::Flagged{8, 11, "guard: most of this clip would be cut"}));
  EXPECT_FALSE(r.rules_ranges.empty());
  EXPECT_EQ(r.rules_ranges.back().last, 11u);
}

TEST(Detect, TheBuiltInRulesDecideWithoutAnAnswer) {
  const auto words = word_script::script("okay |600 so we start the take um now. |800 cut");
  const auto rules_alone = vx_retake::detect(words, nullptr, std::nullopt, guarded());
  EXPECT_EQ(rules_alone.source, Source::Rules);
  EXPECT_FALSE(rules_alone.fallback_used);
  EXPECT_FALSE(rules_alone.prompt_version);
  EXPECT_TRUE(rules_alone.warnings.empty());  // the guard runs on the AI road only
  EXPECT_EQ(rules_alone.ranges, rules_alone.rules_ranges);
  // The stack labels keep the roll words; the filler is cut.
  EXPECT_EQ(word_script::labels(rules_alone.ranges),
            "content content content content content content filler content content");

  // The service refuses every request: the same decision, marked as a fallback.
  client::Refuse refuse;
  client::AiContext off;
  off.model = "claude-asked";
  off.transport = &refuse;
  const auto fallback = vx_retake::detect(words, &off, std::nullopt, {});
  EXPECT_EQ(fallback.source, Source::Rules);
  EXPECT_TRUE(fallback.fallback_used);
  EXPECT_EQ(fallback.ranges, rules_alone.ranges);
  EXPECT_EQ(fallback.prompt_version, "stack-v13");
  ASSERT_EQ(fallback.warnings.size(), 2u);
  EXPECT_EQ(fallback.warnings[1], kFallbackNote);
  EXPECT_EQ(refuse.sizes().size(), 1u);

  Service s;
  EXPECT_EQ(vx_retake::detect({}, &s.ai, std::nullopt, {}), vx_retake::RetakeResult{});
  EXPECT_TRUE(s.service.seen().empty());
}

TEST(Detect, AnsweredWindowsKeepTheirDecisionsWhenALaterOneFails) {
  Service s;
  const auto words = long_talk(400);  // 4,000 words: three windows
  s.service.answer_next({Answer::ranges_and_lines, Answer::max_tokens});
  auto r = vx_retake::detect(words, &s.ai, std::nullopt, {});
  EXPECT_EQ(s.service.seen().size(), 2u);  // the third window is not asked
  EXPECT_EQ(r.usage.calls, 2u);
  // Answers came back, so the result is the AI edit's, not a fall-back.
  EXPECT_FALSE(r.fallback_used);
  EXPECT_EQ(r.source, Source::Llm);
  EXPECT_FALSE(r.llm_ranges.empty());
  ASSERT_EQ(r.warnings.size(), 2u);
  EXPECT_EQ(r.warnings[0], "The AI edit's answer ran past the token limit.");
  const std::string from = "Retakes from word ";
  ASSERT_TRUE(r.warnings[1].starts_with(from)) << r.warnings[1];
  const std::uint32_t second_window = std::stoul(r.warnings[1].substr(from.size()));

  // The first window's answer stands; the words after it are the rules'.
  EXPECT_EQ(range_at(r.ranges, 5).note, "a hesitation");
  EXPECT_EQ(range_at(r.ranges, 5).label, Label::Filler);
  EXPECT_EQ(range_at(r.ranges, 3995).note, "rules: filler");
  EXPECT_EQ(range_at(r.ranges, 3995).label, Label::Filler);
  EXPECT_EQ(r.ranges.front().first, 0u);
  EXPECT_EQ(r.ranges.back().last, 3999u);
  // The rules' words are put up for review as theirs: from the end of the
  // first window (the windows share 120 words) to the last word.
  std::vector<vx_retake::Flagged> by_rules;
  for (const auto& f : r.suggest_spans)
    if (f.reason == vx_retake::kRulesDecided) by_rules.push_back(f);
  ASSERT_EQ(by_rules.size(), 1u);
  EXPECT_EQ(by_rules[0].first, second_window + 120);
  EXPECT_EQ(by_rules[0].last, 3999u);
  EXPECT_EQ(vx_retake::decided_by(r, 5), Source::Llm);
  EXPECT_EQ(vx_retake::decided_by(r, second_window + 119), Source::Llm);
  EXPECT_EQ(vx_retake::decided_by(r, second_window + 120), Source::Rules);
  EXPECT_EQ(vx_retake::decided_by(r, 3999), Source::Rules);

  // A run the AI edit answered whole names no words as the rules'.
  Service whole;
  auto answered = vx_retake::detect(long_talk(20), &whole.ai, std::nullopt, {});
  EXPECT_EQ(answered.source, Source::Llm);
  EXPECT_TRUE(std::none_of(answered.suggest_spans.begin(), answered.suggest_spans.end(),
                           [](const auto& f) { return f.reason == vx_retake::kRulesDecided; }));
  EXPECT_EQ(vx_retake::decided_by(answered, 100), Source::Llm);
}

TEST(Detect, WordsThatDoNotRunFromZeroFallBackToTheRules) {
  Service s;
  auto words = word_script::script("so we start the take now.");
  for (auto& w : words) ++w.i;
  auto r = vx_retake::detect(words, &s.ai, std::nullopt, {});
  EXPECT_EQ(r.source, Source::Rules);
  EXPECT_TRUE(r.fallback_used);
  ASSERT_EQ(r.warnings.size(), 2u);
  EXPECT_EQ(r.warnings[0], "Internal check: the merged decisions didn't cover every word once.");
  EXPECT_EQ(r.warnings[1], kFallbackNote);
  EXPECT_EQ(r.usage.calls, 1u);
}

TEST(StackLabels, RollAndVisualKeptAndNeighboursJoined) {
  const std::vector<Range> in = {{0, 1, Label::PreRoll, "rules: pre_roll"},
                                 {2, 3, Label::RepeatedCta, "again"},
                                 {4, 5, Label::Retake, "again"},
                                 {6, 6, Label::FalseStart, "cut off"},
                                 {7, 7, Label::Visual, "wave"},
                                 {8, 8, Label::Content, ""}};
  const std::vector<Range> out = {{0, 1, Label::Content, ""},
                                  {2, 5, Label::Retake, "again"},
                                  {6, 6, Label::Stumble, "cut off"},
                                  {7, 8, Label::Content, ""}};
  EXPECT_EQ(vx_retake::to_stack_labels(in), out);
}

TEST(OverCut, MoreThanSixtyPercentOfAClip) {
  const auto words = word_script::script("a b c d e f g h i j");
  struct Case {
    std::uint32_t cut_last;
    std::size_t reported;
  } cases[] = {{5, 0}, {6, 1}};
  for (const auto& c : cases) {
    const std::vector<Range> ranges = {{0, c.cut_last, Label::Retake, ""},
                                       {c.cut_last + 1, 9, Label::Content, ""}};
    const auto clips = vx_retake::over_cut_clips(words, ranges);
    ASSERT_EQ(clips.size(), c.reported);
    if (c.reported) {
      EXPECT_EQ(clips[0], std::make_tuple(0u, 9u, 70u));
    }
  }
}

}  // namespace detect_test
