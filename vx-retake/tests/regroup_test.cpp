// Ranges read onto words: each number at its first position, numbers no
// word has skipped, and the top number reached without wrapping.

#include <gtest/gtest.h>

#include <cstdint>
#include <vector>

#include "regroup.hpp"

namespace regroup_test {

using vx_retake::WordView;
using vx_retake::regroup::Positions;

std::vector<std::size_t> named(const Positions& p, std::uint64_t first, std::uint64_t last) {
  std::vector<std::size_t> out;
  p.each(first, last, [&](std::size_t k) { out.push_back(k); });
  return out;
}

TEST(RangePositions, NumbersStandAtTheirFirstPosition) {
  std::vector<WordView> words(5);
  const std::uint32_t numbers[] = {3, 5, 5, 7, 4294967295u};
  for (std::size_t k = 0; k < words.size(); ++k) words[k].i = numbers[k];
  const Positions p(words);
  using List = std::vector<std::size_t>;
  EXPECT_EQ(named(p, 0, 7), (List{0, 1, 3}));
  EXPECT_EQ(named(p, 5, 5), List{1});
  EXPECT_EQ(named(p, 4, 4), List{});
  EXPECT_EQ(named(p, 6, 3), List{});
  EXPECT_EQ(named(p, 8, 4294967295u), List{4});
  EXPECT_EQ(named(p, 0, 4294967295u), (List{0, 1, 3, 4}));

  const Positions none(std::span<const WordView>{});
  EXPECT_EQ(named(none, 0, 10), List{});
}

}  // namespace regroup_test
