// The zooms of an export: framing, the renderer's expression and per-frame
// values, the social frame, and the pieces and keys editors get.

#include <gtest/gtest.h>

#include "vx_export/motion_export.hpp"

namespace motion_export_test {

namespace m = vx_jobs::motion;
using vx_core::schema::plan::EditPlan;
using vx_core::schema::plan::Keep;

constexpr std::uint32_t kRate = 48000;
constexpr std::int64_t kFrame = 1600;  // samples per frame at 30 fps

// One keep of `seconds` from the source's start, 30 fps in a 1/30 time base.
EditPlan plan_of(std::int64_t seconds) {
  EditPlan plan;
  plan.source_rate = *vx_core::time::SampleRate::make(kRate);
  plan.fps = *vx_core::time::FrameRate::from_parts(30, 1);
  Keep k;
  k.a_in.value = 0;
  k.a_out.value = seconds * kRate;
  k.v_in_pts = 0;
  k.v_out_pts = seconds * 30;
  plan.keeps.push_back(k);
  return plan;
}

std::vector<m::OutFrame> frames_of(const EditPlan& plan) {
  std::vector<std::int64_t> pts;
  for (std::int64_t f = 0; f < plan.keeps.back().v_out_pts; ++f) pts.push_back(f);
  return m::out_frames(plan, pts, 1, 30);
}

m::Zoom zoom(std::int64_t start, std::int64_t end, std::uint32_t pct, std::vector<m::Key> keys) {
  m::Zoom z;
  z.key = "push";
  z.start = start;
  z.end = end;
  z.amount_pct = pct;
  z.keys = std::move(keys);
  return z;
}

TEST(ZoomExport, ARenderZoomGivesTheExpressionAndEachZoomedFrame) {
  const EditPlan plan = plan_of(4);
  m::Export ex;
  ex.frames = frames_of(plan);
  // A jump to 1.3 at 1 s, back at 3 s.
  ex.zooms = {
      zoom(kRate, 3 * kRate, 130, {{kRate, 1, false, false}, {3 * kRate, 0, false, false}})};
  const auto r = ex.render(plan, {}, false, 0);
  ASSERT_TRUE(r);
  EXPECT_EQ(r->zoom_expr,
            "if(between(t\\,0.999000\\,2.999000)*lt(t\\,2.999000)\\,1+0.300000*(if(lt(t\\,0.999000)"
            "\\,0\\,if(lt(t\\,2.999000)\\,1.000000\\,0.000000)))\\,1)");
  EXPECT_DOUBLE_EQ(r->max_zoom, 1.3);
  // The frames of [1 s, 3 s) less the millisecond lead: 60 of them.
  ASSERT_EQ(r->frames.size(), 60u);
  EXPECT_EQ(r->frames.front(), (m::FrameZoom{1.0, 1.3, 0.5, 0.5}));
  EXPECT_DOUBLE_EQ(r->frames.back().t, 89.0 / 30);

  // An eased push: half way between its keys the level is a half.
  ex.zooms = {zoom(0, 2 * kRate, 120, {{0, 0, false, false}, {2 * kRate, 1, true, false}})};
  const auto eased = ex.render(plan, {}, false, 0);
  ASSERT_TRUE(eased);
  ASSERT_EQ(eased->frames.size(), 60u);
  EXPECT_NEAR(eased->frames[30].z, 1.1, 1e-12);
  EXPECT_NEAR(eased->frames[15].z, 1 + 0.2 * 4 * 0.25 * 0.25 * 0.25, 1e-12);  // 4u³ a quarter in
  EXPECT_NE(eased->zoom_expr.find("4*pow("), std::string::npos);

  // A turned source moves the fixed point with the picture.
  ex.zooms = {zoom(kRate, 3 * kRate, 130, {{kRate, 1, false, false}})};
  const auto turned = ex.render(plan, {0.5, 0, 0.25, 1}, true, 90);
  ASSERT_TRUE(turned);
  EXPECT_DOUBLE_EQ(turned->frames.front().x, 0.5);
  EXPECT_DOUBLE_EQ(turned->frames.front().y, 0.625);

  // Nothing that enlarges the picture: no render zoom.
  ex.zooms = {zoom(kRate, 3 * kRate, 100, {{kRate, 1, false, false}})};
  EXPECT_FALSE(ex.render(plan, {}, false, 0));
  const auto none = m::exprs({}, kRate);
  EXPECT_EQ(std::tie(none.zoom, none.x, none.y), std::make_tuple("1", "0.5", "0.5"));
}

TEST(ZoomExport, LevelsJumpAMillisecondEarly) {
  const std::vector<m::Key> keys = {{1000, 0, false, false}, {2000, 1, false, false}};
  EXPECT_EQ(m::level_at(keys, 998, 1), 0);
  EXPECT_EQ(m::level_at(keys, 999, 1), 0);
  EXPECT_EQ(m::level_at(keys, 1999, 1), 1);
  EXPECT_EQ(m::level_at({}, 1999, 1), 0);
  const std::vector<m::Key> linear = {{0, 0, false, false}, {100, 1, true, true}};
  EXPECT_DOUBLE_EQ(m::level_at(linear, 25, 1), 0.25);
}

TEST(ZoomExport, FramingKeepsTheFaceInViewAndAboveTheCaptions) {
  // A face filling most of the frame leaves no room to zoom.
  const std::vector<m::FaceBox> big = {{0.1, 0.1, 0.8, 0.8}};
  const auto full = m::framing_in(big, {}, false, 1.3, 0.8);
  EXPECT_EQ(std::tie(full.x, full.y, full.zoom, full.limited),
            std::make_tuple(0.5, 0.5, 1.0, true));
  // A small centred face gets the zoom asked for.
  const std::vector<m::FaceBox> small = {{0.45, 0.3, 0.1, 0.1}};
  const auto in = m::framing_in(small, {}, false, 1.3, 0.8);
  EXPECT_DOUBLE_EQ(in.zoom, 1.3);
  EXPECT_FALSE(in.limited);
  EXPECT_DOUBLE_EQ(in.x, 0.5);
  // A tall head box from 0.05 to 0.85 that a zoom of 1.2 would push into
  // the band from 0.9: the zoom comes down in steps until its bottom stays
  // above the band.
  const double h = 0.8 / 1.85;
  const std::vector<m::FaceBox> tall = {{0.4, 0.05 + 0.6 * h, 0.2, h}};
  const auto capped = m::framing_in(tall, {}, true, 1.2, 0.9);
  EXPECT_TRUE(capped.limited);
  EXPECT_GT(capped.zoom, 1.1);
  EXPECT_LE(capped.zoom, 0.9 / 0.8 + 1e-9);
  EXPECT_LE(capped.y + (0.85 - capped.y) * capped.zoom, 0.9 + 1e-9);
  // One outlying face among forty keeps its core, not its margins.
  std::vector<m::FaceBox> many(39, m::FaceBox{0.45, 0.3, 0.1, 0.1});
  many.push_back({0.1, 0.3, 0.1, 0.1});
  const auto face = m::framing_face(many, {}, false, 3, 0.8);
  EXPECT_NEAR(face.zoom, 1 / (0.56 - 0.115), 1e-9);
  EXPECT_TRUE(face.limited);
  EXPECT_NEAR(face.y, 0.327, 1e-12);
}

TEST(ZoomExport, TheSocialFrameIsCutFromTheSource) {
  auto parts = [](const m::FrameRect& r) { return std::make_tuple(r.x, r.y, r.w, r.h); };
  EXPECT_EQ(parts(m::social_frame_in(1920, 1080, 500, {})),
            std::make_tuple(0.341796875, 0.0, 0.31640625, 1.0));
  EXPECT_EQ(parts(m::social_frame_in(1080, 1920, 500, {900, 9, 16})),
            std::make_tuple(0.0, 0.0, 1.0, 1.0));
}

TEST(ZoomExport, EditorsGetPiecesSplitAtJumpsWithTheirKeys) {
  const EditPlan plan = plan_of(4);
  m::Export ex;
  ex.frames = frames_of(plan);
  ex.zooms = {
      zoom(kRate, 3 * kRate, 120, {{kRate, 1, false, false}, {3 * kRate, 0, false, false}})};
  const auto nle = ex.nle(plan);
  ASSERT_EQ(nle.plan.keeps.size(), 3u);
  EXPECT_EQ(nle.plan.keeps[1].a_in.value, kRate);
  EXPECT_EQ(nle.plan.keeps[1].v_in_pts, 30);
  EXPECT_EQ(nle.plan.keeps[2].a_in.value, 3 * kRate);
  ASSERT_EQ(nle.keys.size(), 3u);
  EXPECT_FALSE(nle.keys[0]);
  EXPECT_FALSE(nle.keys[2]);
  ASSERT_TRUE(nle.keys[1]);
  EXPECT_EQ(*nle.keys[1], (std::vector<m::EditorKey>{{0, 1.2, -0.0, -0.0}}));

  // An eased push keeps its piece whole and is keyed about every quarter second.
  ex.zooms = {zoom(0, 2 * kRate, 120, {{0, 0, false, false}, {2 * kRate, 1, true, false}})};
  const auto eased = ex.nle(plan);
  ASSERT_EQ(eased.plan.keeps.size(), 1u);
  ASSERT_TRUE(eased.keys[0]);
  const auto& keys = *eased.keys[0];
  ASSERT_EQ(keys.size(), 10u);  // 0, 8 steps to 2 s, and the piece's end
  EXPECT_EQ(keys[4].frame, 30);
  EXPECT_NEAR(keys[4].z, 1.1, 1e-12);
  EXPECT_EQ(m::key_times({}, 5, 9, kRate), (std::vector<std::int64_t>{5, 9}));
}

TEST(ZoomExport, SplitPiecesKeepTheirGapsBeforeThem) {
  EditPlan plan = plan_of(2);
  Keep second = plan.keeps[0];
  second.a_in.value += 3 * kRate;
  second.a_out.value += 3 * kRate;
  second.v_in_pts += 90;
  second.v_out_pts += 90;
  plan.keeps.push_back(second);
  plan.gaps = {{1, 15, kRate / 2}};
  const std::vector<m::OutFrame> at = {{kRate, 0, 30}};
  const auto split = m::split_plan(plan, at);
  ASSERT_EQ(split.keeps.size(), 3u);
  EXPECT_EQ(split.gaps.front().before, 2u);
  EXPECT_EQ(split.output_len(), plan.output_len());
}

}  // namespace motion_export_test
