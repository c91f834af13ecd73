// Fitting recordings onto a canvas: the cover crop around a face, the face
// over analysed frames, the colour conversion and the whole chain, the
// originals an export renders from, and the canvas's own arithmetic.

#include <gtest/gtest.h>

#include "vx_pipeline/combine.hpp"
#include "vx_vision/protocol.hpp"

namespace combine_fit_test {

namespace cb = vx_jobs::combine;
using vx_core::schema::media::Hdr;
using vx_core::schema::media::VideoInfo;

TEST(CombineFit, CoverCropKeepsTheFaceInView) {
  struct Case {
    std::uint32_t w, h, cw, ch;
    std::optional<cb::Face> face;
    cb::Fill want;
  };
  const Case cases[] = {
      // Landscape onto portrait: centred without a face.
      {1920, 1080, 1080, 1920, std::nullopt, {{3414, 1920}, {1166, 0}}},
      // A face at a quarter across: 3414 × 0.25 − 540 = 313.5, made even.
      {1920, 1080, 1080, 1920, cb::Face{0.25, 0.5, 0.3}, {{3414, 1920}, {312, 0}}},
      // Portrait onto landscape: the 42 % rule puts the window at
      // 3414 × 0.5 − 453.6 = 1253.4, but the head's top at 0.1 pulls it up
      // to 341.4 − 86.4 = 255.
      {1080, 1920, 1920, 1080, cb::Face{0.5, 0.5, 0.1}, {{1920, 3414}, {0, 254}}},
      {1080, 1920, 1920, 1080, std::nullopt, {{1920, 3414}, {0, 1166}}},
      // The same shape: nothing to cut.
      {1280, 720, 1920, 1080, std::nullopt, {{1920, 1080}, {0, 0}}},
  };
  for (const auto& c : cases)
    EXPECT_EQ(cb::fill_crop(c.w, c.h, c.cw, c.ch, c.face), c.want) << c.w << "x" << c.h;
}

vx_vision::Frame frame_with(std::vector<vx_vision::Rect> boxes) {
  vx_vision::Frame f;
  for (const auto& b : boxes) f.faces.push_back(vx_vision::Face{b, std::nullopt, std::nullopt});
  return f;
}

TEST(CombineFit, FaceIsTheMedianOfEachFramesLargestSureFace) {
  EXPECT_EQ(cb::face_in({}), std::nullopt);
  // Unsure faces count for nothing, even when larger.
  EXPECT_EQ(cb::face_in({frame_with({{0.1, 0.1, 0.8, 0.8, 0.4}})}), std::nullopt);
  auto face = cb::face_in({
      // The larger sure face wins over an unsure larger one.
      frame_with({{0.0, 0.0, 0.9, 0.9, 0.3}, {0.2, 0.4, 0.2, 0.2, 0.9}}),
      // On equal areas the later face wins.
      frame_with({{0.0, 0.0, 0.2, 0.2, 0.9}, {0.6, 0.6, 0.2, 0.2, 0.9}}),
  });
  ASSERT_TRUE(face);
  // Two frames: the upper of the two middle values. Centres x 0.3 and 0.7;
  // tops 1 − 0.6 = 0.4 and 1 − 0.8 = 0.2; centres y 0.5 and 0.3.
  EXPECT_DOUBLE_EQ(face->x, 0.7);
  EXPECT_DOUBLE_EQ(face->top, 0.4);
  EXPECT_DOUBLE_EQ(face->y, 0.5);
}

TEST(CombineFit, ColourConversionBySource) {
  struct Case {
    std::optional<std::string> matrix, range;
    const char* want_matrix;
    const char* want_range;
  };
  const Case cases[] = {
      {std::nullopt, std::nullopt, "bt709", "limited"},
      {"bt470bg", "tv", "bt601", "limited"},
      {"smpte170m", "pc", "bt601", "full"},
      {"smpte240m", std::nullopt, "smpte240m", "limited"},
      {"fcc", std::nullopt, "fcc", "limited"},
      {"bt2020nc", std::nullopt, "bt709", "limited"},
  };
  for (const auto& c : cases) {
    VideoInfo v;
    v.color.matrix = c.matrix;
    v.color.range = c.range;
    auto chain = cb::to_bt709(v);
    ASSERT_TRUE(chain) << chain.error();
    EXPECT_EQ(*chain, "scale=in_color_matrix=" + std::string(c.want_matrix) +
                          ":in_range=" + c.want_range +
                          ":out_color_matrix=bt709:out_range=limited,format=yuv420p,setparams="
                          "color_primaries=bt709:color_trc=bt709:colorspace=bt709:range=tv");
  }
}

cb::BuiltClip fitted(std::optional<cb::ClipRange> range) {
  cb::BuiltClip clip;
  clip.name = "b.mov";
  clip.path = "/rec/b.mov";
  clip.media.video = VideoInfo{};
  clip.frames = 50;
  clip.range = range;
  clip.scale = std::array<std::uint32_t, 2>{3414, 1920};
  clip.crop = std::array<std::uint32_t, 2>{1166, 0};
  return clip;
}

TEST(CombineFit, ClipChainAndItsRefusals) {
  const cb::Canvas canvas{1080, 1920, {30000, 1001}, 48000, 2};
  auto chain = cb::clip_chain(fitted(cb::ClipRange{25, 50, 40040, 80080}), canvas);
  ASSERT_TRUE(chain) << chain.error();
  EXPECT_TRUE(chain->starts_with(
      "scale=3414:1920:flags=lanczos,crop=1080:1920:1166:0,setsar=1,fps=30000/1001,tpad=stop_"
      "mode=clone:stop=-1,trim=start_frame=25:end_frame=75,setpts=PTS-STARTPTS,scale="))
      << *chain;

  auto bare = fitted(std::nullopt);
  bare.crop.reset();
  EXPECT_EQ(cb::clip_chain(bare, canvas).error(), "b.mov wasn't normalized");
  auto blind = fitted(std::nullopt);
  blind.media.video.reset();
  EXPECT_EQ(cb::clip_chain(blind, canvas).error(), "b.mov has no picture");

  cb::Built built{std::string(cb::kVersion), "normalized", canvas, {fitted(std::nullopt)}};
  auto originals = cb::originals_from(built, canvas);
  ASSERT_TRUE(originals);
  EXPECT_EQ(originals->paths, std::vector<std::filesystem::path>{"/rec/b.mov"});
  EXPECT_EQ(originals->fps, (std::array<std::int64_t, 2>{30000, 1001}));
  built.mode = "copy";
  EXPECT_EQ(cb::originals_from(built, canvas), std::nullopt);
  built.mode = "normalized";
  built.clips.push_back(bare);
  EXPECT_EQ(cb::originals_from(built, canvas), std::nullopt);
}

TEST(CombineFit, CanvasGrids) {
  const cb::Canvas ntsc{1080, 1920, {30000, 1001}, 48000, 2};
  EXPECT_EQ(cb::sample_of_frame(1, 48000, ntsc.fps), 1602);
  EXPECT_EQ(cb::frame_at_or_before(1601, ntsc), 0);
  EXPECT_EQ(cb::frame_at_or_before(1602, ntsc), 1);
  EXPECT_EQ(cb::frame_at_or_before(0, ntsc), 0);
  EXPECT_EQ(cb::frame_at_or_before(-1602, ntsc), -1);  // before the start: as counted
  const cb::Canvas thirty{1080, 1920, {30, 1}, 48000, 2};
  EXPECT_EQ(cb::frame_cycle_with({1024}, thirty), 16);
  EXPECT_EQ(cb::frame_cycle_with({}, thirty), 1);
  EXPECT_EQ(cb::frame_cycle_with({0, -5}, ntsc), 5);  // 5 frames hold 8008 samples

  vx_core::schema::media::MediaInfo media;
  EXPECT_EQ(cb::canvas_of(media), std::nullopt);
  VideoInfo v;
  v.width = 1920;
  v.height = 1080;
  v.rotation_deg = -90;
  v.is_vfr = true;
  v.avg_frame_rate = *vx_core::rational::Rational::make(2997, 100);
  media.video = v;
  EXPECT_EQ(cb::canvas_of(media), std::nullopt);  // no sound
  vx_core::schema::media::AudioInfo a;
  a.sample_rate = *vx_core::time::SampleRate::make(44100);
  a.channels = 6;
  media.audio.push_back(a);
  EXPECT_EQ(cb::canvas_of(media), (cb::Canvas{1080, 1920, {30000, 1001}, 44100, 2}));
}

}  // namespace combine_fit_test
