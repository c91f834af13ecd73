// The painters of animated pictures, read back pixel by pixel.

#include <gtest/gtest.h>

#include <cstdint>
#include <vector>

#include "vx_motion/animate.hpp"

namespace painters_test {

namespace an = vx_motion::animate;
using vx_animate::AnimState;
using vx_animate::ClipShape;
using vx_animate::ClipState;

// A picture of one colour.
an::Picture plain(std::uint32_t w, std::uint32_t h, std::uint8_t r, std::uint8_t g,
                  std::uint8_t b) {
  std::vector<std::uint8_t> px;
  for (std::uint32_t i = 0; i < w * h; ++i) px.insert(px.end(), {r, g, b, 255});
  return *an::image(px, w, h);
}

std::uint8_t alpha_at(const std::vector<std::uint8_t>& frame, std::uint32_t width, std::uint32_t x,
                      std::uint32_t y) {
  return frame[(y * width + x) * 4 + 3];
}

TEST(ItemPainter, PlacesTurnsMovesAndFadesThePicture) {
  const an::ItemPainter painter(40, 20);
  const an::Picture red = plain(4, 2, 255, 0, 0);
  struct Case {
    an::ItemGeometry at;
    AnimState state;
    std::array<std::uint32_t, 2> inside, outside;
    std::uint8_t alpha;
  };
  AnimState moved;
  moved.dx = 10;
  AnimState faded;
  faded.opacity = 0.5;
  AnimState doubled;
  doubled.scale_x = 2;
  const Case cases[] = {
      // 8 by 4 around (20, 10).
      {{20, 10, 8, 4, 0, 1}, {}, {17, 9}, {25, 10}, 255},
      // Turned a quarter: 4 wide and 8 high.
      {{20, 10, 8, 4, 90, 1}, {}, {20, 13}, {23, 10}, 255},
      {{20, 10, 8, 4, 0, 1}, moved, {29, 10}, {17, 10}, 255},
      {{20, 10, 8, 4, 0, 0.5}, faded, {20, 10}, {30, 10}, 64},
      {{20, 10, 8, 4, 0, 1}, doubled, {27, 10}, {33, 10}, 255},
  };
  for (const Case& c : cases) {
    const auto frame = painter.frame(red, c.at, c.state);
    ASSERT_EQ(frame.size(), 40u * 20 * 4);
    const auto [x, y] = c.inside;
    EXPECT_NEAR(alpha_at(frame, 40, x, y), c.alpha, 1) << x << "," << y;
    EXPECT_EQ(frame[(y * 40 + x) * 4], 255);
    EXPECT_EQ(alpha_at(frame, 40, c.outside[0], c.outside[1]), 0);
  }
  // Nothing at all with no opacity left.
  AnimState gone;
  gone.opacity = 0;
  for (std::uint8_t v : painter.frame(red, {20, 10, 8, 4, 0, 1}, gone)) ASSERT_EQ(v, 0);
}

// Half open, each shape reveals the part it grows from.
TEST(ItemPainter, RevealShapesShowTheirOpenPart) {
  struct Case {
    ClipState clip;
    std::array<double, 2> shown, hidden;
  };
  const auto clip = [](ClipShape shape, vx_animate::Dir dir, vx_animate::Axis axis) {
    ClipState c;
    c.shape = shape;
    c.open = 0.5;
    c.dir = dir;
    c.axis = axis;
    return c;
  };
  using vx_animate::Axis;
  using vx_animate::Dir;
  const Case cases[] = {
      {clip(ClipShape::Inset, Dir::Right, Axis::X), {-40, 0}, {40, 0}},
      {clip(ClipShape::Inset, Dir::Left, Axis::X), {40, 0}, {-40, 0}},
      {clip(ClipShape::Inset, Dir::Up, Axis::X), {0, 20}, {0, -20}},
      {clip(ClipShape::Iris, Dir::Centre, Axis::X), {0, 0}, {45, 22}},
      {clip(ClipShape::Split, Dir::Centre, Axis::X), {10, 20}, {40, 0}},
      {clip(ClipShape::Blinds, Dir::Centre, Axis::Y), {0, -24}, {0, -20}},
  };
  for (const Case& c : cases) {
    EXPECT_TRUE(an::revealed(c.clip, 100, 50, c.shown[0], c.shown[1]));
    EXPECT_FALSE(an::revealed(c.clip, 100, 50, c.hidden[0], c.hidden[1]));
  }
  // The painter cuts the picture to its reveal.
  AnimState state;
  state.clip = clip(ClipShape::Inset, Dir::Right, Axis::X);
  const auto frame =
      an::ItemPainter(100, 50).frame(plain(10, 5, 0, 0, 255), {50, 25, 100, 50, 0, 1}, state);
  EXPECT_EQ(alpha_at(frame, 100, 10, 25), 255);
  EXPECT_EQ(alpha_at(frame, 100, 90, 25), 0);
}

// Black outside the revealed area, black at one minus the opacity inside.
TEST(MainCover, CoversOutsideTheRevealAndFadesInside) {
  AnimState state;
  state.opacity = 0.25;
  ClipState iris;
  iris.shape = ClipShape::Iris;
  iris.iris = vx_animate::Shape::Box;
  iris.open = 0.5;
  state.clip = iris;
  const auto frame = an::MainCover(40, 20).frame(state);
  EXPECT_EQ(alpha_at(frame, 40, 20, 10), 191);
  EXPECT_EQ(alpha_at(frame, 40, 1, 1), 255);
  EXPECT_EQ(frame[(10 * 40 + 20) * 4], 0);
  // At rest the cover lets everything through.
  const auto open = an::MainCover(40, 20).frame(AnimState{});
  for (std::size_t i = 3; i < open.size(); i += 4) ASSERT_EQ(open[i], 0);
}

}  // namespace painters_test
