// The automatic music: where the song enters and what part of it plays, the
// kept vibe answer, and the pick the ranking makes.

#include <gtest/gtest.h>

#include "support.hpp"
#include "vx_sound/music_pick.hpp"

namespace music_pick_test {

namespace mu = vx_jobs::music;

mu::Song song_with(std::optional<double> drop) {
  mu::Song s;
  s.id = "s";
  s.features.duration_s = 120;
  s.features.strong_s = 10;
  s.features.sections = {0, 8, 12, 30};
  s.features.drop_s = drop;
  return s;
}

TEST(MusicPick, TheSongEntersOnItsCueOrFromItsStrongPart) {
  struct Case {
    const char* what;
    std::optional<double> drop;
    mu::Edits edits;
    mu::PartHints hints;
    std::int64_t at;
    double song_s;
  };
  mu::Edits stored;
  stored.start = 480;
  stored.song_at_s = 3.5;
  mu::Edits started;
  started.start = 480;
  const Case cases[] = {
      {"stored", 40, stored, {5, 2}, 480, 3.5},
      {"drop later than its cue", 40, {}, {std::nullopt, 2}, 0, 38},
      {"drop earlier than its cue", 1.5, {}, {std::nullopt, 2}, 24, 0},
      {"a stored start ignores the drop", 40, started, {std::nullopt, 2}, 480, 10},
      {"first section after the hook", std::nullopt, {}, {11, std::nullopt}, 0, 12},
      {"no section after the hook", std::nullopt, {}, {31, std::nullopt}, 0, 10},
      {"a hook too short to count", std::nullopt, started, {0.5, std::nullopt}, 480, 10},
  };
  for (const Case& c : cases) {
    const auto part = mu::auto_part(song_with(c.drop), c.edits, c.hints, 48);
    EXPECT_EQ(part.at, c.at) << c.what;
    EXPECT_DOUBLE_EQ(part.song_s, c.song_s) << c.what;
  }
}

class MusicVibe : public support::TempDir {};

TEST_F(MusicVibe, TheKeptVibeChoosesTheSong) {
  const std::string key = mu::vibe_key("0123456789abcdef0123456789abcdef");
  EXPECT_EQ(key.size(), 32u);
  EXPECT_FALSE(mu::load_vibe(dir_, key));
  std::filesystem::create_directories(dir_ / "music");
  const auto file = dir_ / "music" / ("vibe_" + key + ".json");
  support::write(file, R"({"energy":8,"moods":["hype","Loud"],"topic":"gym"})");
  const auto vibe = mu::load_vibe(dir_, key);
  ASSERT_TRUE(vibe);
  EXPECT_EQ(vibe->moods, (std::vector<std::string>{"hype", "Loud"}));
  EXPECT_EQ(vibe->energy, 8);
  EXPECT_EQ(vibe->topic, "gym");
  for (const char* broken : {"{", R"({"energy":"8","moods":[]})", R"({"energy":8,"moods":"x"})"}) {
    support::write(file, broken);
    EXPECT_FALSE(mu::load_vibe(dir_, key)) << broken;
  }

  mu::Song calm;
  calm.id = "calm";
  calm.tags = {"chill"};
  calm.features = {1, 200, 80, 0, 2, 0, false, "C", {}, 0, -20, std::nullopt};
  mu::Song loud = calm;
  loud.id = "loud";
  loud.tags = {"hype"};
  loud.features.energy = 8;
  loud.features.bpm = 170;
  const std::vector<mu::Song> songs = {calm, loud};
  EXPECT_EQ(mu::auto_pick(songs, *vibe, 30, {}), "loud");
  mu::Vibe quiet{{"chill"}, 2, "", 2};
  EXPECT_EQ(mu::auto_pick(songs, quiet, 30, {}), "calm");
  // A song used for one of the last videos loses its place.
  const std::vector<std::string> recent = {"calm"};
  EXPECT_EQ(mu::auto_pick(songs, mu::Vibe{{}, 2, "", 2}, 30, {}), "calm");
  EXPECT_EQ(mu::auto_pick(songs, mu::Vibe{{}, 2, "", 2}, 30, recent), "loud");
  EXPECT_FALSE(mu::auto_pick({}, quiet, 30, {}));
}

}  // namespace music_pick_test
