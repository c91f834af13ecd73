#include <gtest/gtest.h>

#include <atomic>
#include <stdexcept>

#include "vx_looks/pools.hpp"

namespace pools_test {

using namespace vx_jobs::pools;

TEST(Pools, ACountOfZeroStillStartsOneWorker) {
  for (std::uint32_t count : {0u, 1u, 4u}) {
    std::atomic<int> ran{0};
    run_same(count, [&] { ++ran; });
    EXPECT_EQ(ran, std::max(count, 1u));
  }
}

TEST(Pools, ProgressStopsShortOfTheEnd) {
  EXPECT_DOUBLE_EQ(masks_progress(5, 10), 0.45);
  EXPECT_DOUBLE_EQ(masks_progress(15, 10), 0.9);
  EXPECT_FLOAT_EQ(chunks_progress(2, 4), 0.475f);
  EXPECT_FLOAT_EQ(chunks_progress(3, 0), 2.85f);  // the divisor is at least 1
}

TEST(Pools, PolledWorkersGiveTheirResultsInOrderWhileProgressIsReported) {
  std::atomic<int> done{0};
  std::atomic<bool> go{false};
  std::vector<std::function<int()>> workers;
  for (int i = 0; i < 3; ++i) {
    workers.push_back([&, i] {
      while (!go) std::this_thread::yield();
      ++done;
      return i * 10;
    });
  }
  std::vector<double> reported;
  auto results = run_polled<int>(std::move(workers), std::chrono::milliseconds(1), [&] {
    reported.push_back(masks_progress(static_cast<std::uint64_t>(done.load()), 3));
    if (reported.size() == 3) go = true;
  });
  EXPECT_EQ(results, (std::vector<int>{0, 10, 20}));
  ASSERT_GE(reported.size(), 3u);
  EXPECT_EQ(reported.front(), 0.0);
  EXPECT_TRUE(std::is_sorted(reported.begin(), reported.end()));

  int reports = 0;
  EXPECT_TRUE(run_polled<int>({}, std::chrono::milliseconds(1), [&] { ++reports; }).empty());
  EXPECT_EQ(reports, 0);
}

TEST(Pools, AFailedWorkerFailsThePoolAfterAllEnded) {
  std::atomic<int> finished{0};
  try {
    run_polled<int>({[]() -> int { throw std::runtime_error("broke"); },
                     [&] {
                       std::this_thread::sleep_for(std::chrono::milliseconds(20));
                       ++finished;
                       return 1;
                     }},
                    std::chrono::milliseconds(1), [] {});
    FAIL() << "no failure";
  } catch (const std::runtime_error& e) {
    EXPECT_STREQ(e.what(), "a scoped thread panicked");
  }
  EXPECT_EQ(finished, 1);
  EXPECT_THROW(run_same(2, [] { throw std::runtime_error("x"); }), std::runtime_error);
}

}  // namespace pools_test
