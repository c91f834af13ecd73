#include "vx_core/timing.hpp"

#include <gtest/gtest.h>

#include <cmath>
#include <optional>
#include <stdexcept>
#include <string>
#include <thread>
#include <vector>

#include "timing_origin.hpp"
#include "vx_core/log.hpp"

namespace timing_test {

namespace timing = vx_core::timing;
using namespace std::chrono_literals;
using vx_core::log::Capture;

struct Step {
  std::string job, step;
  double ms;
};

std::vector<Step> steps(const Capture& cap) {
  std::vector<Step> out;
  for (auto& r : cap.records()) {
    if (r.target != "timing") continue;
    EXPECT_EQ(r.level, vx_core::log::Level::Info);
    EXPECT_EQ(r.message, "step");
    EXPECT_EQ(r.fields.size(), 3u);
    auto* job = r.field("job");
    auto* step = r.field("step");
    auto* ms = r.field("ms");
    if (!job || !step || !ms) {
      ADD_FAILURE() << "missing field";
      continue;
    }
    double v = std::stod(*ms);
    EXPECT_EQ(v, std::round(v)) << *ms;
    EXPECT_EQ(ms->find_first_of(".e"), std::string::npos) << *ms;
    out.push_back({*job, *step, v});
  }
  return out;
}

TEST(Timing, SpanReportsStepJobAndWholeMilliseconds) {
  Capture cap("info");
  timing::set_job("job17");
  {
    auto g = timing::span("probe: ffprobe");
    std::this_thread::sleep_for(30ms);
  }
  auto s = steps(cap);
  ASSERT_EQ(s.size(), 1u);
  EXPECT_EQ(s[0].job, "job17");
  EXPECT_EQ(s[0].step, "probe: ffprobe");
  EXPECT_GE(s[0].ms, 30);
  EXPECT_LT(s[0].ms, 30'000);
  auto recs = cap.records();
  auto& r = recs[0];
  EXPECT_EQ(r.fields[0].first, "job");
  EXPECT_EQ(r.fields[1].first, "step");
  EXPECT_EQ(r.fields[2].first, "ms");
}

TEST(Timing, DurationsRoundHalvesAwayFromZero) {
  const auto o = timing::origin();
  struct Case {
    timing::Clock::duration start, end;
    double ms;
  } cases[] = {
      {0ns, 400us, 0},     {0ns, 600us, 1},     {0ns, 1234700us, 1235},
      {0ns, 2500us, 3},    {2500us, 0ns, -3},    // an end before the start is reported, not clamped
      {-10s, 100ms, 100},                        // a start before the origin counts from the origin
      {3s, 3s + 200us, 0}, {3s + 200us, 3s, 0},  // shown as 0, not -0
  };
  Capture cap("info");
  for (auto& c : cases) timing::record("step", o + c.start, o + c.end);
  auto s = steps(cap);
  ASSERT_EQ(s.size(), std::size(cases));
  for (std::size_t i = 0; i < s.size(); ++i) EXPECT_EQ(s[i].ms, cases[i].ms) << i;
  EXPECT_EQ(cap.records()[7].field("ms")->front(), '0');
}

TEST(Timing, JobLabelIsPerThreadAndReplaced) {
  Capture cap("info");
  std::string inherited;
  std::thread([&] {
    { auto g = timing::span("a"); }
    timing::set_job("job17");
    timing::set_job("job18");
    { auto g = timing::span("b"); }
    inherited = timing::job();
    std::thread([] { auto g = timing::span("c"); }).join();
    std::thread([label = timing::job()] {
      timing::set_job(label);
      auto g = timing::span("d");
    }).join();
  }).join();
  auto s = steps(cap);
  ASSERT_EQ(s.size(), 4u);
  EXPECT_EQ(s[0].job, "");
  EXPECT_EQ(s[1].job, "job18");
  EXPECT_EQ(s[2].job, "");  // threads never inherit a label
  EXPECT_EQ(s[3].job, "job18");
  EXPECT_EQ(inherited, "job18");
}

TEST(Timing, SpansEndOnEveryExitNestedInnerFirst) {
  Capture cap("info");
  auto fails = []() -> std::optional<int> {
    auto g = timing::span("early");
    return std::nullopt;
  };
  EXPECT_FALSE(fails());
  EXPECT_THROW(([] {
                 auto g = timing::span("unwound");
                 throw std::runtime_error("x");
               }()),
               std::runtime_error);
  {
    auto outer = timing::span("outer");
    {
      auto inner = timing::span("inner");
      std::this_thread::sleep_for(20ms);
    }
    std::this_thread::sleep_for(20ms);
  }
  auto s = steps(cap);
  ASSERT_EQ(s.size(), 4u);
  EXPECT_EQ(s[0].step, "early");
  EXPECT_EQ(s[1].step, "unwound");
  EXPECT_EQ(s[2].step, "inner");
  EXPECT_EQ(s[3].step, "outer");
  EXPECT_GE(s[3].ms, s[2].ms + 20);
}

TEST(Timing, MovedGuardReportsOnce) {
  Capture cap("info");
  {
    auto a = timing::span("first");
    auto b = std::move(a);
    auto c = timing::span("second");
    c = std::move(b);  // ends "second" now; "first" ends with c
    EXPECT_EQ(steps(cap).size(), 1u);
  }
  auto s = steps(cap);
  ASSERT_EQ(s.size(), 2u);
  EXPECT_EQ(s[0].step, "second");
  EXPECT_EQ(s[1].step, "first");
}

TEST(Timing, FilterCanSilenceTheTarget) {
  Capture cap("info,timing=off");
  { auto g = timing::span("silent"); }
  timing::record("silent", timing::Clock::now(), timing::Clock::now());
  EXPECT_TRUE(cap.records().empty());
}

TEST(Timing, SerialImportIsOffOnEveryThread) {
  EXPECT_FALSE(timing::serial_import());
  bool other = true;
  std::thread([&] { other = timing::serial_import(); }).join();
  EXPECT_FALSE(other);
}

}  // namespace timing_test
