// The throttled progress callbacks of the feature threads, driven by a
// clock the test moves.

#include <gtest/gtest.h>

#include "core_support.hpp"
#include "vx_core/json.hpp"
#include "vx_app/progress_hooks.hpp"
#include "vx_app/media/proxies.hpp"

namespace progress_hooks_test {

namespace ph = vx_app::progress_hooks;
using namespace std::chrono_literals;
using vx_app::testing::RecordingEmitter;

struct FakeClock {
  ph::Clock::time_point t{};
  ph::Now now() {
    return [this] { return t; };
  }
};

TEST(ProgressHooks, PortraitStoresEveryFractionAndSendsTwicePerSecond) {
  FakeClock clock;
  RecordingEmitter emitter;
  std::vector<double> stored;
  int asked = 0;
  bool state_fails = false;
  ph::PortraitProgress hook(
      5,
      [&](std::int64_t job, double f) {
        EXPECT_EQ(job, 5);
        stored.push_back(f);
      },
      [&](std::int64_t job) -> std::optional<vx_core::json::Value> {
        ++asked;
        if (state_fails) return std::nullopt;
        return vx_core::json::Object{{"job_id", vx_core::json::Value(job)}};
      },
      emitter, clock.now());
  // Every 50 ms for 2 s.
  for (int k = 1; k <= 40; ++k) {
    clock.t += 50ms;
    hook(k / 40.0);
  }
  EXPECT_EQ(stored.size(), 40u);
  EXPECT_EQ(stored.back(), 1.0);
  EXPECT_EQ(emitter.named("portrait://state").size(), 4u);
  EXPECT_EQ(asked, 4);

  state_fails = true;
  clock.t += 600ms;
  hook(0.5);
  EXPECT_EQ(asked, 5);
  EXPECT_EQ(emitter.named("portrait://state").size(), 4u);  // the failure is swallowed
}

TEST(ProgressHooks, StepsInsideTheWindowAreDropped) {
  FakeClock clock;
  std::vector<std::string> stored;
  std::vector<std::int64_t> sent;
  ph::StepHook hook(
      3, "style-a",
      [&](std::int64_t job, std::string_view key, std::string_view text) {
        EXPECT_EQ(job, 3);
        EXPECT_EQ(key, "style-a");
        stored.emplace_back(text);
      },
      [&](std::int64_t job) { sent.push_back(job); }, clock.now());
  clock.t += 250ms;
  hook("cutting 10%");
  clock.t += 100ms;
  hook("cutting 20%");  // lost
  clock.t += 150ms;
  hook("cutting 30%");
  EXPECT_EQ(stored, (std::vector<std::string>{"cutting 10%", "cutting 30%"}));
  EXPECT_EQ(sent, (std::vector<std::int64_t>{3, 3}));
  EXPECT_EQ(vx_core::json::write(ph::job_state_payload(3), vx_core::json::Layout::Compact),
            R"({"job_id":3})");
}

TEST(ProgressHooks, ATakeThatCannotBeKeptIsLoggedAndDropped) {
  vx_core::log::Capture log;
  bool fail = true;
  ph::TakeHook<std::string, int, std::string> hook{
      [](const std::string& take) { return static_cast<int>(take.size()); },
      [&](const int&, const std::string&) -> std::expected<void, std::string> {
        if (fail) return std::unexpected(std::string("the disk is full"));
        return {};
      },
      [](const std::string& take, const int& at) { return take + "@" + std::to_string(at); }};
  EXPECT_FALSE(hook("take1"));
  fail = false;
  EXPECT_EQ(hook("take22"), "take22@6");
  int warned = 0;
  for (const auto& r : log.records())
    warned += r.message == "keeping a voiceover take: the disk is full";
  EXPECT_EQ(warned, 1);
}

TEST(ProgressHooks, ProxyMakingStoresEveryFractionAndSendsFourTimesASecond) {
  FakeClock clock;
  RecordingEmitter emitter;
  vx_app::proxies::ProxyQueue queue;
  queue.queue_proxy(1);
  ASSERT_TRUE(queue.take());
  vx_app::proxies::MakingProgress hook(queue, emitter, 1, 250ms, clock.now());
  for (int k = 1; k <= 100; ++k) {  // every 10 ms for 1 s
    clock.t += 10ms;
    hook(static_cast<float>(k) / 100.0f);
    EXPECT_EQ(queue.status(1), vx_app::proxies::ProxyStatus(vx_app::proxies::Making{
                                   static_cast<double>(static_cast<float>(k) / 100.0f)}));
  }
  const auto events = emitter.named("preview://proxy");
  ASSERT_EQ(events.size(), 4u);
  EXPECT_EQ(vx_core::json::write(events[0].payload, vx_core::json::Layout::Compact),
            R"({"fraction":0.25,"job_id":1,"status":"making"})");
}

}  // namespace progress_hooks_test
