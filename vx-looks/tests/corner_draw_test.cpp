// The drawn speaker's numbers and pixels: where the layer stands, how the
// shot lock and the shoulder line follow the faces, and each drawing step
// on small synthetic frames.

#include <gtest/gtest.h>

#include <cmath>

#include "vx_looks/corner/compose.hpp"
#include "vx_looks/corner/layer_pixels.hpp"

namespace corner_draw_test {

namespace ly = vx_jobs::corner::layer;
using ly::Mask;
using ly::Side;

TEST(CornerPlacement, TheLayerStandsOnTheBottomEdge) {
  struct Case {
    Side side;
    std::uint64_t w, h;
    ly::Placement want;
  } cases[] = {
      {Side::left, 1080, 1920, {0, 768, 648, 1152}},
      {Side::right, 1080, 1920, {432, 768, 648, 1152}},
      {Side::left, 1920, 1080, {0, 238, 474, 842}},
      {Side::right, 1920, 1080, {1446, 238, 474, 842}},
      {Side::left, 1080, 1080, {0, 540, 304, 540}},
  };
  for (const auto& c : cases)
    EXPECT_EQ(ly::placement_in(ly::Xf{}, c.side, c.w, c.h), c.want) << c.w << "x" << c.h;
  EXPECT_EQ(ly::speaker_box(Side::right, 1080, 1920)[4], 0.0);
}

TEST(CornerPlacement, ASavedPlaceCentresAndSizesTheLayer) {
  vx_jobs::transform::Place place;
  place.x = 0.5;
  place.y = 0.4;
  place.w = 0.5;
  place.rotation_deg = 12;
  const auto p = ly::placement_owned(ly::Xf{}, Side::left, 1080, 1920, place);
  EXPECT_EQ(p.w, 540u);
  EXPECT_NEAR(static_cast<double>(p.x) + p.w / 2.0, 540, 1);
  EXPECT_NEAR(static_cast<double>(p.y) + p.h / 2.0, 768, 1);
  EXPECT_EQ(p.angle, 12);
  EXPECT_EQ(p.anchor_x, 540);
  const auto plain = ly::placement_owned(ly::Xf{}, Side::left, 1080, 1920, std::nullopt);
  EXPECT_EQ(static_cast<ly::Placement>(plain), ly::placement_in(ly::Xf{}, Side::left, 1080, 1920));
}

TEST(CornerLock, CutsFollowTheFacesAndShotsHoldTheirSize) {
  const ly::Face near{0.4f, 0.2f, 0.2f, 0.1f};
  const ly::Face far{0.1f, 0.2f, 0.2f, 0.1f};
  const ly::Face taller{0.4f, 0.2f, 0.2f, 0.103f};
  // A missing face between two far-apart faces cuts nowhere.
  EXPECT_EQ(ly::visual_cuts(std::vector<std::optional<ly::Face>>{near, std::nullopt, far}, {}),
            (std::vector<std::uint64_t>{0, 3}));
  EXPECT_EQ(ly::visual_cuts(std::vector<std::optional<ly::Face>>{near, far}, {}),
            (std::vector<std::uint64_t>{0, 1, 2}));
  // At a seam a 3 % taller face cuts without moving.
  const std::vector<std::optional<ly::Face>> grow{near, taller};
  EXPECT_EQ(ly::visual_cuts(grow, std::vector<std::uint64_t>{1}),
            (std::vector<std::uint64_t>{0, 1, 2}));
  EXPECT_EQ(ly::visual_cuts(grow, {}), (std::vector<std::uint64_t>{0, 2}));
  // No face at all: the default box everywhere and the layer unmoved.
  const std::vector<std::optional<ly::Face>> none(5);
  for (const auto& xf : ly::lock(none, std::vector<std::uint64_t>{0, 5}, Side::left))
    EXPECT_EQ(xf, ly::Xf{});
  EXPECT_TRUE(ly::lock({}, std::vector<std::uint64_t>{0}, Side::left).empty());
  // A shot of four frames moves in a straight line between its ends.
  std::vector<std::optional<ly::Face>> moving;
  for (int i = 0; i < 4; ++i) moving.push_back(ly::Face{0.4f, 0.2f, 0.2f, 0.08f + 0.01f * i});
  const auto xf = ly::lock(moving, std::vector<std::uint64_t>{0, 4}, Side::centre);
  EXPECT_NEAR(xf[1].s - xf[0].s, xf[3].s - xf[2].s, 1e-9);
  EXPECT_GT(xf[0].s, xf[3].s);
}

TEST(CornerShoulders, TheLineSitsBelowTheChinAndNeverCrossesAShot) {
  const ly::Face f{0.4f, 0.2f, 0.2f, 0.1f};
  const std::vector<std::optional<ly::Face>> faces{f, std::nullopt, std::nullopt, std::nullopt};
  const auto lines = ly::shoulder_lines(faces, std::vector<std::uint64_t>{0, 2, 4});
  ASSERT_TRUE(lines[0] && lines[1]);
  EXPECT_NEAR(lines[0]->y, 0.2 + 0.1 + 0.11, 1e-6);
  EXPECT_NEAR(lines[0]->fade, 0.06, 1e-6);
  EXPECT_FALSE(lines[2]);
  EXPECT_FALSE(lines[3]);
}

TEST(CornerPixels, TheMaskFadesOutBelowTheShoulders) {
  Mask mask(4 * 20, 255);
  ly::fade_below_shoulders(mask, 4, 20, {0.5, 0.25});  // from row 10 over 5 rows
  EXPECT_EQ(mask[9 * 4], 255);
  EXPECT_EQ(mask[12 * 4 + 3], 128);  // half way: smoothstep 0.5
  EXPECT_GT(mask[11 * 4], mask[12 * 4]);
  EXPECT_GT(mask[12 * 4], mask[13 * 4]);
  EXPECT_EQ(mask[15 * 4], 0);
  EXPECT_EQ(mask[19 * 4], 0);
}

TEST(CornerPixels, SmoothingKeepsToTheFramesOwnMask) {
  constexpr std::size_t W = 360, H = 40;
  auto block = [&](std::size_t x0, std::size_t x1, std::uint8_t v) {
    auto m = std::make_shared<Mask>(W * H, 0);
    for (std::size_t y = 0; y < H; ++y)
      for (std::size_t x = x0; x < x1; ++x) (*m)[y * W + x] = v;
    return m;
  };
  ly::MaskWindow alone{};
  alone[2] = block(100, 200, 255);
  const auto same = ly::smooth(alone, W, H);
  EXPECT_EQ(same.mask, *alone[2]);
  EXPECT_EQ(same.rejected, 0u);
  ly::MaskWindow window = alone;
  window[0] = block(250, 350, 255);  // the person moved away
  window[1] = block(100, 210, 255);  // 10 % more mass
  window[3] = block(100, 200, 240);  // alike, a little fainter: blended in
  window[4] = block(100, 202, 255);
  const auto s = ly::smooth(window, W, H);
  EXPECT_EQ(s.rejected, 2u);
  for (std::size_t i = 0; i < s.mask.size(); ++i) ASSERT_LE(s.mask[i], (*alone[2])[i]);
  EXPECT_LT(s.mask[150], 255);
  EXPECT_GT(s.mask[150], 240);
}

TEST(CornerPixels, TheEdgeIsSoftenedAndTakesTheInsideColour) {
  constexpr std::size_t W = 40, H = 20;
  Mask mask(W * H, 0);
  std::vector<std::uint8_t> plate(W * H * 3, 0);
  for (std::size_t y = 0; y < H; ++y)
    for (std::size_t x = 0; x < W; ++x) {
      const std::size_t p = y * W + x;
      if (x < 20 || (x >= 35 && x < 38)) mask[p] = 255;
      // The inside is red, its rim and the far stripe green.
      plate[p * 3 + (x < 18 ? 0 : 1)] = 200;
    }
  const auto soft = ly::edge(plate, mask, W, H);
  const std::size_t row = 10 * W;
  EXPECT_EQ(soft[row + 10], 255);
  EXPECT_LT(soft[row + 19], 255);
  EXPECT_GT(soft[row + 19], 128);
  EXPECT_EQ(soft[row + 20], 0);  // never beyond the mask
  // The rim takes the inside's red; the stripe, far from any inside, keeps
  // its green.
  EXPECT_EQ(plate[(row + 19) * 3], 200);
  EXPECT_EQ(plate[(row + 19) * 3 + 1], 0);
  EXPECT_EQ(plate[(row + 36) * 3 + 1], 200);
  EXPECT_EQ(plate[(row + 36) * 3], 0);

  Mask solid(W * H, 255);
  const auto before = plate;
  EXPECT_EQ(ly::edge(plate, solid, W, H), solid);
  EXPECT_EQ(plate, before);
}

TEST(CornerPixels, TheCutoutIsScaledIntoItsPlaceAndClipped) {
  constexpr std::size_t W = 12, H = 12;
  std::vector<std::uint8_t> plate(4 * 4 * 3);
  for (std::size_t p = 0; p < 16; ++p) plate[p * 3] = 250;
  const Mask opaque(16, 255);
  std::vector<std::uint8_t> out(W * H * 4, 7);
  ly::draw_cutout(plate, 4, 4, opaque, {2, 2, 8, 8}, out, W, H);
  auto px = [&](std::size_t x, std::size_t y) { return out.data() + (y * W + x) * 4; };
  EXPECT_EQ(px(5, 5)[0], 250);
  EXPECT_EQ(px(5, 5)[3], 255);
  EXPECT_EQ(px(9, 9)[3], 255);
  EXPECT_EQ(px(1, 5)[3], 0);
  EXPECT_EQ(px(10, 5)[3], 0);
  // Half outside on the left: only the visible half is drawn.
  ly::draw_cutout(plate, 4, 4, opaque, {-4, 0, 8, 8}, out, W, H);
  EXPECT_EQ(px(3, 3)[3], 255);
  EXPECT_EQ(px(4, 3)[3], 0);
  ly::draw_cutout(plate, 4, 4, opaque, {0, 0, 0, 8}, out, W, H);
  EXPECT_TRUE(std::all_of(out.begin(), out.end(), [](std::uint8_t b) { return b == 0; }));
}

TEST(CornerPixels, TurningMovesPixelsAboutTheAnchor) {
  constexpr std::size_t W = 10, H = 10;
  std::vector<std::uint8_t> frame(W * H * 4, 0);
  for (std::size_t p = 0; p < W * H; ++p) {
    frame[p * 4] = static_cast<std::uint8_t>(p);
    frame[p * 4 + 3] = 255;
  }
  for (double whole : {360.0, -720.0}) {
    auto same = frame;
    ly::turn(same, W, H, whole, 5.5, 5.5);
    EXPECT_EQ(same, frame);
  }
  auto turned = frame;
  ly::turn(turned, W, H, 90, 5.5, 5.5);
  // The pixel one right of the anchor shows the one that was above it.
  EXPECT_EQ(turned[(5 * W + 6) * 4], frame[(4 * W + 5) * 4]);
  EXPECT_EQ(turned[(5 * W + 6) * 4 + 3], 255);
}

TEST(CornerPixels, TheShadowFallsBelowAndRightOfTheSpeaker) {
  constexpr std::size_t W = 1080, H = 1920;
  std::vector<std::uint8_t> frame(W * H * 4, 0);
  for (std::size_t y = 400; y < 600; ++y)
    for (std::size_t x = 400; x < 600; ++x) {
      std::uint8_t* px = frame.data() + (y * W + x) * 4;
      px[0] = px[1] = px[2] = 220;
      px[3] = 255;
    }
  const auto before = frame;
  ly::add_shadow(frame, W, H);
  auto alpha = [&](std::size_t x, std::size_t y) { return frame[(y * W + x) * 4 + 3]; };
  EXPECT_EQ(frame[(500 * W + 500) * 4], 220);  // opaque pixels stay
  // Offset 10 right and 14 down, at most a quarter opaque, black.
  EXPECT_GT(alpha(604, 500), 20);
  EXPECT_LE(alpha(604, 500), 64);
  EXPECT_EQ(frame[(500 * W + 604) * 4], 0);
  EXPECT_GT(alpha(500, 606), alpha(500, 394) + 20);
  EXPECT_GT(alpha(604, 500), alpha(396, 500) + 20);
  EXPECT_EQ(alpha(380, 500), 0);
  EXPECT_EQ(alpha(500, 370), 0);
  EXPECT_EQ(alpha(900, 900), 0);
  EXPECT_EQ(before[(900 * W + 900) * 4 + 3], 0);
}

TEST(CornerPixels, BoxBlurDarkensTowardsTheEdges) {
  const std::vector<float> ones(5, 1.0f);
  std::vector<float> out(5);
  ly::box_blur(ones, out, 5, 1, 1, true);
  EXPECT_EQ(out, (std::vector<float>{2.0f / 3, 1, 1, 1, 2.0f / 3}));
}

TEST(CornerPixels, OnlyThePersonJoinedToTheSpeakerIsKept) {
  constexpr std::size_t W = 40, H = 40;
  auto fill = [&](Mask& m, std::size_t x0, std::size_t x1, std::size_t y0, std::size_t y1) {
    for (std::size_t y = y0; y < y1; ++y)
      for (std::size_t x = x0; x < x1; ++x) m[y * W + x] = 255;
  };
  Mask mask(W * H, 0);
  fill(mask, 4, 12, 8, 40);    // the speaker, standing on the bottom edge
  fill(mask, 28, 36, 4, 20);   // someone apart, in the air
  fill(mask, 20, 24, 36, 40);  // something on the bottom edge
  ly::keep_her(mask, W, H, ly::Face{0.1f, 0.2f, 0.2f, 0.1f});
  EXPECT_EQ(mask[20 * W + 8], 255);
  EXPECT_EQ(mask[10 * W + 30], 0);
  EXPECT_EQ(mask[38 * W + 21], 255);
  Mask floating(W * H, 0);
  fill(floating, 10, 20, 4, 20);
  ly::keep_her(floating, W, H, std::nullopt);
  EXPECT_TRUE(std::all_of(floating.begin(), floating.end(), [](std::uint8_t b) { return b == 0; }));
}

TEST(CornerGeometry, SeamsLandOnTheNearestFrame) {
  vx_core::schema::plan::EditPlan plan;
  plan.source_rate = *vx_core::time::SampleRate::make(48000);
  plan.keeps = {{{0}, {48000}, 0, 0}, {{96000}, {144000}, 0, 0}};
  EXPECT_EQ(vx_jobs::corner::compose::seam_frames(plan, 30, 1), (std::vector<std::uint64_t>{30}));
  plan.keeps = {{{0}, {48000}, 0, 0}};
  EXPECT_TRUE(vx_jobs::corner::compose::seam_frames(plan, 30, 1).empty());
  EXPECT_EQ(vx_jobs::corner::compose::layer_width(1920, 1080), 608u);
  EXPECT_EQ(vx_jobs::corner::compose::layer_width(1080, 1920), 1080u);
}

}  // namespace corner_draw_test
