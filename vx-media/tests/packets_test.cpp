#include <gtest/gtest.h>

#include "media_fixture.hpp"
#include "vx_media/decode.hpp"

namespace packets_test {

using namespace vx_media::decode;
using vx_media::testing::TempDir;

std::vector<Packet> gapless(std::vector<std::int64_t> durations) {
  std::vector<Packet> out;
  std::int64_t at = 0;
  for (auto d : durations) {
    out.push_back({at, d});
    at += d;
  }
  return out;
}

TEST(HasJumps, GapsAndIrregularFramesWithinOneTick) {
  struct Case {
    std::vector<Packet> packets;
    std::int64_t num, den;
    std::uint32_t rate;
    bool fixed;
    bool jumps;
  } cases[] = {
      {{{0, 10}, {11, 10}}, 1, 48000, 48000, false, false},
      {{{0, 10}, {12, 10}}, 1, 48000, 48000, false, true},
      {{{0, 10}, {8, 10}}, 1, 48000, 48000, false, true},
      {{{0, 10}, {11, 10}}, 1, 1000, 48000, false, false},
      {{{0, 10}, {12, 10}}, 1, 1000, 48000, false, true},
      {{{0, 10}, {11, 10}}, 1, 90000, 48000, false, false},
      {{{0, 10}, {12, 10}}, 1, 90000, 48000, false, true},
      {{{0, 10}, {11, 10}}, 1, 0, 48000, false, false},  // denominator 0 counts as 1
      {{{0, 10}, {12, 10}}, 1, 0, 48000, false, true},
      {gapless({1024, 1024, 1024, 1024, 900}), 1, 44100, 44100, true, false},
      {gapless({1024, 1024, 1000, 1024, 1024}), 1, 44100, 44100, true, true},
      {gapless({1024, 1024, 1000, 1024, 1024}), 1, 44100, 44100, false, false},
      {gapless({1024, 1000, 1024}), 1, 44100, 44100, true, false},
      {gapless({1, 1024, 1024, 1024, 1024, 1024, 960, 960, 960, 960, 960, 1}), 1, 44100, 44100,
       true, true},
      {{}, 1, 48000, 48000, true, false},
  };
  for (std::size_t i = 0; i < std::size(cases); ++i) {
    const auto& c = cases[i];
    EXPECT_EQ(has_jumps(c.packets, c.num, c.den, c.rate, c.fixed), c.jumps) << "case " << i;
  }
}

TEST(AudioHasJumps, ReadsThePacketListOfRealFiles) {
  TempDir dir;
  auto tools = vx_media::testing::system_tools();
  auto steady = vx_media::testing::make_media(dir / "steady.mka",
                                              {"-f", "lavfi", "-i", "sine=d=2", "-c:a", "aac"});
  // Timestamps after the first second move half a second on: a gap.
  auto gap = vx_media::testing::make_media(
      dir / "gap.mka",
      {"-f", "lavfi", "-i", "sine=d=2", "-af", "asetpts='PTS+gte(T,1)*0.5/TB'", "-c:a", "aac"});
  AudioInfo a;
  a.index = 0;
  a.codec = "aac";
  a.sample_rate = *vx_core::time::SampleRate::make(44100);
  a.channels = 1;
  a.time_base = *vx_core::time::TimeBase::from_parts(1, 1000);
  auto s = audio_has_jumps(tools, steady, a, nullptr);
  auto g = audio_has_jumps(tools, gap, a, nullptr);
  ASSERT_TRUE(s) << s.error().message();
  ASSERT_TRUE(g) << g.error().message();
  EXPECT_FALSE(*s);
  EXPECT_TRUE(*g);

  // Unreadable lines are skipped; nothing readable means no jumps.
  auto na = vx_media::testing::write_script(dir / "na", "printf 'N/A,N/A\\n0,\\n,5\\n'");
  auto r = audio_has_jumps(vx_media::testing::fake_tools(na), "/a.m4a", a, nullptr);
  ASSERT_TRUE(r);
  EXPECT_FALSE(*r);
}

}  // namespace packets_test
