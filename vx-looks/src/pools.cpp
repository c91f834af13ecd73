// The worker pools of the long picture jobs.

#include "vx_looks/pools.hpp"

#include <algorithm>
#include <exception>
#include <stdexcept>
#include <thread>

namespace vx_jobs::pools {
void detail::join_all(std::vector<std::jthread>& threads, const std::atomic<bool>& failed) {
  for (auto& t : threads) t.join();
  if (failed) throw std::runtime_error("a scoped thread panicked");
}

void run_same(std::uint32_t count, const std::function<void()>& worker) {
  std::atomic<bool> failed{false};
  std::vector<std::jthread> threads;
  for (std::uint32_t i = 0; i < std::max<std::uint32_t>(count, 1); ++i) {
    threads.emplace_back([&] {
      try {
        worker();
      } catch (...) {
        failed = true;
      }
    });
  }
  detail::join_all(threads, failed);
}

double masks_progress(std::uint64_t done, std::uint64_t total) {
  double part = total == 0 ? 1.0 : static_cast<double>(done) / static_cast<double>(total);
  return std::min(part, 1.0) * 0.9;
}

float chunks_progress(std::uint64_t done, std::uint64_t total) {
  return static_cast<float>(done) * 0.95f / static_cast<float>(std::max<std::uint64_t>(total, 1));
}

}  // namespace vx_jobs::pools
