// The preview-proxy queue and its one worker thread, with a stand-in maker
// that the test holds and releases: merging, order, cancelling queued and
// running requests, failures, the worker that cannot start, and the
// throttled progress.

#include <gtest/gtest.h>

#include <future>

#include "core_support.hpp"
#include "vx_core/json.hpp"
#include "vx_app/media/proxies.hpp"

namespace preview_proxies_test {

namespace fs = std::filesystem;
namespace px = vx_app::proxies;
using vx_app::AppError;
using vx_app::testing::Event;
using vx_app::testing::RecordingEmitter;
using vx_jobs::analyze::Analysis;
using vx_jobs::analyze::JobError;

// A maker that makes "proxy-<job>" once the test lets the job go.
struct Stand {
  std::mutex mutex;
  std::condition_variable cv;
  std::set<std::int64_t> released;
  std::vector<std::int64_t> started;
  std::set<std::int64_t> fail_load, throws, until_cancelled;
  int spawns = 0;
  bool refuse_spawn = false;

  // Wakes a maker that waits for its token.
  void poke() {
    std::lock_guard lock(mutex);
    cv.notify_all();
  }
  void release(std::int64_t job) {
    std::lock_guard lock(mutex);
    released.insert(job);
    cv.notify_all();
  }
  bool wait_started(std::size_t n) {
    std::unique_lock lock(mutex);
    return cv.wait_for(lock, std::chrono::seconds(20), [&] { return started.size() >= n; });
  }
  px::Maker maker() {
    px::Maker m;
    m.load = [this](std::int64_t job) -> std::expected<Analysis, AppError> {
      if (fail_load.contains(job)) return std::unexpected(AppError::message("not analysed yet"));
      Analysis a{{}, {}, vx_jobs::cache::JobDir::at("/videos"), {}, {}};
      a.media.path = "/videos/" + std::to_string(job) + ".mov";
      return a;
    };
    m.make = [this](const Analysis& a, const px::CancelToken& token,
                    const std::function<void(float)>& hook) -> std::expected<fs::path, JobError> {
      const std::int64_t job = std::stoll(a.media.path.stem().string());
      {
        std::unique_lock lock(mutex);
        started.push_back(job);
        cv.notify_all();
        cv.wait(lock, [&] {
          return released.contains(job) || (until_cancelled.contains(job) && token.is_cancelled());
        });
      }
      hook(0.5f);
      if (throws.contains(job)) throw std::runtime_error("boom");
      if (job < 0)
        return std::unexpected(JobError(JobError::Failed{a.media.path, "no picture", "preview"}));
      return fs::path("/proxies/proxy-" + std::to_string(job) + ".mp4");
    };
    return m;
  }
  px::Spawn spawn() {
    return [this](std::function<void()> body) -> std::expected<void, std::string> {
      ++spawns;
      if (refuse_spawn) return std::unexpected(std::string("Resource temporarily unavailable"));
      return px::detached_thread("preview-proxy")(std::move(body));
    };
  }
};

// The job's events as "status@fraction", leaving out the throttled progress
// between the first and the last.
std::vector<std::string> statuses(const RecordingEmitter& e, std::int64_t job) {
  std::vector<std::string> out;
  for (const auto& ev : e.named("preview://proxy")) {
    if (*ev.payload.find("job_id") != vx_core::json::Value(job)) continue;
    const std::string s = ev.payload.find("status")->as_string() + "@" +
                          vx_core::json::write(*ev.payload.find("fraction"));
    if (s.starts_with("making@") && s != "making@0.0") continue;
    out.push_back(s);
  }
  return out;
}

bool has_event(const std::vector<Event>& all, std::int64_t job, std::string_view status) {
  return std::any_of(all.begin(), all.end(), [&](const Event& e) {
    return e.name == "preview://proxy" && *e.payload.find("job_id") == vx_core::json::Value(job) &&
           e.payload.find("status")->as_string() == status;
  });
}

struct Fixture : ::testing::Test {
  // The worker sends its last event just after the waiting call returns.
  bool ended(std::int64_t job, std::string_view status) {
    return emitter->wait(
        [&](const std::vector<Event>& all) { return has_event(all, job, status); });
  }
  Stand stand;
  std::shared_ptr<RecordingEmitter> emitter = std::make_shared<RecordingEmitter>();
  std::shared_ptr<px::Proxies> proxies =
      std::make_shared<px::Proxies>(emitter, stand.maker(), stand.spawn());
  std::future<std::expected<fs::path, AppError>> ask(std::int64_t job) {
    return std::async(std::launch::async,
                      [this, job] { return proxies->preview_proxy(job, "/nowhere/proxy.mp4"); });
  }
  bool wait_for_run(std::int64_t job) {
    for (int k = 0; k < 2000; ++k) {
      if (proxies->queue().status(job)) return true;
      std::this_thread::sleep_for(std::chrono::milliseconds(5));
    }
    return false;
  }
  void TearDown() override {
    for (std::int64_t j = -5; j < 10; ++j) stand.release(j);
  }
};

TEST_F(Fixture, RequestsMergeAndRunInOrder) {
  auto first = ask(1);
  ASSERT_TRUE(stand.wait_started(1));
  auto second = ask(2);
  auto again = ask(2);
  ASSERT_TRUE(wait_for_run(2));
  std::this_thread::sleep_for(std::chrono::milliseconds(50));
  EXPECT_EQ(proxies->queue().waiting(), std::vector<std::int64_t>{2});  // one entry for both
  EXPECT_EQ(proxies->queue().status(1), px::ProxyStatus(px::Making{0.0}));
  stand.release(1);
  stand.release(2);
  EXPECT_EQ(first.get().value(), "/proxies/proxy-1.mp4");
  EXPECT_EQ(second.get().value(), "/proxies/proxy-2.mp4");
  EXPECT_EQ(again.get().value(), "/proxies/proxy-2.mp4");
  ASSERT_TRUE(ended(2, "ready"));
  EXPECT_EQ(stand.spawns, 1);
  EXPECT_EQ(stand.started, (std::vector<std::int64_t>{1, 2}));
  EXPECT_EQ(statuses(*emitter, 2), (std::vector<std::string>{"making@0.0", "ready@1.0"}));
  // The second began only after the first had ended.
  const auto all = emitter->named("preview://proxy");
  auto index_of = [&](std::int64_t job, std::string_view status) {
    for (std::size_t i = 0; i < all.size(); ++i)
      if (*all[i].payload.find("job_id") == vx_core::json::Value(job) &&
          all[i].payload.find("status")->as_string() == status)
        return i;
    return all.size();
  };
  EXPECT_LT(index_of(1, "ready"), index_of(2, "making"));
}

TEST_F(Fixture, CancellingQueuedAndRunningRequests) {
  stand.until_cancelled = {3};
  auto running = ask(3);
  ASSERT_TRUE(stand.wait_started(1));
  auto queued = ask(4);
  ASSERT_TRUE(wait_for_run(4));
  EXPECT_TRUE(proxies->preview_proxy_cancel(4));
  auto q = queued.get();
  ASSERT_FALSE(q);
  EXPECT_EQ(q.error().text(), "The preview was stopped.");
  EXPECT_TRUE(proxies->queue().waiting().empty());
  EXPECT_EQ(statuses(*emitter, 4), std::vector<std::string>{"cancelled@0.0"});

  EXPECT_TRUE(proxies->preview_proxy_cancel(3));
  stand.poke();
  EXPECT_FALSE(proxies->preview_proxy_cancel(3));  // already stopping
  auto r = running.get();
  ASSERT_FALSE(r);
  EXPECT_EQ(r.error().text(), "The preview was stopped.");
  ASSERT_TRUE(emitter->wait([](const std::vector<Event>& all) {
    return std::count_if(all.begin(), all.end(), [](const Event& e) {
             return *e.payload.find("job_id") == vx_core::json::Value(3) &&
                    e.payload.find("status")->as_string() == "cancelled";
           }) >= 2;
  }));
  EXPECT_EQ(statuses(*emitter, 3),
            (std::vector<std::string>{"making@0.0", "cancelled@0.0", "cancelled@0.0"}));
  EXPECT_EQ(stand.started, std::vector<std::int64_t>{3});  // the queued one never began

  // Nothing in progress: nothing to stop, no event.
  stand.release(5);
  ASSERT_TRUE(ask(5).get());
  ASSERT_TRUE(ended(5, "ready"));
  const auto before = emitter->events().size();
  EXPECT_FALSE(proxies->preview_proxy_cancel(5));
  EXPECT_FALSE(proxies->preview_proxy_cancel(99));
  EXPECT_EQ(emitter->events().size(), before);
}

TEST_F(Fixture, FailuresEndTheirRequestOnly) {
  vx_core::log::Capture log;
  stand.fail_load = {6};
  stand.throws = {8};
  for (std::int64_t j : {6, -1, 8, 9}) stand.release(j);
  struct Case {
    std::int64_t job;
    std::string error;
  } cases[] = {
      {6, "preview: not analysed yet"},
      {-1, "preview: [preview] /videos/-1.mov: no picture"},
      {8, "preview: it stopped on an internal error"},
  };
  for (const auto& c : cases) {
    auto got = ask(c.job).get();
    ASSERT_FALSE(got) << c.job;
    EXPECT_EQ(got.error().text(), c.error);
    ASSERT_TRUE(ended(c.job, "failed"));
    EXPECT_EQ(statuses(*emitter, c.job).back(), "failed@0.0");
  }
  EXPECT_EQ(ask(9).get().value(), "/proxies/proxy-9.mp4");
  int warnings = 0;
  for (const auto& r : log.records())
    warnings += r.message.starts_with("preview proxy failed: ") && r.field("job_id");
  EXPECT_EQ(warnings, 3);

  // A failed request asked again is a new run at the back of the queue.
  stand.fail_load.clear();
  stand.release(6);
  EXPECT_EQ(ask(6).get().value(), "/proxies/proxy-6.mp4");
}

TEST_F(Fixture, AWorkerThatCannotStartIsTriedAgain) {
  stand.refuse_spawn = true;
  auto refused = proxies->preview_proxy(1, "/nowhere/proxy.mp4");
  ASSERT_FALSE(refused);
  EXPECT_EQ(refused.error().text(),
            "spawn the preview proxy worker: Resource temporarily unavailable");
  EXPECT_FALSE(proxies->queue().status(1));  // nothing was queued
  stand.refuse_spawn = false;
  stand.release(1);
  EXPECT_EQ(ask(1).get().value(), "/proxies/proxy-1.mp4");
  EXPECT_EQ(stand.spawns, 2);

  // An existing proxy file needs no worker at all.
  Stand other;
  auto fresh = std::make_shared<px::Proxies>(emitter, other.maker(), other.spawn());
  vx_app::testing::TempDir dir;
  std::ofstream(dir / "proxy.mp4") << "x";
  EXPECT_EQ(fresh->preview_proxy(1, dir / "proxy.mp4").value(), dir / "proxy.mp4");
  EXPECT_EQ(other.spawns, 0);
}

}  // namespace preview_proxies_test
