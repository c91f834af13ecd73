// The user's part order applied to a plan, and the user's edits folded into
// a fresh plan: switched-off cuts listed again, gaps rebuilt, cuts turned into
// planner requests.

#include <gtest/gtest.h>

#include <cmath>
#include <limits>

#include "vx_jobs/edits.hpp"
#include "vx_jobs/order.hpp"

namespace order_test {

using namespace vx_core::schema::plan;
using vx_core::time::SampleTime;
namespace edits = vx_jobs::edits;

// Keeps of 1000 samples each, 1000 apart, at 1000 samples per second and
// 10 frames per second; seams numbered by their tails and heads.
EditPlan abcd() {
  EditPlan p;
  p.source_rate = *vx_core::time::SampleRate::make(1000);
  p.fps = *vx_core::time::FrameRate::from_parts(10, 1);
  for (std::int64_t i = 0; i < 4; ++i)
    p.keeps.push_back(
        Keep{SampleTime{i * 2000}, SampleTime{i * 2000 + 1000}, i * 2000, i * 2000 + 1000});
  for (std::uint32_t i = 0; i < 3; ++i) {
    Seam s;
    s.left_tail_ms = 10 + i;
    s.right_head_ms = 20 + i;
    s.verifier_moves = 1;
    s.xfade_samples = 100 + i;
    s.status = i == 1 ? SeamStatus::Flagged : SeamStatus::Ok;
    s.approved = i == 1;
    p.seams.push_back(s);
  }
  p.gaps = {Gap{2, 5, 500}};
  return p;
}

std::vector<std::int64_t> starts(const EditPlan& p) {
  std::vector<std::int64_t> out;
  for (const auto& k : p.keeps) out.push_back(k.a_in.value);
  return out;
}

TEST(PartOrder, UnplacedPartsFollowTheirPredecessor) {
  auto p = abcd();
  const std::int64_t order[] = {4500, 500, 520};  // C, then A (twice)
  EXPECT_EQ(vx_jobs::order::permutation(p, order), (std::vector<std::size_t>{2, 3, 0, 1}));
  const std::int64_t nowhere[] = {1500, 3500};
  std::size_t calls = 0;
  const vx_jobs::order::Listener count = [&](const std::vector<std::size_t>&) { ++calls; };
  vx_jobs::order::apply(p, nowhere, {&count, 1});
  EXPECT_EQ(p, abcd());
  EXPECT_EQ(calls, 0u);
}

TEST(PartOrder, SwappingTwoPartsRebuildsTheirSeams) {
  auto p = abcd();
  const std::int64_t order[] = {500, 4500, 2500, 6500};  // A C B D
  std::vector<std::size_t> heard;
  const vx_jobs::order::Listener listen = [&](const std::vector<std::size_t>& perm) {
    heard = perm;
  };
  vx_jobs::order::apply(p, order, {&listen, 1});
  EXPECT_EQ(starts(p), (std::vector<std::int64_t>{0, 4000, 2000, 6000}));
  EXPECT_EQ(heard, (std::vector<std::size_t>{0, 2, 1, 3}));
  ASSERT_EQ(p.seams.size(), 3u);
  // A-C: A's tail from A-B, C's head from B-C; B-C was flagged and approved.
  EXPECT_EQ(std::tuple(p.seams[0].left_tail_ms, p.seams[0].right_head_ms), std::tuple(10u, 21u));
  EXPECT_EQ(p.seams[0].xfade_samples, 100u);
  EXPECT_EQ(p.seams[0].status, SeamStatus::Flagged);
  EXPECT_TRUE(p.seams[0].approved);
  EXPECT_EQ(p.seams[0].verifier_moves, 0u);
  // C-B: C's tail from C-D, B's head from A-B. B-D: B's tail from B-C, D's head from C-D.
  EXPECT_EQ(std::tuple(p.seams[1].left_tail_ms, p.seams[1].right_head_ms), std::tuple(12u, 20u));
  EXPECT_EQ(std::tuple(p.seams[2].left_tail_ms, p.seams[2].right_head_ms), std::tuple(11u, 22u));
  // The gap before old keep 2 (C) moves with it; output positions follow.
  EXPECT_EQ(p.gaps, (std::vector<Gap>{Gap{1, 5, 500}}));
  EXPECT_EQ(p.seams[0].at_output_sample, 1500);
  EXPECT_EQ(p.seams[1].at_output_sample, 2500);

  auto one = abcd();
  one.keeps.resize(1);
  one.seams.clear();
  const auto before = one;
  vx_jobs::order::apply(one, order, {});
  EXPECT_EQ(one, before);
}

TEST(EditsFold, SwitchedOffCutsAndRequests) {
  auto p = abcd();
  Cut planned;
  planned.a_in = SampleTime{1000};
  planned.a_out = SampleTime{2000};
  p.cuts = {planned};
  edits::PlanEdits e;
  edits::UserCut off{SampleTime{1000}, SampleTime{2000}, CutLabel::Retake, CutOrigin::Llm,
                     WordRange{3, 4}};
  e.disabled = {off};
  edits::list_disabled(p, e);
  ASSERT_EQ(p.cuts.size(), 2u);
  EXPECT_TRUE(p.cuts[0].enabled);
  EXPECT_FALSE(p.cuts[1].enabled);
  EXPECT_EQ(p.cuts[1].signals, std::vector<std::string>{"user: switched off in review"});
  EXPECT_EQ(p.cuts[1].category, Category::R5);
  EXPECT_EQ(p.cuts[1].word_range, (WordRange{3, 4}));
  EXPECT_FALSE(p.cuts[1].tier);

  auto plain = off.request();
  EXPECT_EQ(plain.origin, CutOrigin::User);
  EXPECT_EQ(plain.signals, std::vector<std::string>{"user: edited in review"});
  EXPECT_FALSE(plain.note);
  off.pin = {false, true};
  off.forced = true;
  auto tight = off.request();
  EXPECT_EQ(tight.signals,
            (std::vector<std::string>{"user: edited in review", "user: tight cut through speech",
                                      "user: forced by hand"}));
  EXPECT_EQ(tight.note, "Tight cut — listen to check");
  EXPECT_EQ(tight.pin, (std::array<bool, 2>{false, true}));
}

TEST(EditsFold, GapsFromGapCutsAndSettings) {
  auto p = abcd();
  edits::PlanEdits e;
  auto gap_cut = [](std::int64_t a, std::int64_t b) {
    edits::UserCut u;
    u.a_in = SampleTime{a};
    u.a_out = SampleTime{b};
    u.gap = true;
    return u;
  };
  // 1000 removed samples before keep 1 (10 frames); a cut whose middle is
  // kept; 40 samples, under half a frame.
  e.added = {gap_cut(1000, 2000), gap_cut(2100, 2200), gap_cut(3000, 3040), gap_cut(5000, 5060)};
  edits::add_gaps(p, e);
  EXPECT_EQ(p.gaps, (std::vector<Gap>{Gap{1, 10, 1000}, Gap{3, 1, 60}}));
  // A setting replaces the gap cut's gap; 0 frames removes it; the largest
  // position means after the last keep.
  e.gaps = {edits::GapSet{SampleTime{1500}, 0}, edits::GapSet{SampleTime{6500}, 3},
            edits::GapSet{SampleTime{std::numeric_limits<std::int64_t>::max()}, 2}};
  edits::add_gaps(p, e);
  EXPECT_EQ(p.gaps, (std::vector<Gap>{Gap{3, 3, 300}, Gap{4, 2, 200}}));
}

TEST(LayerTransform, CheckedAndFullFrame) {
  using vx_jobs::layers::Transform;
  Transform t{5000, -3000, 100, 50, 30, 1.5, std::nullopt};
  auto c = vx_jobs::layers::checked(t);
  ASSERT_TRUE(c);
  EXPECT_EQ(std::tuple(c->x, c->y, c->opacity, c->rotation_deg),
            std::tuple(3840.0, -1920.0, 1.0, 30.0));
  for (auto bad :
       {Transform{NAN, 0, 1, 1, 0, 1, std::nullopt}, Transform{0, 0, 0, 1, 0, 1, std::nullopt},
        Transform{0, 0, 1, 1, 0, 1, std::array<double, 2>{INFINITY, 0}}})
    EXPECT_EQ(vx_jobs::layers::checked(bad).error(), "not a place on the canvas");
  // A landscape 1920 x 1080 picture covers the portrait canvas at scale 16/9.
  auto f = vx_jobs::layers::full_frame(1920, 1080, 2.0, 0.5);
  EXPECT_DOUBLE_EQ(f.h, 1920.0);
  EXPECT_DOUBLE_EQ(f.w, 1920.0 * 16 / 9);
  EXPECT_DOUBLE_EQ(f.x, f.w / 2 - (f.w - 1080));  // focus held to its right edge
  EXPECT_DOUBLE_EQ(f.y, 960.0);
  EXPECT_EQ(f.cover, (std::array<double, 2>{1.0, 0.5}));
  EXPECT_DOUBLE_EQ(vx_jobs::layers::full_frame(0, 0, 0.5, 0.5).w, 1920.0);
}

}  // namespace order_test
