// The reel's picks from the words of the finished edit: the fallback's hook
// words and the timed items of its scenes.

#include <gtest/gtest.h>

#include <cstdint>
#include <optional>
#include <string>
#include <vector>

#include "vx_looks/reel_words.hpp"

namespace reel_words_test {

using vx_jobs::OutputWord;
using vx_jobs::reel::Item;
using vx_jobs::reel::ItemT;

TEST(ReelWords, HookWordsAreThoseOfTheFirstThreeSeconds) {
  const std::vector<OutputWord> words = {
      {"so", 0, 7}, {"here", 143999, 8}, {"is", 144000, 9}, {"it", 10, 10}};
  EXPECT_EQ(vx_jobs::reel::hook_words(words, 48000),
            (std::vector<OutputWord>{{"so", 0, 7}, {"here", 143999, 8}, {"it", 10, 10}}));
  EXPECT_EQ(vx_jobs::reel::hook_words(words, 0), std::vector<OutputWord>{});
}

TEST(ReelWords, PresentTextsSkipAbsentEntries) {
  const std::vector<std::optional<std::string>> entries = {"A", std::nullopt, "", "B"};
  EXPECT_EQ(vx_jobs::reel::present_texts(entries), (std::vector<std::string>{"A", "", "B"}));
}

TEST(ReelWords, ItemsLandOnTheirWordsNeverBeforeTheScene) {
  const std::vector<OutputWord> words = {{"one", 100, 31}, {"two", 500, 32}, {"three", 900, 33}};
  struct Row {
    std::size_t word;
    std::int64_t fallback;
    std::int64_t floor;
    std::int64_t start;
    std::uint32_t id;
  };
  const Row rows[] = {
      {1, 0, 200, 500, 32},     // on its word
      {0, 0, 200, 200, 31},     // a word before the scene waits for its start
      {2, 0, 900, 900, 33},     // exactly on the start
      {3, 1000, 200, 1000, 0},  // past the last word: the fallback time, no word
      {3, 150, 200, 200, 0},    // the fallback too is held to the scene start
      {99, 700, 0, 700, 0},
  };
  for (const Row& row : rows) {
    const std::vector<Item> items = {{row.word, "icon", "title", "line"}};
    EXPECT_EQ(vx_jobs::reel::timed_items(items, words, row.fallback, row.floor),
              (std::vector<ItemT>{{row.start, row.id, "icon", "title", "line"}}))
        << "word " << row.word << " floor " << row.floor;
  }
  const std::vector<Item> two = {{2, "a", "b", "c"}, {0, "d", "e", "f"}};
  EXPECT_EQ(vx_jobs::reel::timed_items(two, words, 0, 0),
            (std::vector<ItemT>{{900, 33, "a", "b", "c"}, {100, 31, "d", "e", "f"}}));
}

}  // namespace reel_words_test
