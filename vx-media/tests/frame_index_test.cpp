#include <gtest/gtest.h>

#include "media_fixture.hpp"
#include "vx_media/decode.hpp"
#include "vx_media/index.hpp"

namespace frame_index_test {

using vx_media::index::FrameIndex;
using vx_media::index::parse_packet_csv;

std::string header(std::uint32_t version, std::uint64_t n) {
  std::string out = "VXFI";
  for (int i = 0; i < 4; ++i) out += static_cast<char>((version >> (8 * i)) & 0xFF);
  for (int i = 0; i < 8; ++i) out += static_cast<char>((n >> (8 * i)) & 0xFF);
  return out;
}

std::string entry(std::int64_t pts, unsigned char flags) {
  std::string out;
  auto u = static_cast<std::uint64_t>(pts);
  for (int i = 0; i < 8; ++i) out += static_cast<char>((u >> (8 * i)) & 0xFF);
  return out + static_cast<char>(flags);
}

FrameIndex index_of(std::vector<std::int64_t> pts) {
  std::vector<FrameIndex::Entry> e;
  for (auto p : pts) e.push_back({p, false});
  return *FrameIndex::from_entries(e);
}

TEST(FrameIndexFile, RoundTripsAndKeepsFlagBitZeroOnly) {
  auto bytes = header(1, 3) + entry(-1001, 0x03) + entry(0, 0x02) + entry(1001, 0x01);
  auto f = FrameIndex::from_bytes(bytes);
  ASSERT_TRUE(f) << f.error();
  EXPECT_EQ(f->pts(), (std::vector<std::int64_t>{-1001, 0, 1001}));
  EXPECT_EQ(f->key(), (std::vector<bool>{true, false, true}));
  EXPECT_EQ(f->keyframes(), 2u);
  EXPECT_EQ(f->to_bytes(), header(1, 3) + entry(-1001, 1) + entry(0, 0) + entry(1001, 1));

  auto empty = FrameIndex::from_bytes(FrameIndex().to_bytes());
  ASSERT_TRUE(empty);
  EXPECT_EQ(FrameIndex().to_bytes(), header(1, 0));
  EXPECT_EQ(empty->size(), 0u);
  EXPECT_FALSE(empty->is_vfr());
}

TEST(FrameIndexFile, EveryDefectHasItsMessage) {
  struct Case {
    std::string bytes;
    std::string error;
  } cases[] = {
      {header(1, 0).substr(0, 15), "not an Vantrel frame index (bad magic)"},
      {"VXFJ" + header(1, 0).substr(4), "not an Vantrel frame index (bad magic)"},
      {header(2, 1) + entry(0, 0), "unsupported frame index version 2"},
      {header(1, 2049638230412172402ull), "count overflow"},
      {header(1, 1) + entry(0, 0) + "x", "frame index truncated: 10 bytes for 1 records"},
      {header(1, 1) + entry(0, 0).substr(0, 8), "frame index truncated: 8 bytes for 1 records"},
      {header(1, 2) + entry(0, 0) + entry(0, 0), "frame index PTS not strictly ascending"},
      {header(1, 2) + entry(5, 0) + entry(3, 0), "frame index PTS not strictly ascending"},
  };
  for (const auto& c : cases) {
    auto f = FrameIndex::from_bytes(c.bytes);
    ASSERT_FALSE(f) << c.error;
    EXPECT_EQ(f.error(), c.error);
  }
}

TEST(FrameIndexFile, VariableRateIsAnyIrregularStep) {
  EXPECT_FALSE(index_of({0, 1001, 2002, 3003}).is_vfr());
  EXPECT_TRUE(index_of({0, 1001, 2003}).is_vfr());
  EXPECT_FALSE(index_of({0, 7}).is_vfr());
  EXPECT_TRUE(index_of({INT64_MIN, 0, INT64_MAX}).is_vfr());
}

TEST(PacketCsv, ReadsSortsAndRejects) {
  auto f = parse_packet_csv("2002,2002,1001,__\n0,0,1001,K__\r\n1001,1001,1001,__\n");
  ASSERT_TRUE(f) << f.error();
  EXPECT_EQ(f->pts(), (std::vector<std::int64_t>{0, 1001, 2002}));
  EXPECT_EQ(f->key(), (std::vector<bool>{true, false, false}));

  auto kept = parse_packet_csv("0,,,K\n 5,5,1,_D \n10,10,1,__,extra\n5,5,1,K_\n");
  ASSERT_TRUE(kept) << kept.error();
  EXPECT_EQ(kept->pts(), (std::vector<std::int64_t>{0, 5, 10}));
  EXPECT_EQ(kept->key(), (std::vector<bool>{true, true, false}));
  EXPECT_EQ(parse_packet_csv("")->size(), 0u);

  struct Case {
    const char* text;
    const char* error;
  } cases[] = {
      {"N/A,0,1,K\n", "line 1: packet without usable pts: \"N/A,0,1,K\""},
      {"0,0,1,K\n\n1,2,3\n", "line 3: expected pts,dts,duration,flags: \"1,2,3\""},
      {" 1.5,0,1,K", "line 1: packet without usable pts: \"1.5,0,1,K\""},
      {"7,0,1,K\n3,0,1,_\n7,0,1,_\n", "duplicate packet pts 7"},
  };
  for (const auto& c : cases) {
    auto r = parse_packet_csv(c.text);
    ASSERT_FALSE(r) << c.text;
    EXPECT_EQ(r.error(), c.error);
  }
}

TEST(BuildFrameIndex, IndexesTheChosenVideoStream) {
  vx_media::testing::TempDir dir;
  // Two real video streams at different rates; the second is asked for.
  auto clip = vx_media::testing::make_media(
      dir / "two.mkv", {"-f", "lavfi", "-i", "testsrc=d=2:r=10:s=64x48", "-f", "lavfi", "-i",
                        "testsrc2=d=2:r=25:s=64x48", "-map", "0", "-map", "1", "-c:v", "libx264",
                        "-g", "10", "-pix_fmt", "yuv420p"});
  auto tools = vx_media::testing::system_tools();
  auto first =
      vx_media::index::build_frame_index(tools, clip, 0, std::chrono::seconds(60), nullptr);
  auto second =
      vx_media::index::build_frame_index(tools, clip, 1, std::chrono::seconds(60), nullptr);
  ASSERT_TRUE(first) << first.error().message();
  ASSERT_TRUE(second) << second.error().message();
  EXPECT_EQ(first->size(), 20u);
  EXPECT_EQ(second->size(), 50u);
  EXPECT_EQ(second->keyframes(), 5u);
  EXPECT_FALSE(second->is_vfr());
  auto back = FrameIndex::from_bytes(second->to_bytes());
  ASSERT_TRUE(back);
  EXPECT_EQ(back->pts(), second->pts());

  auto missing = vx_media::index::build_frame_index(tools, dir / "none.mkv", 0,
                                                    std::chrono::seconds(60), nullptr);
  ASSERT_FALSE(missing);
  EXPECT_TRUE(missing.error().is<vx_media::MediaError::Failed>());
}

TEST(BuildFrameIndex, VariableFrameRateShowsInTheSteps) {
  vx_media::testing::TempDir dir;
  // Every tenth frame comes late: the steps between timestamps differ.
  auto clip = vx_media::testing::make_media(
      dir / "vfr.mkv", {"-f", "lavfi", "-i", "testsrc=d=2:r=20:s=64x48", "-vf",
                        "settb=1/1000,setpts=N*50+eq(mod(N\\,10)\\,9)*20", "-fps_mode", "vfr",
                        "-enc_time_base", "1/1000", "-c:v", "libx264", "-pix_fmt", "yuv420p"});
  auto idx = vx_media::index::build_frame_index(vx_media::testing::system_tools(), clip, 0,
                                                std::chrono::seconds(60), nullptr);
  ASSERT_TRUE(idx) << idx.error().message();
  EXPECT_EQ(idx->size(), 40u);
  EXPECT_TRUE(idx->is_vfr());
}

// One read of the file lists the video's frames and the audio's packets:
// the index is the one-stream scan's, and the audio's jump check and
// priming answer as their own scans do, with and without a jump or priming.
TEST(BuildFrameIndexWithAudio, AgreesWithTheSeparateScans) {
  vx_media::testing::TempDir dir;
  auto tools = vx_media::testing::system_tools();
  struct Case {
    const char* name;
    const char* audio_filter;
    std::int64_t audio_tb_den;
    bool jumps;
    bool primed;
  } cases[] = {
      {"steady.mkv", "anull", 1000, false, false},
      // Timestamps after the first second move half a second on: a gap.
      {"gap.mkv", "asetpts='PTS+gte(T,1)*0.5/TB'", 1000, true, false},
      // MP4 marks the encoder's priming on the first audio packet.
      {"steady.mp4", "anull", 44100, false, true},
  };
  for (const auto& c : cases) {
    // The audio is stream 0 and the video stream 1, so neither is found by
    // its place alone.
    auto clip = vx_media::testing::make_media(
        dir / c.name, {"-f",       "lavfi",        "-i",   "sine=d=2",
                       "-f",       "lavfi",        "-i",   "testsrc=d=2:r=10:s=64x48",
                       "-map",     "0:a",          "-map", "1:v",
                       "-af",      c.audio_filter, "-c:a", "aac",
                       "-c:v",     "libx264",      "-g",   "5",
                       "-pix_fmt", "yuv420p"});
    vx_media::decode::AudioInfo audio;
    audio.index = 0;
    audio.codec = "aac";
    audio.sample_rate = *vx_core::time::SampleRate::make(44100);
    audio.channels = 1;
    audio.time_base = *vx_core::time::TimeBase::from_parts(1, c.audio_tb_den);

    auto both = vx_media::index::build_frame_index_with_audio(tools, clip, 1, 0,
                                                              std::chrono::seconds(60), nullptr);
    auto alone =
        vx_media::index::build_frame_index(tools, clip, 1, std::chrono::seconds(60), nullptr);
    auto scanned = vx_media::decode::audio_has_jumps(tools, clip, audio, nullptr);
    auto primed = vx_media::decode::probe_priming(tools, clip, audio, nullptr);
    ASSERT_TRUE(both) << both.error().message();
    ASSERT_TRUE(alone) << alone.error().message();
    ASSERT_TRUE(scanned) << scanned.error().message();
    ASSERT_TRUE(primed) << primed.error().message();
    EXPECT_EQ(both->frames.size(), 20u) << c.name;
    EXPECT_EQ(both->frames.pts(), alone->pts()) << c.name;
    EXPECT_EQ(both->frames.key(), alone->key()) << c.name;
    EXPECT_GT(both->audio_packets.size(), 80u) << c.name;
    EXPECT_EQ(*scanned, c.jumps) << c.name;
    EXPECT_EQ(vx_media::decode::audio_packets_jump(audio, both->audio_packets), c.jumps) << c.name;
    EXPECT_EQ(primed->has_value(), c.primed) << c.name;
    EXPECT_EQ(both->priming, *primed) << c.name;
  }

  auto missing = vx_media::index::build_frame_index_with_audio(tools, dir / "none.mkv", 1, 0,
                                                               std::chrono::seconds(60), nullptr);
  ASSERT_FALSE(missing);
  EXPECT_TRUE(missing.error().is<vx_media::MediaError::Failed>());
}

}  // namespace frame_index_test
