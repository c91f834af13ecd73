#include <gtest/gtest.h>

#include "vx_media/sidecar.hpp"

namespace progress_test {

using vx_media::sidecar::Progress;
using vx_media::sidecar::ProgressParser;

bool taken(const ProgressParser::Fed& f) {
  return std::holds_alternative<ProgressParser::Taken>(f);
}
const Progress* finished(const ProgressParser::Fed& f) {
  return std::get_if<Progress>(&f);
}

TEST(ProgressParser, OneBlockYieldsOneSnapshot) {
  ProgressParser p;
  for (auto line : {"frame=120", "fps=59.94", "bitrate=N/A", "out_time_us=4004000",
                    "out_time=00:00:04.004000", "speed=2.01x"})
    EXPECT_TRUE(taken(p.feed(line))) << line;
  auto fed = p.feed("progress=continue");
  ASSERT_TRUE(finished(fed));
  EXPECT_EQ(*finished(fed), (Progress{120, 4004000, "2.01x", false}));

  auto end = p.feed("progress=end");
  ASSERT_TRUE(finished(end));
  EXPECT_EQ(*finished(end), (Progress{std::nullopt, std::nullopt, std::nullopt, true}));
}

TEST(ProgressParser, BadValuesClearTheFrameButKeepTheOutputTime) {
  ProgressParser p;
  p.feed("out_time_us=N/A");
  EXPECT_EQ(finished(p.feed("progress=continue"))->out_time_us, std::nullopt);
  p.feed("out_time_us=1000");
  p.feed("out_time_us=N/A");
  p.feed("frame=5");
  p.feed("frame=5x");
  auto got = *finished(p.feed("progress=continue"));
  EXPECT_EQ(got.out_time_us, 1000);
  EXPECT_EQ(got.frame, std::nullopt);

  p.feed(" frame = 7 ");
  p.feed("out_time_ms=-23220");
  got = *finished(p.feed("progress=continue"));
  EXPECT_EQ(got.frame, 7u);
  EXPECT_EQ(got.out_time_us, -23220);
}

TEST(ProgressParser, OnlyKnownKeysAreProgressLines) {
  ProgressParser p;
  for (auto line : {"stream_1_0_q=28.0", "stream_=1", "total_size=1024", "drop_frames=0"})
    EXPECT_TRUE(taken(p.feed(line))) << line;
  for (auto line : {"q=1", "=5", "[aac @ 0x55] Too many bits", "Input #0, mov,mp4"}) {
    auto fed = p.feed(line);
    auto* other = std::get_if<ProgressParser::NotProgress>(&fed);
    ASSERT_TRUE(other) << line;
    EXPECT_EQ(other->line, line);
  }
}

TEST(TimeProgress, FfmpegTimeIsAFractionOfTheExpectedLengthHeldToOne) {
  struct Case {
    std::optional<std::int64_t> us;
    double seconds;
    std::optional<float> want;
  };
  const Case cases[] = {
      {2'000'000, 4.0, 0.5f},
      {9'000'000, 4.0, 1.0f},
      {-5, 4.0, 0.0f},
      {500, 0.0, 0.5f},  // a length of 0 counts as a millisecond
      {std::nullopt, 4.0, std::nullopt},
  };
  for (const Case& c : cases) {
    std::optional<float> got;
    auto on = vx_media::sidecar::time_progress([&](float f) { got = f; }, c.seconds);
    vx_media::sidecar::Progress p;
    p.out_time_us = c.us;
    on(p);
    EXPECT_EQ(got, c.want) << c.seconds;
  }
}

}  // namespace progress_test
