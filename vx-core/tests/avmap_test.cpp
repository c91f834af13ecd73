#include "vx_core/avmap.hpp"

#include <gtest/gtest.h>

namespace avmap_test {

using namespace vx_core::avmap;

AvClock clock_of(std::int64_t tb_num, std::int64_t tb_den, Rational origin, std::uint32_t rate) {
  return AvClock{*TimeBase::from_parts(tb_num, tb_den), origin, *SampleRate::make(rate)};
}

std::vector<VideoKeep> keeps(std::initializer_list<std::pair<std::int64_t, std::int64_t>> ks) {
  std::vector<VideoKeep> out;
  for (auto [s, e] : ks) out.push_back({Pts{s}, Pts{e}});
  return out;
}

TEST(AvMap, NtscFramesTileWithoutDrift) {
  auto clock = clock_of(1, 30000, Rational(), 48000);
  auto segs = map_keeps(clock, keeps({{0, 1001}, {3003, 4004}, {9009, 10010}})).value();
  ASSERT_EQ(segs.size(), 3u);
  std::int64_t out_samples[] = {0, 1602, 3203};
  std::int64_t lengths[] = {1602, 1601, 1602};
  std::int64_t starts[] = {0, 4805, 14414};
  for (int i = 0; i < 3; ++i) {
    EXPECT_EQ(segs[i].out_sample.value, out_samples[i]) << i;
    EXPECT_EQ(segs[i].audio_end.value - segs[i].audio_start.value, lengths[i]) << i;
    EXPECT_EQ(segs[i].audio_start.value, starts[i]) << i;
  }
  EXPECT_EQ(segs[1].out_start.to_string(), "1001/30000");
}

TEST(AvMap, SampleClockMapsOneToOne) {
  auto clock = clock_of(1, 48000, Rational(), 48000);
  auto segs = map_keeps(clock, keeps({{0, 48000}, {96000, 144000}})).value();
  EXPECT_EQ(segs[0].out_start, Rational());
  EXPECT_EQ(segs[1].out_start, Rational::integer(1));
  EXPECT_EQ(segs[1].audio_start.value, 96000);
  EXPECT_EQ(segs[1].audio_end.value, 144000);
  EXPECT_EQ(segs[1].out_sample.value, 48000);
}

TEST(AvMap, TouchingKeepsAreAccepted) {
  auto clock = clock_of(1, 48000, Rational(), 48000);
  EXPECT_TRUE(map_keeps(clock, keeps({{0, 10}, {10, 20}})));
}

TEST(AvMap, OriginMovesAudioEarlier) {
  auto half = Rational::make(1, 2).value();
  auto clock = clock_of(1, 48000, half, 48000);
  EXPECT_EQ(clock.samples(48000, Rounding::Floor).value(), 24000);
  EXPECT_EQ(clock.samples(0, Rounding::Floor).value(), -24000);
  auto segs = map_keeps(clock, keeps({{48000, 96000}})).value();
  EXPECT_EQ(segs[0].audio_start.value, 24000);
}

TEST(AvMap, BadKeepLists) {
  auto clock = clock_of(1, 48000, Rational(), 48000);
  struct Case {
    std::vector<VideoKeep> ks;
    std::string message;
  } cases[] = {
      {{}, "keeps must be non-empty, sorted and non-overlapping: keep 0 list is empty"},
      {keeps({{0, 0}}),
       "keeps must be non-empty, sorted and non-overlapping: keep 0 is empty (Pts(0)..Pts(0))"},
      {keeps({{0, 10}, {9, 20}}),
       "keeps must be non-empty, sorted and non-overlapping: keep 1 starts at Pts(9) before "
       "previous end Pts(10)"},
  };
  for (auto& c : cases) {
    auto r = map_keeps(clock, c.ks);
    ASSERT_FALSE(r);
    EXPECT_EQ(r.error().message(), c.message);
  }
}

TEST(AvMap, HugeKeepOverflowsInMul) {
  auto clock = clock_of(3, 1, Rational(), 48000);
  auto r = map_keeps(clock, keeps({{0, std::int64_t{1} << 62}}));
  ASSERT_FALSE(r);
  EXPECT_EQ(r.error(), vx_core::error::TimeError::overflow("Rational::mul"));
}

TEST(AvMap, SamplesExactIsUnreduced) {
  auto clock = clock_of(1, 30000, Rational(), 48000);
  auto [n, d] = clock.samples_exact(3003).value();
  EXPECT_EQ(static_cast<std::int64_t>(n), 3003 * 48000);
  EXPECT_EQ(static_cast<std::int64_t>(d), 30000);
  auto huge = clock_of(1, 1, Rational(), 48000).samples(INT64_MAX, Rounding::Floor);
  ASSERT_FALSE(huge);
  EXPECT_EQ(huge.error(), vx_core::error::TimeError::overflow("AvClock::samples"));
}

}  // namespace avmap_test
