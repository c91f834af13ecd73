// The small steps of the sound module: thinning automatic sounds, choosing
// accents, measuring sound files, money words and library upkeep.

#include <gtest/gtest.h>

#include <filesystem>
#include <string>
#include <vector>

#include "support.hpp"
#include "vx_sound/sounds.hpp"

namespace sounds_pieces_test {

namespace fs = std::filesystem;
namespace s = vx_jobs::sounds;
using s::Placed;
using s::Role;

Placed at(const char* key, Role role, std::int64_t start, bool untouched) {
  Placed p;
  p.key = key;
  p.role = role;
  p.start = start;
  p.auto_ = untouched;
  return p;
}

std::vector<std::string> keys(const std::vector<Placed>& placed) {
  std::vector<std::string> out;
  for (const Placed& p : placed) out.push_back(p.key);
  return out;
}

TEST(SoundThinning, SwooshesKeepTheirDistanceAndMakeWayForPops) {
  const std::int64_t gap = s::gap_units(0.4, 48000);
  ASSERT_EQ(gap, 19200);
  std::vector<Placed> placed = {
      at("a", Role::Swoosh, 0, true),
      at("b", Role::Swoosh, gap - 1, true),    // too close to a: goes
      at("c", Role::Swoosh, gap, true),        // exactly the gap: stays
      at("d", Role::Swoosh, gap + 10, false),  // moved by hand: stays
      at("e", Role::Swoosh, gap + 20, true),   // measured from d: goes
      at("p", Role::Pop, gap + 30, true),
  };
  s::thin_swooshes(placed, gap);
  EXPECT_EQ(keys(placed), (std::vector<std::string>{"a", "c", "d", "p"}));

  const std::int64_t near = s::gap_units(0.15, 48000);
  std::vector<Placed> mixed = {
      at("w1", Role::Swoosh, 100000 - near + 1, true),  // within the gap before: goes
      at("w2", Role::Swoosh, 100000 + near, true),      // exactly the gap after: stays
      at("w3", Role::Swoosh, 100000, false),            // touched: stays
      at("pop", Role::Pop, 100000, true),
      at("hand-pop", Role::Pop, 300000, false),  // removes nothing
      at("w4", Role::Swoosh, 300000, true),
  };
  const auto pops = s::pop_times(mixed);
  EXPECT_EQ(pops, std::vector<std::int64_t>{100000});
  s::drop_swooshes_near_pops(mixed, pops, near);
  EXPECT_EQ(keys(mixed), (std::vector<std::string>{"w2", "w3", "pop", "hand-pop", "w4"}));

  std::vector<s::Entry> entries;
  s::hand_entries(
      std::vector<s::Placement>{
          {"added:1", "pop1", Role::Pop, 3, s::Anchor::Start, 0, 0, false, {}}},
      entries);
  ASSERT_EQ(entries.size(), 1u);
  EXPECT_FALSE(entries[0].automatic);
  EXPECT_TRUE(entries[0].changed);
  EXPECT_EQ(entries[0].placement.key, "added:1");
}

TEST(SoundAccents, CandidatesAndTheirTurns) {
  auto sound = [](const char* id, const char* cat, double dur, const char* pack, bool builtin) {
    s::Sound x;
    x.id = id;
    x.category = cat;
    x.duration_s = dur;
    x.pack = pack;
    x.builtin = builtin;
    return x;
  };
  const std::vector<s::Sound> lib = {
      sound("w1", "Whoosh", 1.5, "Other", true),     sound("w2", "Whoosh", 1.51, "Other", true),
      sound("hit", "Whoosh", 0.5, "Morvane", true),  sound("glitch", "Whoosh", 0.5, "Other", true),
      sound("w3", "Whoosh", 0.4, "Morvane A", true), sound("mine", "Whoosh", 0.4, "Other", false),
      sound("w4", "whoosh", 0.4, "Other", true),     sound("w5", "Whoosh", 1.0, "Other", true),
      sound("w6", "Whoosh", 1.0, "Morvane B", true),
  };
  std::vector<std::string> ids;
  for (const auto& c : s::accent_candidates(lib, "Whoosh")) ids.push_back(c.id);
  EXPECT_EQ(ids, (std::vector<std::string>{"w1", "w3", "w5", "w6"}));
  // The house pack first, then library order; the fifth use starts again.
  std::vector<std::string> turns;
  for (std::size_t use = 0; use < 5; ++use) turns.push_back(s::accent_of(lib, "Whoosh", use)->id);
  EXPECT_EQ(turns, (std::vector<std::string>{"w3", "w6", "w1", "w5", "w3"}));
  EXPECT_EQ(s::accent_of(lib, "Money", 0), std::nullopt);
}

TEST(SoundMeasures, BlocksPeakTimeAndWaveform) {
  const std::vector<float> samples = {1, 1, 0, 0, 2};
  EXPECT_EQ(s::block_powers(samples, 2), (std::vector<double>{1, 0, 4}));
  EXPECT_EQ(s::peak_time_s(std::vector<double>{}), 0.005);
  EXPECT_EQ(s::peak_time_s(std::vector<double>{0.5, 1, 1, 0.2}), 2.5 * 480 / 48000);

  EXPECT_EQ(s::peaks(std::vector<float>{0.1f, -0.5f, 1.7f, 0.12345f}, 2),
            (std::vector<float>{0.5f, 1.0f}));
  // More buckets than samples: each still covers one sample, the last
  // sample for buckets past the end.
  EXPECT_EQ(s::peaks(std::vector<float>{0.25f, -0.75f}, 5),
            (std::vector<float>{0.25f, 0.25f, 0.25f, 0.75f, 0.75f}));
  EXPECT_EQ(s::peaks(std::vector<float>{0.0004f, 0.0005f}, 2), (std::vector<float>{0.0f, 0.001f}));
}

TEST(SoundWords, MoneyTokens) {
  const std::vector<std::string> words = {"$1,200.", "(Money!)", "  Éuros ", "—", "50%"};
  EXPECT_EQ(s::money_tokens(words),
            (std::vector<std::string>{"$1,200.", "money", "éuros", "", "50"}));
}

TEST(SoundChanges, AppliedToAnAutomaticPlacement) {
  const s::Placement p{"pop:1",
                       "pop1",
                       Role::Pop,
                       4,
                       s::Anchor::Start,
                       120,
                       -3,
                       false,
                       s::Hand{0, std::nullopt, 2, std::nullopt, std::nullopt}};
  s::Change c;
  EXPECT_EQ(s::apply_change(c, p), p);  // an empty change changes nothing
  c.offset_ms = 50;                     // an offset alone moves nothing
  c.word = 9;
  EXPECT_EQ(s::apply_change(c, p), p);
  c.anchor = s::Anchor::End;
  c.sound = "pop2";
  c.muted = true;
  c.hand = {true, std::nullopt};  // null takes the hand edits away
  s::Placement want = p;
  want.word = 9;
  want.anchor = s::Anchor::End;
  want.offset_ms = 50;
  want.sound = "pop2";
  want.muted = true;
  want.hand = {};
  EXPECT_EQ(s::apply_change(c, p), want);
  c.offset_ms.reset();
  want.offset_ms = 0;
  EXPECT_EQ(s::apply_change(c, p), want);
  c.deleted = true;
  EXPECT_EQ(s::apply_change(c, p), std::nullopt);

  s::Edits e;
  EXPECT_EQ(s::next_added_key(e), "added:1");
  EXPECT_EQ(s::next_added_key(e), "added:2");
  EXPECT_EQ(e.next, 2u);
}

using SoundUpkeep = support::TempDir;

TEST_F(SoundUpkeep, FilesRolesAndEntries) {
  support::write(dir_ / "here.wav", "RIFF");
  s::Sound here, gone;
  here.id = "here";
  here.file = dir_ / "here.wav";
  here.role = Role::Riser;
  gone.id = "gone";
  gone.file = dir_ / "gone.wav";
  const std::vector<s::Sound> all = {here, gone};
  const auto kept = s::existing_files(all);
  ASSERT_EQ(kept.size(), 1u);
  EXPECT_EQ(kept[0].id, "here");

  const std::map<Role, std::string> chosen = {
      {Role::Riser, "here"}, {Role::Pop, "here"}, {Role::Ching, "nowhere"}};
  EXPECT_EQ(s::known_roles(chosen, all),
            (std::vector<std::pair<Role, std::string>>{{Role::Riser, "here"}}));

  std::vector<s::Sound> list = {here, gone, here};
  s::drop_entries(list, "here");
  ASSERT_EQ(list.size(), 1u);
  EXPECT_EQ(list[0].id, "gone");
}

}  // namespace sounds_pieces_test
