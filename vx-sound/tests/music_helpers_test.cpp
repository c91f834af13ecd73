// The music module's measures, ranking, list upkeep and AI-answer readers.

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "support.hpp"
#include "vx_core/json.hpp"
#include "vx_sound/music.hpp"

namespace music_helpers_test {

using namespace vx_jobs::music;
using namespace support;
namespace fs = std::filesystem;
namespace json = vx_core::json;

Song song(std::string id, std::vector<std::string> tags, double bpm, double energy,
          double duration_s, double strong_s) {
  Song s;
  s.id = std::move(id);
  s.tags = std::move(tags);
  s.features.bpm = bpm;
  s.features.energy = energy;
  s.features.duration_s = duration_s;
  s.features.strong_s = strong_s;
  return s;
}

TEST(MusicMeasures, OnsetEnvelope) {
  const std::vector<double> flat(50, 3.0);
  EXPECT_EQ(onset_envelope(flat, 43), std::vector<double>(50, 0.0));
  // Three frames, window 43: every range is the whole list, mean 2.
  const std::vector<double> shortlist{1.0, 2.0, 3.0};
  EXPECT_EQ(onset_envelope(shortlist, 43), (std::vector<double>{0.0, 0.0, 1.0}));
  // Window 4: frame i averages [i-2, i+2).
  const std::vector<double> flux{0, 0, 8, 0, 0};
  EXPECT_EQ(onset_envelope(flux, 4), (std::vector<double>{0, 0, 6, 0, 0}));
}

TEST(MusicMeasures, NoveltyAndDrops) {
  const std::vector<Segment> four{{0, -30, 400}, {2, -30, 400}, {4, -10, 1200}, {6, -10, 1200}};
  const auto novelty = segment_novelty(four);
  ASSERT_EQ(novelty.size(), 4u);
  EXPECT_EQ(novelty[0], 0.0);
  EXPECT_DOUBLE_EQ(novelty[2], std::hypot(20.0, 2.0));
  EXPECT_EQ(novelty[3], 0.0);
  // Only the inner segments are examined; the rise into segment 2 is 20 dB.
  const auto drops = drop_candidates(four, -10.0);
  ASSERT_EQ(drops.size(), 2u);
  EXPECT_EQ(drops[0].first, 1u);
  EXPECT_EQ(drops[1].first, 2u);
  EXPECT_NEAR(drops[1].second, 20.0, 1e-6);
  // A rise that stays far below the reference is no drop.
  EXPECT_TRUE(drop_candidates(four, 20.0).empty());
}

TEST(MusicRank, ScoresAndReasons) {
  Vibe vibe{{"chill", "sad"}, 5.0, "", 2.0};  // targets: energy 3.8, 85 BPM
  const std::vector<Song> songs{
      song("half", {"sad", "chill"}, 170, 4, 60, 10),  // double the tempo, first mood
      song("slow", {}, 60, 9, 20, 10),                 // loops, slower
      song("fast", {"sad"}, 125, 3.8, 40, 10),         // faster, exactly long enough
      song("tie", {"sad"}, 125, 3.8, 40, 10),
  };
  const std::vector<std::string> recent{"x", "y", "fast", "tie"};
  const auto scored = score_songs(songs, vibe, 3.8, 85, 30, recent);
  ASSERT_EQ(scored.size(), 4u);
  EXPECT_EQ(scored[0].second,
            (Ranked{"half", "Chill, Sad · 170 BPM suits your pace · energy 4/10", 8.96}));
  EXPECT_EQ(scored[1].second.why, "60 BPM (slower than your pace) · energy 9/10 · loops to fit");
  EXPECT_EQ(scored[2].second.why,
            "Sad · 125 BPM (faster than your pace) · energy 4/10 · used recently");
  // The fourth entry of the recent list is not penalised.
  EXPECT_EQ(scored[3].second.why, "Sad · 125 BPM (faster than your pace) · energy 4/10");
  EXPECT_DOUBLE_EQ(scored[3].second.score - scored[2].second.score, 1.5);
  const auto ranked = rank(songs, vibe, 30, recent);
  EXPECT_EQ(ranked.front().id, "half");

  const Vibe none{{}, 5.0, "", 2.0};
  const std::vector<Song> twins{song("a", {"chill"}, 85, 5, 60, 0), song("b", {}, 85, 5, 60, 0)};
  const auto equal = rank(twins, none, 30, {});
  EXPECT_EQ(equal[0].id, "a");
  EXPECT_EQ(equal[1].id, "b");
  EXPECT_EQ(equal[0].score, equal[1].score);
  EXPECT_EQ(mood_labels(std::vector<std::string>{"chill", ""}),
            (std::vector<std::string>{"Chill", ""}));
}

TEST(MusicLists, RefitClips) {
  const std::vector<Song> library{song("s", {}, 120, 5, 10.0, 0)};
  const std::vector<Clip> clips{{1, "s", 0, 600, 2.0, {}, {}},
                                {2, "s", 0, 600, 9.99, {}, {}},
                                {3, "gone", 0, 600, 0, {}, {}},
                                {4, "s", 0, 30, 0, {}, {}},
                                {5, "drop", 0, 30, 0, {}, {}}};
  EXPECT_EQ(refit_clips(clips, std::string("drop"), library, 30, 3),
            (std::vector<Clip>{{1, "s", 0, 240, 2.0, {}, {}},
                               {2, "s", 0, 3, 9.99, {}, {}},
                               {3, "gone", 0, 600, 0, {}, {}},
                               {4, "s", 0, 30, 0, {}, {}}}));
}

using MusicRecent = TempDir;

TEST_F(MusicRecent, TheNewestPairComesFirstAndTheListKeepsTen) {
  const fs::path folder = dir_ / "music";
  ASSERT_TRUE(note_recent(folder, "v1", "a"));
  ASSERT_TRUE(note_recent(folder, "v2", "b"));
  EXPECT_EQ(read(folder / "recent.json"), R"([["v2","b"],["v1","a"]])");
  // The same pair again, even when not first, changes nothing.
  ASSERT_TRUE(note_recent(folder, "v1", "a"));
  EXPECT_EQ(read(folder / "recent.json"), R"([["v2","b"],["v1","a"]])");
  ASSERT_TRUE(note_recent(folder, "v1", "c"));
  EXPECT_EQ(load_recent(folder), (Recent{{"v1", "c"}, {"v2", "b"}}));
  for (int i = 0; i < 12; ++i) ASSERT_TRUE(note_recent(folder, "k" + std::to_string(i), "s"));
  const Recent recent = load_recent(folder);
  ASSERT_EQ(recent.size(), 10u);
  EXPECT_EQ(recent.front().first, "k11");
}

TEST(MusicAnswers, MoodsAndTexts) {
  EXPECT_EQ(
      answer_moods(json::parse(R"({"moods":["Chill",3,"sad","hype","dark","chill"]})").value()),
      (std::vector<std::string>{"sad", "hype", "dark"}));
  EXPECT_TRUE(answer_moods(json::parse(R"({"moods":"sad"})").value()).empty());
  EXPECT_EQ(text_items(json::parse(R"(["a",1,null,"b"])").value()),
            (std::vector<std::string>{"a", "b"}));
  const std::vector<std::string_view> moods{"dark", "chill"};
  EXPECT_EQ(tag_texts(moods), (std::vector<std::string>{"dark", "chill"}));
}

}  // namespace music_helpers_test
