// A photo's place on the output frame: the window through which the frame
// sees a source, the photo's boxes with and without a place, the place
// carried back to the canvas, when placed photos are on the output, and
// when a box leaves the frame.

#include <gtest/gtest.h>

#include <cmath>

#include "vx_pipeline/photos.hpp"

namespace photos_place_test {

namespace photos = vx_jobs::photos;
namespace cb = vx_jobs::combine;
using vx_jobs::transform::Box;
using vx_jobs::transform::Place;

TEST(PhotoPlace, WindowOfASourceOnTheFrame) {
  EXPECT_EQ(photos::element(0), "photo:0");
  EXPECT_EQ(photos::element(17), "photo:17");
  auto w = photos::Window::of(1920, 1080, 1080, 1920, photos::FrameCrop{500, std::nullopt});
  EXPECT_NEAR(w.scale, 16.0 / 9.0, 1e-12);
  EXPECT_NEAR(w.x, (1920 * 16.0 / 9.0 - 1080) * 0.5, 1e-9);
  EXPECT_EQ(w.y, 0);
  // A vertical crop below the middle, and one past the end counted as 1000.
  auto tall = photos::Window::of(1080, 1920, 1920, 1080, photos::FrameCrop{2000, 250});
  EXPECT_NEAR(tall.y, (1920 * 16.0 / 9.0 - 1080) * 0.25, 1e-9);
  EXPECT_EQ(tall.x, 0);
}

TEST(PhotoPlace, BoxesOnTheFrameAndBackOnTheCanvas) {
  const cb::Canvas canvas{1080, 1920, {30, 1}, 48000, 2};
  const photos::Prepared picture{4000, 3000, false, 1, "", "ffmpeg"};
  // The frame shows the whole canvas.
  const photos::Window whole{1, 0, 0};
  auto plain = photos::on_frame(picture, canvas, whole, 1080, 1920, std::nullopt);
  EXPECT_EQ(plain.natural, plain.placed);
  EXPECT_EQ(plain.natural, (Box{540, 960, 2560, 1920, 0}));
  EXPECT_DOUBLE_EQ(plain.place.scale, 1);
  EXPECT_DOUBLE_EQ(plain.place.x, 0.5);
  EXPECT_DOUBLE_EQ(plain.place.y, 0.5);

  // Only a height: half the shorter side, the photo's shape kept.
  Place tall;
  tall.x = 0.25;
  tall.y = 0.75;
  tall.h = 0.5;
  tall.rotation_deg = 30;
  auto placed = photos::on_frame(picture, canvas, whole, 1080, 1920, tall);
  EXPECT_DOUBLE_EQ(placed.placed.h, 540);
  EXPECT_DOUBLE_EQ(placed.placed.w, 720);
  EXPECT_DOUBLE_EQ(placed.placed.cx, 270);
  EXPECT_DOUBLE_EQ(placed.placed.cy, 1440);
  EXPECT_DOUBLE_EQ(placed.place.scale, 720.0 / 2560.0);

  // Seen through a window that halves and shifts the canvas, the place on
  // the frame comes back to the same place on the canvas.
  const photos::Window half{0.5, 20, 40};
  auto seen = photos::on_frame(picture, canvas, half, 500, 900, tall);
  auto back = photos::place_on_canvas(picture, canvas, half, 500, 900, seen.place);
  EXPECT_NEAR(back.x, 0.25, 1e-12);
  EXPECT_NEAR(back.y, 0.75, 1e-12);
  EXPECT_NEAR(back.scale, 720.0 / 2560.0, 1e-12);
  EXPECT_EQ(back.rotation_deg, 30);
  EXPECT_FALSE(back.w || back.h);
}

TEST(PhotoPlace, PlacedPhotosOnTheOutput) {
  vx_core::schema::media::MediaInfo source;
  vx_core::schema::media::VideoInfo v;
  v.width = 1080;
  v.height = 1920;
  v.time_base = *vx_core::time::TimeBase::make(*vx_core::rational::Rational::make(1, 1000));
  source.video = v;
  vx_core::schema::plan::EditPlan plan;
  plan.source_rate = *vx_core::time::SampleRate::make(48000);
  // Keeps of one second each; the photo spans the end of the first and the
  // start of the second.
  plan.keeps = {{{0}, {48000}, 0, 1000}, {{96000}, {144000}, 2000, 3000}};
  plan.stills = {{500, 2500, "/p/photo.png", 540, 960, 200, 100, 90000}};
  EXPECT_TRUE(
      photos::shown_on_frame(vx_core::schema::media::MediaInfo{}, plan, 1080, 1920, {}).empty());
  auto shown = photos::shown_on_frame(source, plan, 1080, 1920, {});
  ASSERT_EQ(shown.size(), 2u);
  EXPECT_EQ(shown[0], (photos::Shown{0.5, 1.0, 0, Box{540, 960, 200, 100, 90}}));
  EXPECT_EQ(shown[1], (photos::Shown{1.0, 1.5, 0, Box{540, 960, 200, 100, 90}}));
}

TEST(PhotoPlace, BoxesLeavingTheFrame) {
  struct Case {
    Box box;
    bool off;
  };
  // A square of side 100 / √2 turned by 45° spans exactly 100.
  const double side = 100 / std::sqrt(2.0);
  const Case cases[] = {
      {{50, 50, 100, 100, 0}, false},  // exactly filling the frame
      {{50, 50, 101, 101, 0}, false},  // half a pixel over on each side
      {{50, 50, 102, 100, 0}, true},   // a pixel over
      {{50, 50, 100, 100, 45}, true},  // turned, its corners stick out
      {{50, 50, side, side, 45}, false}, {{50.6, 50, side, side, 45}, true},
  };
  for (const auto& c : cases)
    EXPECT_EQ(vx_jobs::transform::off_frame(c.box, 100, 100), c.off)
        << c.box.cx << "," << c.box.w << "," << c.box.rotation;
}

}  // namespace photos_place_test
