// Mask alphas drawn by shape, and mattes made through the media runner by
// the real ffmpeg.

#include <gtest/gtest.h>

#include "media_fixture.hpp"
#include "vx_render/mattes.hpp"

namespace mattes_test {

namespace mk = vx_render::masks;
namespace mt = vx_media::testing;
namespace fs = std::filesystem;

TEST(MaskAlpha, CircleAndLinearEdges) {
  mk::Mask circle{mk::Shape::Circle, 0.5, 0.5, 0.5, 0.5, 0, 0, 0, false};
  const auto a = mk::alpha(circle, 100, 100);
  ASSERT_EQ(a.size(), 10000u);
  for (int j : {49, 50})
    for (int i : {49, 50}) EXPECT_EQ(a[j * 100 + i], 255);
  for (int j = 0; j < 100; ++j)
    for (int i = 0; i < 100; ++i)
      if (std::hypot(i + 0.5 - 50, j + 0.5 - 50) >= 25.5) {
        ASSERT_EQ(a[j * 100 + i], 0) << i << "," << j;
      }

  mk::Mask line{mk::Shape::Linear, 0.5, 0.5, 0.6, 0.6, 0, 0, 0, false};
  for (bool invert : {false, true}) {
    line.invert = invert;
    const auto l = mk::alpha(line, 4, 10);
    for (int j = 0; j < 10; ++j) EXPECT_EQ(l[j * 4], (j < 5) != invert ? 255 : 0) << j;
  }
  EXPECT_TRUE(mk::alpha(circle, 0, 10).empty());
  // A square with full corners is the circle of the same size.
  mk::Mask round{mk::Shape::Rectangle, 0.5, 0.5, 0.5, 0.5, 0, 0, 1, false};
  const auto r = mk::alpha(round, 100, 100);
  for (std::size_t i = 0; i < r.size(); ++i) ASSERT_NEAR(r[i], a[i], 1) << i;
  // The star's top tip and the heart's notch.
  mk::Mask star{mk::Shape::Star, 0.5, 0.5, 0.8, 0.8, 0, 0, 0, false};
  const auto st = mk::alpha(star, 100, 100);
  EXPECT_EQ(st[20 * 100 + 50], 255);
  EXPECT_EQ(st[12 * 100 + 30], 0);
}

TEST(MaskAlpha, CoverIsBlackWithTheInverseAlpha) {
  EXPECT_EQ(vx_render::masks::rgba_matte({0, 255, 100}),
            (std::vector<std::uint8_t>{0, 0, 0, 255, 0, 0, 0, 0, 0, 0, 0, 155}));
  EXPECT_TRUE(vx_render::masks::rgba_matte({}).empty());
}

TEST(MaskAlpha, MatteSizes) {
  const struct {
    double w, h;
    std::uint32_t ww, wh;
  } cases[] = {
      {3840, 2160, 2160, 1215}, {4000, 3000, 2160, 1620}, {1080, 1920, 1080, 1920}, {1, 1, 2, 2}};
  for (const auto& c : cases)
    EXPECT_EQ(mk::matte_size(c.w, c.h), (std::pair{c.ww, c.wh})) << c.w << "x" << c.h;
}

TEST(Matte, MadeOnceThroughTheRunnerAndCancellable) {
  mt::TempDir dir;
  const auto tools = mt::system_tools();
  mk::Mask all{mk::Shape::Rectangle, 0.5, 0.5, 4, 4, 0, 0, 0, false};
  auto cover = mk::matte(tools, all, 16, 8, true, dir / "masks");
  ASSERT_TRUE(cover) << cover.error().message();
  EXPECT_EQ(cover->filename().string().rfind("cover-", 0), 0u);
  // Fully opaque mask: the cover is transparent black everywhere.
  const fs::path raw = dir / "cover.rgba";
  ASSERT_EQ(mt::run_program({"/usr/bin/ffmpeg", "-v", "error", "-i", cover->string(), "-f",
                             "rawvideo", "-pix_fmt", "rgba", raw.string()}),
            0);
  const std::string px = mt::read_file(raw);
  ASSERT_EQ(px.size(), 16u * 8 * 4);
  for (char b : px) ASSERT_EQ(b, '\0');

  const auto made = fs::last_write_time(*cover);
  auto again = mk::matte(tools, all, 16, 8, true, dir / "masks");
  ASSERT_TRUE(again);
  EXPECT_EQ(*again, *cover);
  EXPECT_EQ(fs::last_write_time(*again), made);

  auto plain = mk::matte(tools, all, 16, 8, false, dir / "masks");
  ASSERT_TRUE(plain);
  EXPECT_NE(*plain, *cover);

  // A cancelled job draws nothing and leaves no partial picture.
  vx_media::sidecar::CancelToken cancel;
  cancel.cancel();
  mk::Mask other{mk::Shape::Heart, 0.5, 0.5, 0.5, 0.5, 0, 0.1, 0, false};
  auto stopped = mk::matte(tools, other, 64, 64, false, dir / "masks", &cancel);
  ASSERT_FALSE(stopped);
  EXPECT_NE(stopped.error().message().find("cancel"), std::string::npos)
      << stopped.error().message();
  std::size_t files = 0;
  for (const auto& e : fs::directory_iterator(dir / "masks")) {
    ++files;
    EXPECT_EQ(e.path().string().find(".part"), std::string::npos);
  }
  EXPECT_EQ(files, 2u);
}

}  // namespace mattes_test
