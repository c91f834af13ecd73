// Merging the cloud and local recognisers' word lists.

#include <gtest/gtest.h>

#include "vx_transcribe/merge.hpp"

namespace merge_test {

using vx_transcribe::merge::MergedWord;
using vx_transcribe::merge::Span;
using vx_transcribe::merge::TranscriberId;
using vx_transcribe::words::AsrWord;
namespace merge = vx_transcribe::merge;

constexpr auto kCloud = TranscriberId::DeepgramNova3;
constexpr auto kLocal = TranscriberId::Whisperx;

AsrWord word(const char* text, std::int64_t start, std::int64_t end, bool filler = false) {
  AsrWord w;
  w.text = text;
  w.start = start;
  w.end = end;
  w.is_filler = filler;
  w.speaker = 0;
  w.confidence = 0.9;
  return w;
}

std::string texts(const std::vector<MergedWord>& m) {
  std::string out;
  for (const auto& w : m) {
    out += out.empty() ? "" : " ";
    out += w.word.text;
    out += w.heard_by.size() == 2 ? "=" : (w.heard_by[0] == kCloud ? "<" : ">");
  }
  return out;
}

std::vector<MergedWord> run(const std::vector<AsrWord>& a, const std::vector<AsrWord>& b,
                            std::int64_t tolerance = 300, const std::vector<Span>& speech = {}) {
  return merge::merge(a, kCloud, b, kLocal, tolerance, speech);
}

TEST(Merge, PairsEqualWordsAndKeepsTheLocalFillerBetween) {
  auto m =
      run({word("so", 0, 100), word("we", 200, 300), word("can", 300, 400)},
          {word("so", 10, 90), word("uh", 110, 190), word("we", 210, 290), word("can", 310, 390)});
  EXPECT_EQ(texts(m), "so= uh> we= can=");
  ASSERT_EQ(m.size(), 4u);
  EXPECT_EQ(m[0].heard_by, (std::vector{kCloud, kLocal}));
  EXPECT_EQ(m[0].aligned, (Span{10, 90}));
  EXPECT_EQ(m[1].heard_by, std::vector{kLocal});
  EXPECT_FALSE(m[1].word.speaker);
  EXPECT_EQ(m[1].aligned, (Span{110, 190}));
}

TEST(Merge, PairRulesOnSmallTables) {
  struct Case {
    const char* name;
    AsrWord cloud, local;
    std::vector<Span> speech;
    const char* want;
  };
  AsrWord hello = word("Hello", 0, 100);
  hello.punct = ",";
  const Case cases[] = {
      {"punctuation and case", hello, word("hello", 10, 110), {}, "Hello="},
      {"one deletion apart", word("don't", 0, 100), word("dont", 50, 150), {}, "don't="},
      {"two fillers overlap", word("um", 0, 100, true), word("uh", 20, 120), {}, "um="},
      {"one filler never pairs", word("uh", 0, 100, true), word("a", 20, 120), {}, "uh< a>"},
      {"different words overlapping", word("cat", 0, 100), word("dog", 50, 150), {}, "cat="},
      {"two-letter words never similar", word("at", 0, 100), word("it", 150, 250), {}, "at< it>"},
      {"equal text beyond tolerance", word("so", 0, 100), word("so", 500, 600), {}, "so< so>"},
      // Long words: gap 100 within the tolerance, centres 1100 apart.
      {"outside speech the gap decides", word("so", 0, 1000), word("so", 1100, 2300), {}, "so="},
      {"inside speech the centres decide",
       word("so", 0, 1000),
       word("so", 1100, 2300),
       {{0, 1000}},
       "so< so>"},
  };
  for (const auto& c : cases) {
    auto m =
        merge::merge(std::vector{c.cloud}, kCloud, std::vector{c.local}, kLocal, 300, c.speech);
    EXPECT_EQ(texts(m), c.want) << c.name;
  }
  auto m = run({hello}, {word("hello", 10, 110)});
  ASSERT_EQ(m.size(), 1u);
  EXPECT_EQ(m[0].word.punct, ",");
  EXPECT_EQ(m[0].aligned, (Span{10, 110}));
}

TEST(Merge, OneSideEmpty) {
  EXPECT_TRUE(run({}, {}).empty());
  auto cloud_only = run({word("a", 0, 10), word("b", 1000, 1010)}, {});
  EXPECT_EQ(texts(cloud_only), "a< b<");
  EXPECT_FALSE(cloud_only[0].aligned);
  auto local_only = run({}, {word("um", 0, 10, true), word("b", 1000, 1010)});
  EXPECT_EQ(texts(local_only), "um> b>");
  EXPECT_FALSE(local_only[0].word.is_filler);
  EXPECT_FALSE(local_only[0].word.speaker);
  EXPECT_EQ(local_only[1].aligned, (Span{1000, 1010}));
}

TEST(Merge, EqualTextsPairUpToTheToleranceApart) {
  for (auto [gap, want] : {std::pair{300, "so="}, std::pair{301, "so< so>"}}) {
    auto m = run({word("so", 0, 100)}, {word("so", 100 + gap, 150 + gap)}, 300);
    EXPECT_EQ(texts(m), want) << gap;
  }
}

TEST(Merge, EqualStartsKeepAlignmentOrder) {
  auto m = run({word("a", 0, 100), word("b", 0, 100)}, {word("b", 0, 100)});
  EXPECT_EQ(texts(m), "a< b=");
}

TEST(Merge, SingleSetsAlignedTimesOnlyForTheLocalRecogniser) {
  std::vector<AsrWord> w{word("a", 5, 9)};
  EXPECT_EQ(merge::single(w, kLocal)[0].aligned, (Span{5, 9}));
  EXPECT_FALSE(merge::single(w, kCloud)[0].aligned);
  EXPECT_EQ(merge::single(w, kCloud)[0].heard_by, std::vector{kCloud});
}

}  // namespace merge_test
