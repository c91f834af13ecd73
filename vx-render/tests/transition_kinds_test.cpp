// The transition kinds: their per-frame curves, the filter text of a frame,
// and every kind's text drawn by the real ffmpeg on tiny pictures.

#include <gtest/gtest.h>

#include <fmt/format.h>

#include <cmath>
#include <numbers>

#include "media_fixture.hpp"
#include "vx_render/transitions.hpp"

namespace transition_kinds_test {

namespace tr = vx_render::transitions;
namespace mt = vx_media::testing;
namespace fs = std::filesystem;
using tr::Kind;

double smooth(double p) {
  return p * p * (3 - 2 * p);
}

TEST(TransitionFrames, CurvesAtTheirEdges) {
  // One curve runs over both sides of a two-picture kind.
  auto [a, b] = tr::frames(Kind::Dissolve, 2, 2);
  ASSERT_EQ(a.size(), 2u);
  ASSERT_EQ(b.size(), 2u);
  const double p[] = {0.125, 0.375, 0.625, 0.875};
  for (int k = 0; k < 4; ++k) EXPECT_DOUBLE_EQ((k < 2 ? a[k] : b[k - 2]).t, smooth(p[k])) << k;

  auto [fa, fb] = tr::frames(Kind::Flash, 1, 1);
  EXPECT_EQ(fa[0].white, 1.0);
  EXPECT_NEAR(fb[0].white, 0.77, 1e-12);
  auto [f5, ignored] = tr::frames(Kind::Flash, 5, 0);
  EXPECT_TRUE(ignored.empty());
  EXPECT_NEAR(f5[1].white, 0.12 + 0.6 / 3, 1e-12);
  EXPECT_EQ(f5[4].white, 1.0);

  auto [ga, gb] = tr::frames(Kind::Glitch, 1, 2);
  EXPECT_EQ(ga[0], tr::glitch_in_frames(2)[1]);
  EXPECT_NEAR(ga[0].saturation, 3.0, 1e-12);
  EXPECT_NEAR(gb[1].opacity, 0.2, 1e-12);

  EXPECT_NEAR(tr::frames(Kind::ZoomIn, 1, 1).second[0].scale, 1.35, 1e-12);
  EXPECT_NEAR(tr::frames(Kind::Spin, 2, 2).second[1].angle, 0.0, 1e-12);
  auto [ca, cb] = tr::frames(Kind::Circle, 2, 2);
  EXPECT_FALSE(ca[1].second);
  EXPECT_TRUE(cb[0].second);
  EXPECT_EQ(ca[1].mask, 1.0);
  EXPECT_EQ(cb[1].mask, 1.0);
  EXPECT_NEAR(tr::frames(Kind::Leak, 1, 1).second[0].mask, 0.0, 1e-12);

  auto [sa, sb] = tr::frames(Kind::Shake, 1, 1);
  EXPECT_NEAR(sa[0].dx, 0.025 * std::sin(std::numbers::pi * 0.25) * 0.6, 1e-12);
  EXPECT_NEAR(sb[0].dy, 0.025 * std::sin(std::numbers::pi * 0.75) * 0.5, 1e-12);

  const auto blur = tr::blur_out_frames(3);
  ASSERT_EQ(blur.size(), 3u);
  EXPECT_NEAR(blur[0].softness, 0.045, 1e-12);
  EXPECT_NEAR(blur[1].softness, 0.0225, 1e-12);
  EXPECT_NEAR(blur[2].softness, 0.0, 1e-12);
  EXPECT_NEAR(tr::blur_out_frames(1)[0].softness, 0.0225, 1e-12);
  EXPECT_TRUE(tr::blur_out_frames(0).empty());
  const auto glitch = tr::glitch_in_frames(2);
  EXPECT_NEAR(glitch[0].shift, 0.07, 1e-12);
  EXPECT_NEAR(glitch[1].stretch, 1.6, 1e-12);

  for (int k = 0; k < 25; ++k) {
    auto [x, y] = tr::frames(static_cast<Kind>(k), 3, 5);
    EXPECT_EQ(x.size(), 3u) << k;
    EXPECT_EQ(y.size(), 5u) << k;
    auto [none_a, none_b] = tr::frames(static_cast<Kind>(k), 0, 0);
    EXPECT_TRUE(none_a.empty() && none_b.empty()) << k;
  }
}

TEST(TransitionChain, FilterTexts) {
  tr::Step s;
  s.t = 0.5;
  EXPECT_EQ(tr::chain(Kind::Dissolve, s, 64, 36, "x"),
            "[xL][xR]blend=all_expr='A+(B-A)*0.50000'[x_o]");
  EXPECT_EQ(tr::chain(Kind::Push, s, 64, 36, "x"), "[xL][xR]hstack,crop=64:36:32:0[x_o]");
  EXPECT_EQ(tr::chain(Kind::Slide, s, 64, 36, "x"), "[xL][xR]overlay=x=32:y=0[x_o]");
  EXPECT_EQ(tr::chain(Kind::Split, s, 65, 36, "x"),
            "[xL]split[xl1][xl2];[xl1]crop=32:36:0:0[xlh];[xl2]crop=33:36:32:0[xrh];[xR][xlh]"
            "overlay=x=-16:y=0[xt];[xt][xrh]overlay=x=48:y=0[x_o]");
  EXPECT_EQ(tr::chain(Kind::Wipe, s, 64, 36, "x"),
            "[xL][xR]blend=all_expr='A+(B-A)*clip((32.00-X)/24+0.5,0,1)'[x_o]");

  tr::Step still;
  EXPECT_EQ(tr::chain(Kind::Blur, tr::Step{.softness = 0.004}, 64, 36, "b"), "[b]null[b_o]");
  EXPECT_EQ(tr::chain(Kind::Blur, tr::Step{.softness = 0.045}, 64, 36, "b"),
            "[b]gblur=sigma=2.88:steps=2[b_o]");
  EXPECT_EQ(tr::chain(Kind::Pixelate, tr::Step{.spread = 0.02}, 64, 36, "p"), "[p]null[p_o]");
  EXPECT_EQ(tr::chain(Kind::Pixelate, tr::Step{.spread = 1.0 / 24}, 64, 36, "p"),
            "[p]scale=21:12:flags=area,scale=64:36:flags=neighbor[p_o]");
  EXPECT_EQ(tr::chain(Kind::Spin, tr::Step{.angle = 0.05}, 64, 36, "s"),
            "[s]scale=64:36,crop=64:36[s_o]");
  EXPECT_EQ(tr::chain(Kind::Spin, tr::Step{.angle = 90}, 64, 36, "s"),
            "[s]scale=114:64,rotate=1.57080:ow=64:oh=36[s_o]");
  EXPECT_TRUE(tr::chain(Kind::Zoom, still, 64, 36, "z").ends_with(";[zp6]crop=64:36[z_o]"));

  tr::Step coloured{.mask = 0.5, .color = {255, 128, 0}};
  EXPECT_EQ(tr::chain(Kind::ZoomOut, tr::Step{.scale = 0.5, .color = {255, 128, 0}}, 64, 36, "o"),
            "[o]scale=32:18,pad=64:36:16:9:color=0xFF8000@0[o_o]");
  EXPECT_EQ(tr::chain(Kind::Dip, coloured, 64, 36, "d"),
            "[d]lutrgb=r='val+(255-val)*0.500':g='val+(128-val)*0.500':b='val+(0-val)*0.500'[d_o]");
  EXPECT_EQ(tr::chain(Kind::Tiles, coloured, 64, 36, "t"),
            "[t]geq=r='st(0,lt((floor(X*4/W)+floor(Y*7/H)),0.5000*10));255*ld(0)+r(X,Y)*(1-ld(0))'"
            ":g='st(0,lt((floor(X*4/W)+floor(Y*7/H)),0.5000*10));128*ld(0)+g(X,Y)*(1-ld(0))':b='st("
            "0,lt((floor(X*4/W)+floor(Y*7/H)),0.5000*10));0*ld(0)+b(X,Y)*(1-ld(0))'[t_o]");
}

TEST(TransitionChain, FramePicturePaths) {
  EXPECT_EQ(tr::frame_picture_paths("/w", "f", 8, 11),
            (std::vector<fs::path>{"/w/f_008.png", "/w/f_009.png", "/w/f_010.png"}));
  EXPECT_EQ(tr::frame_picture_paths("/w", "a", 1234, 1235), std::vector<fs::path>{"/w/a_1234.png"});
  EXPECT_TRUE(tr::frame_picture_paths("/w", "a", 3, 3).empty());
}

// Every step of every kind draws a 64×36 frame in the real ffmpeg, all in
// one graph whose frames are stacked: the A side from a red picture, the B
// side from a blue one.
TEST(TransitionChain, EveryKindDrawsInFfmpeg) {
  mt::TempDir dir;
  std::string graph;
  std::string stack;
  for (int k = 0; k < 25; ++k) {
    const auto kind = static_cast<Kind>(k);
    auto [a, b] = tr::frames(kind, 2, 2);
    std::vector<tr::Step> steps = a;
    steps.insert(steps.end(), b.begin(), b.end());
    for (std::size_t i = 0; i < steps.size(); ++i) {
      steps[i].color = {0, 255, 0};
      const std::string L = fmt::format("k{}s{}", k, i);
      const auto source = [](const char* colour, const std::string& pad) {
        return fmt::format("color=c={}:s=64x36:d=0.04,format=rgb24[{}];", colour, pad);
      };
      if (tr::two_picture(kind))
        graph += source("red", L + "L") + source("blue", L + "R");
      else
        graph += source(i < 2 ? "red" : "blue", L);
      graph += tr::chain(kind, steps[i], 64, 36, L) + ";";
      stack += fmt::format("[{}_o]", L);
    }
  }
  graph += stack + "vstack=inputs=100,format=rgb24[out]";
  mt::write_file(dir / "graph.txt", graph);
  const fs::path out = dir / "frames.rgb";
  ASSERT_EQ(mt::run_program({"/usr/bin/ffmpeg", "-v", "error", "-filter_complex_script",
                             (dir / "graph.txt").string(), "-map", "[out]", "-frames:v", "1", "-f",
                             "rawvideo", "-pix_fmt", "rgb24", out.string()}),
            0);
  const std::string px = mt::read_file(out);
  ASSERT_EQ(px.size(), std::size_t(64 * 36 * 3 * 100));
  // The centre pixel of one kind's drawn frame (0, 1: side A; 2, 3: side B).
  const auto at = [&](Kind kind, int frame) {
    const std::size_t o = ((std::size_t(kind) * 4 + frame) * 36 * 64 + 18 * 64 + 32) * 3;
    return std::array<int, 3>{static_cast<unsigned char>(px[o]),
                              static_cast<unsigned char>(px[o + 1]),
                              static_cast<unsigned char>(px[o + 2])};
  };
  EXPECT_EQ(at(Kind::Flash, 1), (std::array<int, 3>{255, 255, 255}));
  for (Kind k : {Kind::Dip, Kind::Circle, Kind::Blob, Kind::Tiles})
    EXPECT_EQ(at(k, 1), (std::array<int, 3>{0, 255, 0})) << int(k);
  // The two-picture kinds go from A to B; the iris opens from the centre.
  for (Kind k : {Kind::Dissolve, Kind::Wipe, Kind::Push, Kind::Slide, Kind::Iris}) {
    if (k != Kind::Iris) {
      EXPECT_GT(at(k, 0)[0], 200) << int(k);
    }
    EXPECT_GT(at(k, 3)[2], 200) << int(k);
  }
}

}  // namespace transition_kinds_test
