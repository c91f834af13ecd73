// Retake findings turned one at a time into cut requests, considered cuts
// and possible retakes for planning.

#include <gtest/gtest.h>

#include "vx_jobs/retake_findings.hpp"

namespace retake_findings_test {

using vx_core::schema::plan::Category;
using vx_core::schema::plan::CutLabel;
using vx_core::schema::plan::CutOrigin;
using vx_core::schema::plan::Tier;
using vx_core::schema::transcript::Word;
using vx_retake::Label;
using vx_retake::Range;
namespace retake = vx_jobs::retake;

std::vector<Word> words_at(std::initializer_list<std::array<std::int64_t, 2>> times) {
  std::vector<Word> out;
  std::uint32_t i = 0;
  for (auto [s, e] : times) {
    Word w;
    w.i = i;
    w.text = "w" + std::to_string(i);
    w.start = vx_core::time::SampleTime{s};
    w.end = vx_core::time::SampleTime{e};
    out.push_back(w);
    ++i;
  }
  return out;
}

std::vector<retake::WordRef> kept_of(const std::vector<Word>& words,
                                     std::initializer_list<std::uint32_t> numbers) {
  std::vector<retake::WordRef> out;
  for (auto n : numbers) out.emplace_back(words[n]);
  return out;
}

TEST(RetakeFindings, CutRequestSpans) {
  const auto words = words_at({{0, 100}, {90, 200}, {200, 300}, {310, 400}});
  const retake::Evidence evidence{{"rules: retake"}, true};
  struct Case {
    const char* name;
    Range range;
    std::vector<std::uint32_t> kept;
    std::optional<std::array<std::int64_t, 2>> span;
  };
  const std::int64_t open = (std::int64_t{1} << 61) - 1;
  const Case cases[] = {
      {"kept neighbour overlapping the start", {1, 2, Label::Retake, ""}, {0, 3}, {{100, 300}}},
      {"outside clip over every word", {0, 3, Label::OutsideClip, ""}, {}, {{0, open}}},
      {"outside clip in the middle", {1, 2, Label::OutsideClip, ""}, {}, {{100, 310}}},
      {"content makes nothing", {1, 2, Label::Content, ""}, {}, std::nullopt},
      {"past the words", {2, 4, Label::Filler, ""}, {}, std::nullopt},
      {"kept word before pulls the start", {1, 1, Label::Filler, ""}, {0, 2}, {{100, 200}}},
  };
  for (const auto& c : cases) {
    std::vector<std::uint32_t> kept_numbers(c.kept.begin(), c.kept.end());
    std::vector<retake::WordRef> kept;
    for (auto n : kept_numbers) kept.emplace_back(words[n]);
    auto got = retake::range_request(words, kept, vx_retake::Source::Llm, c.range, evidence);
    ASSERT_EQ(got.has_value(), c.span.has_value()) << c.name;
    if (!got) continue;
    EXPECT_EQ(got->a_in, (*c.span)[0]) << c.name;
    EXPECT_EQ(got->a_out, (*c.span)[1]) << c.name;
  }
  // A neighbour covering the whole range leaves no span at all.
  const auto over = words_at({{0, 500}, {100, 200}});
  EXPECT_EQ(retake::range_request(over, kept_of(over, {0}), vx_retake::Source::Rules,
                                  {1, 1, Label::Filler, ""}, evidence),
            std::nullopt);
}

TEST(RetakeFindings, CutRequestCarriesEvidenceNoteAndLabel) {
  const auto words = words_at({{0, 100}, {100, 200}});
  auto got = retake::range_request(words, {}, vx_retake::Source::Rules,
                                   {0, 1, Label::FalseStart, "said twice"},
                                   {{"rules: false start", "second sign"}, false});
  ASSERT_TRUE(got);
  EXPECT_EQ(got->signals, (std::vector<std::string>{"rules: false start", "second sign"}));
  EXPECT_EQ(got->note, "said twice");
  EXPECT_EQ(got->word_range, (vx_core::schema::plan::WordRange{0, 1}));
  EXPECT_EQ(got->pin, (std::array<bool, 2>{false, false}));
  EXPECT_EQ(got->tier, Tier::Auto);
  EXPECT_EQ(got->origin, CutOrigin::Rules);
  EXPECT_EQ(got->label, CutLabel::FalseStart);
  auto no_note =
      retake::range_request(words, {}, vx_retake::Source::Llm, {0, 0, Label::Stumble, ""}, {});
  ASSERT_TRUE(no_note);
  EXPECT_EQ(no_note->note, std::nullopt);
  EXPECT_EQ(no_note->origin, CutOrigin::Llm);
}

TEST(RetakeFindings, ConsideredCutsOfRangesAndLines) {
  const auto words = words_at({{0, 100}, {100, 200}, {200, 300}});
  auto pre = retake::range_considered(words, {0, 1, Label::PreRoll, ""});
  ASSERT_TRUE(pre);
  EXPECT_EQ(pre->reason, "the built-in rules suggested pre_roll; the AI edit kept it");
  EXPECT_EQ(pre->signals, std::vector<std::string>{"rules: pre_roll"});
  EXPECT_EQ(pre->category, Category::R2);
  EXPECT_EQ(pre->a_in.value, 0);
  EXPECT_EQ(pre->a_out.value, 200);
  EXPECT_EQ(retake::range_considered(words, {0, 1, Label::Content, ""}), std::nullopt);

  auto long_cut = retake::flagged_considered(words, {1, 2, "kept: a long cut with no later take"});
  ASSERT_TRUE(long_cut);
  EXPECT_EQ(long_cut->signals, std::vector<std::string>{"second sign: missing"});
  EXPECT_EQ(long_cut->category, Category::R5);
  EXPECT_EQ(long_cut->label, CutLabel::Retake);
  auto unsure = retake::flagged_considered(words, {1, 2, "kept: a long cut with no later take."});
  ASSERT_TRUE(unsure);
  EXPECT_EQ(unsure->reason,
            "The AI edit wasn't sure whether this is a retake or a deliberate repeat; it kept it");
  EXPECT_EQ(unsure->signals, std::vector<std::string>{"claude: unsure"});
  EXPECT_EQ(retake::flagged_considered(words, {1, 3, "x"}), std::nullopt);
}

TEST(RetakeFindings, CategoryTable) {
  const std::pair<CutLabel, Category> table[] = {
      {CutLabel::Pause, Category::R2},       {CutLabel::PreRoll, Category::R2},
      {CutLabel::Stumble, Category::R3},     {CutLabel::Retake, Category::R4},
      {CutLabel::Reaction, Category::R4},    {CutLabel::PostRoll, Category::R5},
      {CutLabel::FalseStart, Category::R5},  {CutLabel::Filler, Category::R6},
      {CutLabel::RepeatedCta, Category::R7}, {CutLabel::OffCamera, Category::R8},
      {CutLabel::Visual, Category::User},    {CutLabel::Manual, Category::Clips},
      {CutLabel::Tighten, Category::Clips},  {CutLabel::OutsideClip, Category::R1}};
  for (auto [label, category] : table)
    EXPECT_EQ(retake::considered_category(label), category) << vx_core::schema::plan::name(label);
}

TEST(RetakeFindings, PossibleRetakeNeedsEveryWordKept) {
  const auto words = words_at({{0, 100}, {100, 200}, {200, 300}});
  const std::map<std::uint32_t, std::size_t> position{{0, 0}, {1, 1}, {2, 2}};
  const bool all_kept[] = {true, true, true};
  auto got = retake::flagged_possible_retake(words, position, all_kept, {0, 2, "why"});
  ASSERT_TRUE(got);
  EXPECT_EQ(got->text, "w0 w1 w2");
  EXPECT_EQ(got->kind, "possible retake");
  EXPECT_EQ(got->note,
            "a long line the AI edit marked as a retake, kept because nothing later says it again");
  EXPECT_EQ(got->start, 0);
  EXPECT_EQ(got->end, 300);
  const bool one_cut[] = {true, false, true};
  EXPECT_EQ(retake::flagged_possible_retake(words, position, one_cut, {0, 2, "why"}), std::nullopt);
  EXPECT_EQ(retake::flagged_possible_retake(words, position, all_kept, {0, 7, "why"}),
            std::nullopt);
}

}  // namespace retake_findings_test
