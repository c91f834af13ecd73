// The output check on files ffmpeg makes, frame counts, and the small
// readers and tests it is built from.

#include <gtest/gtest.h>

#include <cstdint>
#include <optional>
#include <utility>
#include <vector>

#include "media_fixture.hpp"
#include "vx_core/json.hpp"
#include "vx_core/schema/media.hpp"
#include "vx_core/schema/plan.hpp"
#include "vx_core/time.hpp"
#include "vx_render/support.hpp"
#include "vx_render/verify.hpp"

namespace verify_test {

namespace video = vx_render::video;
namespace mt = vx_media::testing;

// Ten seconds: 300 frames of 64×48 H.264 with B-frames, AAC at 48 kHz.
std::filesystem::path good_clip(const mt::TempDir& dir, const std::string& name,
                                std::vector<std::string> extra = {}) {
  std::vector<std::string> args{"-f",
                                "lavfi",
                                "-i",
                                "testsrc2=s=64x48:r=30:d=10",
                                "-f",
                                "lavfi",
                                "-i",
                                "sine=f=440:r=48000:d=10",
                                "-c:v",
                                "libx264",
                                "-pix_fmt",
                                "yuv420p",
                                "-color_primaries",
                                "bt709",
                                "-color_trc",
                                "bt709",
                                "-colorspace",
                                "bt709",
                                "-color_range",
                                "tv",
                                "-c:a",
                                "aac",
                                "-movie_timescale",
                                "48000"};
  args.insert(args.end(), extra.begin(), extra.end());
  return mt::make_media(dir / name, args);
}

video::OutputExpectation social() {
  video::OutputExpectation e;
  e.audio_codec = "aac";
  e.primaries = e.transfer = e.matrix = "bt709";
  e.range = "tv";
  e.pix_fmt = "yuv420p";
  e.frames = 300;
  e.audio_samples = 480000;
  e.check_size = true;
  e.width = 64;
  e.height = 48;
  e.mp4_audio = true;
  return e;
}

TEST(Verify, GoodFilePassesAndEachRuleNamesItsFault) {
  mt::TempDir dir;
  auto good = good_clip(dir, "good.mp4");
  auto tools = mt::system_tools();
  auto ok = video::verify(tools, good, social());
  EXPECT_TRUE(ok) << ok.error();

  struct Case {
    std::function<void(video::OutputExpectation&)> change;
    std::string reason;
  } cases[] = {
      {[](auto& e) { e.frames = 299; }, "300 video frames, expected 299"},
      {[](auto& e) { e.audio_codec = "pcm_s16le"; },
       "audio codec Some(\"aac\"), expected pcm_s16le"},
      {[](auto& e) { e.audio_samples = 1; }, "Some(480000) audio samples, expected 1"},
      {[](auto& e) { e.pix_fmt = "yuv420p10le"; },
       "pixel format Some(\"yuv420p\"), expected yuv420p10le"},
      {[](auto& e) { e.width = 1080; }, "size Some(64)\u00d7Some(48), expected 1080\u00d748"},
      {[](auto& e) { e.transfer = "smpte2084"; },
       "color transfer Some(\"bt709\"), source Some(\"smpte2084\")"},
      {[](auto& e) { e.rotation = 90; }, "rotation 0\u00b0, expected 90\u00b0"},
  };
  for (const auto& c : cases) {
    auto expect = social();
    c.change(expect);
    auto r = video::probe_verify(tools, good, expect);
    ASSERT_FALSE(r) << c.reason;
    EXPECT_EQ(r.error(), c.reason);
  }
}

TEST(Verify, StreamsRotationAndDamage) {
  mt::TempDir dir;
  auto tools = mt::system_tools();
  auto silent = good_clip(dir, "silent.mp4", {"-an"});
  EXPECT_EQ(video::verify(tools, silent, social()).error(), "no audio stream in the output");

  // A rotation tag of 270 is display side data of -90, compared as 270.
  auto turned = dir / "turned.mp4";
  mt::make_media(turned, {"-i", good_clip(dir, "plain.mp4").string(), "-c", "copy",
                          "-movie_timescale", "48000", "-metadata:s:v:0", "rotate=270"});
  auto expect = social();
  expect.rotation = 270;
  auto r = video::verify(tools, turned, expect);
  EXPECT_TRUE(r) << r.error();

  // Damaged picture data passes the probe and fails the decode.
  std::string bytes = mt::read_file(dir / "plain.mp4");
  auto mdat = bytes.find("mdat");
  for (std::size_t i = mdat + 2000; i < mdat + 40000; i += 7) bytes[i] = static_cast<char>(0x5a);
  mt::write_file(dir / "damaged.mp4", bytes);
  auto damaged = video::decode_verify(tools, dir / "damaged.mp4");
  ASSERT_FALSE(damaged);
  EXPECT_TRUE(damaged.error().starts_with("decoding")) << damaged.error();
  EXPECT_TRUE(video::decode_verify(tools, dir / "plain.mp4"));
}

TEST(PtsDtsPair, ReadsWholeNumbersOnly) {
  using P = std::optional<std::pair<std::int64_t, std::int64_t>>;
  struct Case {
    const char* line;
    P pair;
  } cases[] = {
      {" 12 , -3", std::pair{12, -3}},
      {"12,34,56", std::pair{12, 34}},
      {"+7,+8", std::pair{7, 8}},
      {"N/A,34", std::nullopt},
      {"12", std::nullopt},
      {"1,", std::nullopt},
      {"+,1", std::nullopt},
      {"+-1,2", std::nullopt},
      {"9223372036854775808,1", std::nullopt},
  };
  for (const auto& c : cases) EXPECT_EQ(video::pts_dts_pair(c.line), c.pair) << c.line;
}

TEST(ExpectedFrames, KeptFramesAndGaps) {
  std::vector<std::int64_t> pts;
  for (int i = 0; i < 100; ++i) pts.push_back(1000 + 512 * i);
  vx_core::schema::plan::EditPlan all;
  all.keeps.push_back({{}, {}, 0, 1'000'000});
  all.gaps.push_back({0, 12, 0});
  EXPECT_EQ(video::expected_frames(all, pts), 112u);
  vx_core::schema::plan::EditPlan two;
  two.keeps.push_back({{}, {}, 1000, 1000 + 512 * 10});                 // frames 0..9
  two.keeps.push_back({{}, {}, 1000 + 512 * 50, 1000 + 512 * 50 + 1});  // frame 50
  EXPECT_EQ(video::expected_frames(two, pts), 11u);
  EXPECT_EQ(video::expected_frames(two, {}), 0u);
}

TEST(OutputFrames, EachOutputFrameWithTheSourceFrameItShows) {
  // A frame every 10 ticks of 1/300 s: one frame of the 30 fps plan.
  std::vector<std::int64_t> pts;
  for (int i = 0; i < 40; ++i) pts.push_back(10 * i);
  vx_core::schema::media::VideoInfo v;
  v.time_base = *vx_core::time::TimeBase::from_parts(1, 300);
  using Keeps = std::vector<std::pair<std::int64_t, std::int64_t>>;
  using Gaps = std::vector<vx_core::schema::plan::Gap>;
  using Frames = std::vector<video::OutputFrame>;
  const struct Case {
    const char* what;
    Keeps keeps;
    Gaps gaps;
    std::vector<std::int64_t> frame_pts;
    Frames want;
  } cases[] = {
      {"one keep",
       {{100, 150}},
       {},
       pts,
       Frames{{0, 100}, {10, 110}, {20, 120}, {30, 130}, {40, 140}}},
      {"a keep between frame times", {{105, 125}}, {}, pts, Frames{{5, 110}, {15, 120}}},
      {"gap frames first, then the keep",
       {{100, 130}},
       {{0, 2, 3200}},
       pts,
       Frames{{0, std::nullopt}, {10, std::nullopt}, {20, 100}, {30, 110}, {40, 120}}},
      {"keeps going back in time, a trailing gap",
       {{200, 220}, {100, 120}},
       {{2, 1, 1600}},
       pts,
       Frames{{0, 200}, {10, 210}, {20, 100}, {30, 110}, {40, std::nullopt}}},
      {"no frame times leave only the gaps",
       {{100, 130}},
       {{1, 1, 1600}},
       {},
       Frames{{30, std::nullopt}}},
      {"an empty plan", {}, {}, pts, Frames{}},
  };
  for (const auto& c : cases) {
    vx_core::schema::plan::EditPlan plan;
    plan.fps = *vx_core::time::FrameRate::from_parts(30, 1);
    plan.source_rate = *vx_core::time::SampleRate::make(48000);
    for (auto [in, out] : c.keeps) plan.keeps.push_back({{}, {}, in, out});
    plan.gaps = c.gaps;
    const auto got = video::output_frames(plan, v, c.frame_pts);
    EXPECT_EQ(got, c.want) << c.what;
    EXPECT_EQ(got.size(), video::expected_frames(plan, c.frame_pts)) << c.what;
  }
}

TEST(RenderSupport, ProgressRateAndTools) {
  EXPECT_EQ(video::render_progress(std::nullopt, 100), std::nullopt);
  EXPECT_EQ(video::render_progress(250, 100), 0.9f);
  EXPECT_EQ(video::render_progress(-5, 100), 0.0f);
  EXPECT_EQ(video::render_progress(50, 100), 0.5f * 0.9f);
  EXPECT_EQ(video::frame_rate_text(vx_core::rational::Rational::make(30000, 1001).value()),
            "30000/1001");
  EXPECT_EQ(video::frame_rate_text(std::nullopt), "30");
  EXPECT_TRUE(video::tool_succeeded({"/bin/true"}));
  EXPECT_FALSE(video::tool_succeeded({"/bin/false"}));
  EXPECT_FALSE(video::tool_succeeded({"/nonexistent/tool"}));
}

TEST(RenderSupport, RotationAndTimestampTests) {
  auto list = [](const char* text) { return vx_core::json::parse(text).value(); };
  EXPECT_EQ(video::side_data_rotation(list(R"([{"rotation": -90}])")), -90);
  EXPECT_EQ(video::side_data_rotation(list(R"([{"rotation": 90.5}])")), std::nullopt);
  EXPECT_EQ(video::side_data_rotation(
                list(R"([{"side_data_type": "x"}, {"rotation": 1e30}, {"rotation": 180}])")),
            180);
  EXPECT_EQ(video::side_data_rotation(list(R"([{"rotation": 9223372036854775808}])")),
            std::nullopt);
  using Pairs = std::vector<std::pair<std::int64_t, std::int64_t>>;
  EXPECT_TRUE(video::dts_strictly_increasing(Pairs{{5, 1}}));
  EXPECT_TRUE(video::dts_strictly_increasing(Pairs{{2, 0}, {0, 1}, {1, 2}}));
  EXPECT_FALSE(video::dts_strictly_increasing(Pairs{{0, 1}, {1, 1}}));
  EXPECT_TRUE(video::pts_all_distinct(Pairs{{2, 0}, {0, 1}, {1, 2}}));
  EXPECT_FALSE(video::pts_all_distinct(Pairs{{2, 0}, {1, 1}, {2, 2}}));
}

}  // namespace verify_test
