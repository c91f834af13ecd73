// The words a look picks from the finished edit, the card boxes and pieces it
// draws and lists, and the looks that need the speaker's cut-out.

#include <gtest/gtest.h>

#include <cstdint>
#include <optional>
#include <set>
#include <span>
#include <string>
#include <string_view>
#include <vector>

#include "vx_core/json.hpp"
#include "vx_looks/looks_json.hpp"
#include "vx_looks/looks_words.hpp"

namespace looks_words_test {

using vx_jobs::OutputWord;
using Positions = std::vector<std::size_t>;
using Pick = vx_jobs::looks::Pick;

TEST(LooksWords, TrimmedTextKeepsLettersDigitsAndApostrophes) {
  struct Row {
    std::string_view text;
    std::string_view want;
  };
  const Row rows[] = {
      {"don't,", "don't"},
      {"«Zürich»!", "Zürich"},
      {"'90s", "'90s"},
      {"dogs',", "dogs'"},
      {"...", ""},
      {"—", ""},
      {"", ""},
      {"a-b", "a-b"},
  };
  for (const Row& row : rows) EXPECT_EQ(vx_jobs::looks::trimmed(row.text), row.want) << row.text;
}

TEST(LooksWords, WordChoiceFilters) {
  const std::vector<OutputWord> words = {
      {"Hello,", 0, 10},      {"...", 50, 11},       {"world", 143999, 12},
      {"later", 144000, 13},  {"mark!", 200000, 14}, {"", 210000, 15},
      {"nerds!", 300000, 16}, {"Cafés", 400000, 17}, {"four!", 400001, 18},
  };
  namespace lk = vx_jobs::looks;
  EXPECT_EQ(lk::hook_candidates(words, 48000, 0, words.size()), (Positions{0, 2}));
  EXPECT_EQ(lk::hook_candidates(words, 48000, 1, 2), Positions{});
  EXPECT_EQ(lk::word_positions(words, 0, 100), (Positions{0, 2, 3, 4, 6, 7, 8}));
  EXPECT_EQ(lk::word_positions(words, 4, 6), Positions{4});

  const std::set<std::uint32_t> marked = {10, 11, 14, 15, 16};
  EXPECT_EQ(lk::marked_words(words, marked, 0, 300000, 0, words.size()), (Positions{0, 1, 4, 6}));
  EXPECT_EQ(lk::marked_words(words, marked, 50, 299999, 0, words.size()), (Positions{1, 4}));
  EXPECT_EQ(lk::marked_words(words, marked, 0, 300000, 2, 5), Positions{4});

  // Five letters count, "four!" does not; "Cafés" counts its accented letter.
  EXPECT_EQ(lk::long_words(words, 0, 500000, 0, words.size()), (Positions{0, 2, 3, 6, 7}));
  EXPECT_EQ(lk::long_words(words, 144000, 400000, 0, words.size()), (Positions{3, 6, 7}));
  EXPECT_FALSE(lk::is_long_word(words, 0, 500000, 8));

  EXPECT_EQ(lk::upper_words(words), (std::vector<std::string>{"HELLO", "WORLD", "LATER", "MARK",
                                                              "NERDS", "CAFÉS", "FOUR"}));
  const Positions some = {6, 0, 40};
  EXPECT_EQ(lk::trimmed_texts(some, words), (std::vector<std::string>{"nerds", "Hello"}));
  EXPECT_EQ(lk::word_ids(some, words), (std::vector<std::uint32_t>{16, 10}));
  EXPECT_EQ(lk::ids_before(words, 144000), (std::vector<std::uint32_t>{10, 11, 12}));
}

TEST(LooksWords, SpacedAndLongestPicks) {
  const std::vector<OutputWord> words = {
      {"pick", 100, 1}, {"far", 150, 2}, {"fine", 160, 3},
      {"also", 260, 4}, {"abc", 300, 5}, {"xyz!", 310, 6},
  };
  namespace lk = vx_jobs::looks;
  struct Row {
    Positions candidates;
    Positions chosen;
    std::int64_t gap;
    std::int64_t target;
    std::optional<Pick> want;
  };
  const Row rows[] = {
      {{1, 2, 3}, {0}, 60, 200, Pick{40, 2}},  // 150 is too close, 160 is exactly the gap
      {{1, 3}, {0}, 60, 200, Pick{60, 3}},    {{1}, {0}, 60, 200, std::nullopt},
      {{1, 2}, {}, 60, 155, Pick{5, 1}},  // nothing chosen: every candidate counts
      {{3, 4}, {}, 0, 280, Pick{20, 3}},  // a tie goes to the earlier candidate
      {{4, 3}, {}, 0, 280, Pick{20, 4}},      {{}, {}, 0, 0, std::nullopt},
  };
  for (const Row& row : rows)
    EXPECT_EQ(lk::nearest_spaced(row.candidates, row.chosen, words, row.gap, row.target), row.want)
        << "target " << row.target;

  EXPECT_EQ(lk::longest_word(Positions{1, 4, 5}, words), (Pick{3, 5}));  // the later of ties
  EXPECT_EQ(lk::longest_word(Positions{0, 4}, words), (Pick{4, 0}));
  EXPECT_EQ(lk::longest_word(Positions{}, words), std::nullopt);
}

TEST(LooksWords, MomentsSpreadOverTheRange) {
  // Rate 10: from 3 s = 30, to = end 200 - 2 s = 180, targets 80 and 130 for
  // two, 67, 105 and 142 for three; moments at least 4 s = 40 apart.
  const std::vector<OutputWord> words = {
      {"early", 20, 1},  {"alpha", 60, 2},  {"bravo", 90, 3},  {"charlie", 110, 4},
      {"delta", 150, 5}, {"short", 170, 6}, {"late!", 181, 7},
  };
  namespace lk = vx_jobs::looks;
  EXPECT_EQ(lk::pick_moments(words, {}, 10, 2, 3, 4, 200), (Positions{2, 4}));
  EXPECT_EQ(lk::pick_moments(words, {}, 10, 3, 3, 4, 200), (Positions{1, 3, 4}));
  // Marked words take over from the long ones when any lies in the range.
  EXPECT_EQ(lk::pick_moments(words, {3, 6, 7}, 10, 3, 3, 4, 200), (Positions{2, 5}));
  // Marked words outside the range leave the choice to the long ones.
  EXPECT_EQ(lk::pick_moments(words, {1, 7}, 10, 2, 3, 4, 200), (Positions{2, 4}));
  EXPECT_EQ(lk::pick_moments({}, {}, 10, 3, 3, 4, 200), Positions{});
}

TEST(LooksWords, CardBoxesAndPieces) {
  using vx_jobs::looks::CardT;
  const std::vector<CardT> cards = {
      {.start = 48000, .end = 120000, .x = 10.5, .y = -2.5, .w = 99.25, .h = 40.75, .r = 12},
      {.start = 0, .end = 24000, .x = 0, .y = 1.25, .w = 2, .h = 3, .r = 0.5},
      {.start = 1, .end = 2, .x = 1, .y = 1, .w = 1, .h = 1, .r = 1},
  };
  const std::vector<std::string> texts = {"FIRST", "SECOND"};
  EXPECT_EQ(vx_jobs::looks::card_boxes(cards, texts, 48000),
            (std::vector<vx_jobs::looks::CardBox>{{"FIRST", 1.0, 2.5, 11, -3, 99, 41, 12},
                                                  {"SECOND", 0.0, 0.5, 0, 1, 2, 3, 0.5}}));

  const auto pieces = vx_jobs::looks::card_pieces(std::span(cards).first(2), "look:", 0);
  EXPECT_EQ(pieces, (std::vector<vx_jobs::looks::Piece>{
                        {"look:card:0", 1, 60.125, 17.875, 99.25, 40.75, 12},
                        {"look:card:1", 1, 1.0, 2.75, 2, 3, 0.5}}));
  EXPECT_EQ(vx_jobs::looks::card_pieces(std::span(cards).last(1), "", 7).at(0).name, "card:7");
}

TEST(LooksWords, BlurSpansInSecondsAddTheBrollOnlyForTheGlassCard) {
  // A timeline as the interface stores it: two blurred words, one B-roll.
  const std::string stored =
      R"({"version":"looks-v6","look":"glass_card","accent":"#3E7BEA","rate":48000,)"
      R"("fps":[30,1],"frames":300,"total":480000,"behind":[],"outline":[],"cards":[],)"
      R"("blurs":[{"start":48000,"end":96000,"word":2,"text":"GEAR","lead":"","lead_words":[]},)"
      R"({"start":240000,"end":264000,"word":9,"text":"FOCUS","lead":"","lead_words":[]}],)"
      R"("titles":[],"brolls":[{"start":120000,"end":192000,"word":5,"file":"/media/desk.jpg",)"
      R"("photo":true,"name":"desk"}],"hook_title":null,"keys":[],"speaker_off":[]})";
  auto timeline = vx_core::json::parse_json_bytes<vx_jobs::looks::Timeline>(stored);
  ASSERT_TRUE(timeline) << timeline.error().text();
  using Seconds = std::vector<std::pair<double, double>>;

  EXPECT_EQ(
      vx_jobs::looks::two_list_spans(timeline->blurs, timeline->brolls),
      (std::vector<vx_jobs::looks::Span>{{48000, 96000}, {240000, 264000}, {120000, 192000}}));
  struct Row {
    std::string look;
    std::uint32_t rate;
    Seconds want;
  };
  const std::vector<Row> rows = {
      {"glass_card", 48000, {{1, 2}, {5, 5.5}, {2.5, 4}}},
      {"Glass_Card", 48000, {{1, 2}, {5, 5.5}}},
      {"chalkboard", 24000, {{2, 4}, {10, 11}}},
      {"chalkboard", 0, {{48000, 96000}, {240000, 264000}}},
  };
  for (const auto& r : rows) {
    timeline->look = r.look;
    timeline->rate = r.rate;
    EXPECT_EQ(vx_jobs::looks::span_seconds(*timeline), r.want) << r.look << " " << r.rate;
  }
}

TEST(LooksWords, OnlyTheLooksBehindTheSpeakerNeedTheCutOut) {
  const std::vector<std::string> ids = {"reel",        "neon_hud",       "chalkboard",
                                        "tile_reveal", "editorial_navy", "reels",
                                        "Reel",        "glass_card",     ""};
  EXPECT_EQ(vx_jobs::looks::needs_cutout(ids),
            (std::vector<bool>{true, true, true, true, true, false, false, false, false}));
}

}  // namespace looks_words_test
