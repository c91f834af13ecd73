#include <gtest/gtest.h>

#include "vx_core/aspect.hpp"
#include "vx_core/schema/plan.hpp"
#include "vx_core/schema/visual.hpp"

namespace records_test {

using namespace vx_core::schema::plan;

EditPlan plan_with(std::initializer_list<std::pair<std::int64_t, std::int64_t>> ks,
                   std::initializer_list<Gap> gaps) {
  EditPlan p;
  for (auto [a, b] : ks) p.keeps.push_back(Keep{SampleTime{a}, SampleTime{b}, 0, 0});
  p.gaps = gaps;
  return p;
}

TEST(EditPlan, OutputPositions) {
  struct Case {
    EditPlan plan;
    std::int64_t len;
    std::vector<std::int64_t> starts;
  } cases[] = {
      {plan_with({{0, 100}, {200, 250}}, {}), 150, {0, 100}},
      {plan_with({{0, 100}, {200, 250}}, {{1, 3, 4800}, {0, 1, 1600}}), 6550, {1600, 6500}},
      {plan_with({{0, 100}, {200, 250}}, {{1, 3, 10}, {1, 2, 20}}), 180, {0, 130}},
      {plan_with({{0, 100}}, {{1, 1, 7}}), 107, {0}},  // a gap after the last keep
      {plan_with({}, {{0, 1, 5}, {3, 1, 6}}), 11, {}},
  };
  for (auto& c : cases) {
    EXPECT_EQ(c.plan.output_len(), c.len);
    EXPECT_EQ(c.plan.output_starts(), c.starts);
  }
  auto p = plan_with({{0, 100}, {200, 250}}, {{1, 3, 4800}, {1, 2, 100}, {0, 1, 1600}});
  EXPECT_EQ(p.gap_before(1), 4900);
  EXPECT_EQ(p.gap_frames_before(1), 5u);
  EXPECT_EQ(p.gap_before(7), 0);
}

TEST(EditPlan, GapFramesWrap) {
  auto p = plan_with({{0, 1}}, {{0, 0xFFFFFFFFu, 0}, {0, 2, 0}});
  EXPECT_EQ(p.gap_frames_before(0), 1u);
}

TEST(Aspect, OnlyTheFourTexts) {
  using namespace vx_core::aspect;
  for (auto t : {"9:16", "4:5", "1:1", "4:3"}) {
    auto a = from_text(t);
    ASSERT_TRUE(a) << t;
    EXPECT_EQ(to_text(*a), t);
  }
  EXPECT_FALSE(from_text("16:9"));
  EXPECT_FALSE(from_text(" 9:16"));
}

TEST(VisualEvent, SamplesRoundOutwardAndEmptyDrops) {
  using vx_core::rational::Rational;
  auto rate = *vx_core::time::SampleRate::make(48000);
  auto r = [](std::int64_t n, std::int64_t d) { return *Rational::make(n, d); };
  auto same = vx_core::schema::visual::event_samples(r(1, 1), r(1, 1), Rational(), rate);
  EXPECT_FALSE(same.value());
  auto tiny = vx_core::schema::visual::event_samples(r(100001, 100000), r(100002, 100000),
                                                     Rational(), rate);
  ASSERT_TRUE(tiny.value());
  EXPECT_EQ(tiny.value()->first.value, 48000);
  EXPECT_EQ(tiny.value()->second.value, 48001);
}

}  // namespace records_test
