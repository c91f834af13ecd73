#pragma once
// The worker pools of the long picture jobs (the corner cut-out, portrait
// masks, the corner render's chunks): how many workers start, how progress
// is polled while they run, and how the pool ends. A worker that throws
// makes the pool throw "a scoped thread panicked" once every worker ended.

#include <atomic>
#include <chrono>
#include <cstdint>
#include <functional>
#include <optional>
#include <thread>
#include <vector>

namespace vx_jobs::pools {

// Runs `worker` on max(count, 1) threads and waits for them all.
void run_same(std::uint32_t count, const std::function<void()>& worker);

// The portrait masks' progress: min(done / total, 1) × 0.9.
double masks_progress(std::uint64_t done, std::uint64_t total);
// The corner chunks' progress: done × 0.95 / max(total, 1).
float chunks_progress(std::uint64_t done, std::uint64_t total);

// Runs each worker on a thread of its own; until all have ended, reports
// `progress()` through `report` and sleeps `period`. The results in worker
// order. No workers: nothing is reported.
namespace detail {
// Joins every thread, then throws when a worker failed.
void join_all(std::vector<std::jthread>& threads, const std::atomic<bool>& failed);
}  // namespace detail

template <class R>
std::vector<R> run_polled(std::vector<std::function<R()>> workers, std::chrono::milliseconds period,
                          const std::function<void()>& report) {
  std::vector<std::optional<R>> results(workers.size());
  std::atomic<bool> failed{false};
  std::atomic<std::size_t> running{workers.size()};
  std::vector<std::jthread> threads;
  for (std::size_t i = 0; i < workers.size(); ++i) {
    threads.emplace_back([&, i] {
      try {
        results[i] = workers[i]();
      } catch (...) {
        failed = true;
      }
      --running;
    });
  }
  while (running > 0) {
    report();
    std::this_thread::sleep_for(period);
  }
  detail::join_all(threads, failed);
  std::vector<R> out;
  out.reserve(results.size());
  for (auto& r : results) out.push_back(std::move(*r));
  return out;
}

}  // namespace vx_jobs::pools
