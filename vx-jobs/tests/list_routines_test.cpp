#include <gtest/gtest.h>

#include "vx_jobs/list_routines.hpp"

namespace list_routines_test {

using namespace vx_jobs::lists;

TEST(ListRoutines, AnItemBelongsToTheGroupOfItsMidpointsFirstRange) {
  // Ranges in ticks at 10 ticks a second: group a holds [0, 2) s and [6, 8) s,
  // group b [2, 4) s.
  std::vector<Group> groups{{"a", {{0, 20}, {60, 80}}}, {"b", {{20, 40}}}};
  std::vector<std::pair<double, double>> items{
      {0.0, 2.0},   // midpoint 1: a
      {1.0, 3.0},   // midpoint 2: the end of a's range, the start of b's
      {5.0, 5.0},   // in no range
      {6.0, 10.0},  // midpoint 8: the end of a's second range
      {7.0, 7.0},   // a
  };
  EXPECT_EQ(in_group(items, groups, 10, "a"), (std::vector<std::size_t>{0, 4}));
  EXPECT_EQ(in_group(items, groups, 10, "b"), (std::vector<std::size_t>{1}));
}

TEST(ListRoutines, KindsLayersRemovalsAndFontNumbers) {
  std::map<std::uint32_t, std::vector<std::uint8_t>> kinds{{1, {3}}, {4, {1, 2}}, {9, {7}}};
  EXPECT_EQ(kinds_between(kinds, 1, 5), (std::vector<std::uint8_t>{3, 1, 2}));
  EXPECT_TRUE(kinds_between(kinds, 5, 8).empty());

  std::vector<std::uint8_t> layers{0, 1, 2, 3, 0};
  EXPECT_EQ(kept_layers(layers, false, false, false), (std::vector<std::size_t>{0, 4}));
  EXPECT_EQ(kept_layers(layers, true, false, true), (std::vector<std::size_t>{0, 1, 3, 4}));

  std::map<std::string, int> roles{{"boom", 1}, {"click", 2}, {"whoosh", 1}};
  auto taken = take_if<int>(
      roles, [](const std::string& k, const int& role) { return k != "click" && role == 1; });
  ASSERT_EQ(taken.size(), 2u);
  EXPECT_EQ(taken[0].first, "boom");
  EXPECT_EQ(taken[1].first, "whoosh");
  EXPECT_EQ(roles.size(), 1u);

  std::vector<std::uint8_t> font{0x00, 0x01, 0x00, 0x00, 0xAB};
  EXPECT_EQ(u32_at(font, 0), 0x00010000u);
  EXPECT_EQ(u32_at(font, 1), 0x010000ABu);  // ends exactly at the end
  EXPECT_EQ(u32_at(font, 2), std::nullopt);
  EXPECT_EQ(u32_at(font, 9), std::nullopt);
}

}  // namespace list_routines_test
