// Word views made from a transcript, the vision events under each word, the
// lookups over word views, and the windows a long word list is cut into.

#include <gtest/gtest.h>

#include "vx_retake/chunk.hpp"
#include "vx_retake/prompt.hpp"

namespace views_test {

namespace tr = vx_core::schema::transcript;
namespace vis = vx_core::schema::visual;
using vx_retake::WordView;
using K = vis::VisualKind;

tr::Word word(std::uint32_t i, std::int64_t start, std::int64_t end) {
  tr::Word w;
  w.i = i;
  w.text = "w" + std::to_string(i);
  w.start = {start};
  w.end = {end};
  return w;
}

vis::VisualEvent event(std::int64_t start, std::int64_t end, K kind) {
  vis::VisualEvent e;
  e.start = {start};
  e.end = {end};
  e.kind = kind;
  return e;
}

TEST(WordViews, MadeFromTheTranscript) {
  tr::Transcript t;
  auto w = word(7, 48000, 96000);
  w.text = "Hello";
  w.punct = ",";
  w.speaker = 2;
  w.clip = 3;
  w.pause_after_ms = 420;
  w.is_filler = true;
  t.words = {w};
  const auto v = vx_retake::prompt::views(t, 48000);
  ASSERT_EQ(v.size(), 1u);
  EXPECT_EQ(v[0].text, "Hello,");
  EXPECT_EQ(v[0].start_s, 1.0);
  EXPECT_EQ(v[0].end_s, 2.0);
  EXPECT_EQ(v[0].speaker, 2u);
  EXPECT_EQ(v[0].i, 7u);
  EXPECT_EQ(v[0].clip, 3u);
  EXPECT_EQ(v[0].pause_after_ms, 420u);
  EXPECT_TRUE(v[0].is_filler);
  EXPECT_FALSE(v[0].level_db || v[0].voicing);
  EXPECT_TRUE(v[0].visual.empty());
}

TEST(WordViews, VisionEventsUnderEachWord) {
  tr::Transcript t;
  t.words = {word(0, 100, 200), word(1, 200, 300), word(2, 300, 400)};
  vis::VisualTrack track;
  track.events = {event(50, 100, K::Animal),      // ends where word 0 starts: not attached
                  event(150, 250, K::FaceAway),   // over words 0 and 1
                  event(120, 130, K::Animal),     // inside word 0
                  event(160, 170, K::FaceAway)};  // the same kind again
  auto v = vx_retake::prompt::views(t, 100);
  v.push_back(v[0]);
  v.back().i = 9;  // in no transcript word
  v.back().visual = {K::Intrusion};
  vx_retake::prompt::set_visual(v, t, track);
  EXPECT_EQ(v[0].visual, (std::vector{K::Animal, K::FaceAway}));  // kind order, no repeats
  EXPECT_EQ(v[1].visual, std::vector{K::FaceAway});
  EXPECT_TRUE(v[2].visual.empty());
  EXPECT_TRUE(v[3].visual.empty());

  const auto words = vx_retake::visual_words(v);
  EXPECT_EQ(words.size(), 2u);
  EXPECT_EQ(words.at(1), std::vector{K::FaceAway});
}

TEST(WordViews, PositionsByNumber) {
  std::vector<WordView> v(3);
  v[0].i = 0, v[1].i = 1, v[2].i = 1;
  const auto at = vx_retake::word_positions(v);
  EXPECT_EQ(at.at(0), 0u);
  EXPECT_EQ(at.at(1), 2u);  // the later position wins
}

std::vector<WordView> plain_words(std::size_t n) {
  std::vector<WordView> v(n);
  for (std::size_t k = 0; k < n; ++k) {
    v[k].i = static_cast<std::uint32_t>(k);
    v[k].text = "word";
  }
  return v;
}

using Windows = std::vector<std::pair<std::size_t, std::size_t>>;

TEST(ChunkWindows, SplitWhereTheSpeechBreaks) {
  EXPECT_EQ(vx_retake::chunk::windows(plain_words(2500)), (Windows{{0, 2500}}));
  EXPECT_EQ(vx_retake::chunk::windows({}), (Windows{{0, 0}}));

  // No boundary in the search range: the window ends at the target.
  EXPECT_EQ(vx_retake::chunk::windows(plain_words(2501)), (Windows{{0, 1501}, {1381, 2501}}));

  // A clip's end beats a sentence end nearer the target.
  auto clips = plain_words(3000);
  for (std::size_t k = 1301; k < clips.size(); ++k) clips[k].clip = 1;
  clips[1499].text = "end.";
  EXPECT_EQ(vx_retake::chunk::windows(clips)[0], (std::pair<std::size_t, std::size_t>{0, 1301}));
  EXPECT_EQ(vx_retake::chunk::windows(clips)[1].first, 1181u);

  // Equal distance: the earlier end wins.
  auto ends = plain_words(3000);
  ends[1490].text = "one.";
  ends[1510].text = "two!";
  EXPECT_EQ(vx_retake::chunk::windows(ends)[0].second, 1491u);
}

TEST(ChunkWindows, WhatEndsAWindow) {
  struct Case {
    std::string text;
    std::uint32_t pause;
    bool ends;
  } cases[] = {
      {"done. ", 0, true}, {"done", 0, false}, {"   ", 0, false},
      {"so", 499, false},  {"so", 500, true},  {"really?", 0, true},
  };
  for (const auto& c : cases) {
    auto v = plain_words(3000);
    v[1400].text = c.text;
    v[1400].pause_after_ms = c.pause;
    EXPECT_EQ(vx_retake::chunk::windows(v)[0].second == 1401, c.ends) << c.text << c.pause;
  }
}

}  // namespace views_test
