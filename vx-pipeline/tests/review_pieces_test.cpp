// Pieces of the review session and of an approval's snapshot: the lines of
// a transcript, which words an edit keeps, and the runs of kept and cut
// words.

#include <gtest/gtest.h>

#include "vx_pipeline/gold.hpp"
#include "vx_jobs/real_corpus.hpp"

namespace review_pieces_test {

using vx_core::schema::plan::EditPlan;
using vx_core::schema::plan::Keep;
using vx_core::schema::transcript::Word;
using vx_retake::WordView;

struct Spoken {
  const char* text;
  const char* punct;
  std::uint32_t pause_after_ms;
  std::uint32_t speaker;
  std::uint32_t clip;
};

TEST(ReviewPieces, LinesEndAtSentencesPausesSpeakersAndRecordings) {
  struct Case {
    const char* name;
    std::vector<Spoken> words;
    std::vector<std::vector<std::uint32_t>> lines;
  };
  const Case cases[] = {
      {"none", {}, {}},
      {"one sentence", {{"so", "", 0, 0, 0}, {"hello", ".", 0, 0, 0}}, {{0, 1}}},
      {"two sentences",
       {{"hi", "!", 0, 0, 0}, {"and", "", 0, 0, 0}, {"bye", "?", 0, 0, 0}, {"ok", "", 0, 0, 0}},
       {{0}, {1, 2}, {3}}},
      {"a comma does not end a line", {{"well", ",", 0, 0, 0}, {"yes", "", 0, 0, 0}}, {{0, 1}}},
      {"a long pause",
       {{"wait", "", 1000, 0, 0}, {"now", "", 999, 0, 0}, {"go", "", 0, 0, 0}},
       {{0}, {1, 2}}},
      {"another speaker", {{"you", "", 0, 0, 0}, {"me", "", 0, 1, 0}}, {{0}, {1}}},
      {"another recording", {{"end", "", 0, 0, 0}, {"start", "", 0, 0, 1}}, {{0}, {1}}},
  };
  for (const auto& c : cases) {
    std::vector<Word> words;
    std::vector<WordView> views;
    for (std::uint32_t k = 0; k < c.words.size(); ++k) {
      const auto& s = c.words[k];
      Word w;
      w.i = k;
      w.text = s.text;
      w.punct = s.punct;
      words.push_back(w);
      WordView v;
      v.i = k;
      v.text = std::string(s.text) + s.punct;
      v.pause_after_ms = s.pause_after_ms;
      v.speaker = s.speaker;
      v.clip = s.clip;
      views.push_back(v);
    }
    EXPECT_EQ(vx_jobs::gold::lines(words, views), c.lines) << c.name;
  }
}

Word word_at(std::uint32_t i, std::int64_t start, std::int64_t end,
             std::optional<std::pair<std::int64_t, std::int64_t>> aligned = std::nullopt) {
  Word w;
  w.i = i;
  w.start = {start};
  w.end = {end};
  if (aligned) {
    w.aligned_start = vx_core::time::SampleTime{aligned->first};
    w.aligned_end = vx_core::time::SampleTime{aligned->second};
  }
  return w;
}

TEST(ReviewPieces, AWordIsKeptWhenItsMiddleIsInsideAKeep) {
  const std::vector<Keep> keeps = {{{100}, {200}, 0, 0}, {{400}, {500}, 0, 0}};
  struct Case {
    Word word;
    bool kept;
  };
  const Case cases[] = {
      {word_at(0, 120, 180), true},
      {word_at(1, 150, 260), false},               // middle 205, after the keep's end
      {word_at(2, 150, 248), true},                // middle 199, the keep's last sample
      {word_at(7, 150, 250), false},               // middle 200, the keep's end
      {word_at(3, 300, 380), false},               // between the keeps
      {word_at(4, 300, 380, {{420, 480}}), true},  // the aligned span counts
      {word_at(5, 120, 180, {{480, 470}}), true},  // an empty aligned span does not
      {word_at(6, 390, 410), true},                // middle 400 is the keep's start
  };
  for (const auto& c : cases)
    EXPECT_EQ(vx_jobs::real_corpus::word_kept(c.word, keeps), c.kept) << c.word.i;
}

TEST(ReviewPieces, ASnapshotHoldsTheRunsOfKeptAndCutWords) {
  EditPlan plan;
  plan.source_rate = *vx_core::time::SampleRate::make(1000);
  plan.keeps = {{{0}, {2000}, 0, 0}, {{5000}, {6500}, 0, 0}};
  std::vector<Word> words;
  const std::int64_t middles[] = {500, 1500, 2500, 3500, 5500, 7000};
  for (std::uint32_t k = 0; k < 6; ++k)
    words.push_back(word_at(k + 10, middles[k] - 100, middles[k] + 100));
  const vx_jobs::real_corpus::Versions versions{"r", "p", "a"};
  const auto snap =
      vx_jobs::real_corpus::snapshot(plan, words, 220, 7.25049, versions, 1'700'000'000'000);
  using Runs = std::vector<vx_jobs::real_corpus::WordRun>;
  EXPECT_EQ(snap.kept_words, (Runs{{10, 11}, {14, 14}}));
  EXPECT_EQ(snap.cut_words, (Runs{{12, 13}, {15, 15}}));
  EXPECT_EQ(snap.words, 6u);
  EXPECT_EQ(snap.cap_ms, 220u);
  EXPECT_EQ(snap.at_ms, 1'700'000'000'000);
  EXPECT_EQ(snap.versions, versions);
  EXPECT_DOUBLE_EQ(snap.kept_s, 3.5);
  EXPECT_DOUBLE_EQ(snap.duration_s, 7.25);
}

}  // namespace review_pieces_test
