// The job store under load: adding 10,000 jobs, then four workers claiming
// them all from one store on a real file.

#include <benchmark/benchmark.h>

#include <atomic>
#include <chrono>
#include <filesystem>
#include <memory>
#include <random>
#include <thread>
#include <vector>

#include "vx_app/db.hpp"

namespace {

namespace fs = std::filesystem;
constexpr int kJobs = 10'000;

struct Store {
  fs::path dir;
  std::optional<vx_app::db::Db> db;
  Store() {
    std::random_device rd;
    dir = fs::temp_directory_path() / ("vantrel-bench-" + std::to_string(rd()));
    fs::create_directories(dir);
    db.emplace(std::move(*vx_app::db::Db::open(dir / "vantrel.sqlite")));
  }
  ~Store() {
    db.reset();
    std::error_code ec;
    fs::remove_all(dir, ec);
  }
  void fill() {
    for (int i = 0; i < kJobs; ++i) {
      std::string p = "/videos/take-" + std::to_string(i) + ".mov";
      (void)db->insert(p, p, p.substr(8), 1'000'000);
    }
  }
};

void BM_Insert10k(benchmark::State& state) {
  for (auto _ : state) {
    state.PauseTiming();
    auto store = std::make_unique<Store>();
    state.ResumeTiming();
    store->fill();
    state.PauseTiming();
    store.reset();
    state.ResumeTiming();
  }
  state.counters["jobs/s"] = benchmark::Counter(static_cast<double>(kJobs) * state.iterations(),
                                                benchmark::Counter::kIsRate);
}

// Four workers share the store, as the job workers do, and claim until the
// queue is empty.
void BM_Claim10kFourWorkers(benchmark::State& state) {
  std::chrono::steady_clock::duration busy{};
  for (auto _ : state) {
    state.PauseTiming();
    Store store;
    store.fill();
    state.ResumeTiming();
    std::atomic<int> claimed = 0;
    auto start = std::chrono::steady_clock::now();
    {
      std::vector<std::jthread> workers;
      for (int w = 0; w < 4; ++w) {
        workers.emplace_back([&] {
          while (true) {
            auto row = store.db->claim_next();
            if (!row || !*row) return;
            ++claimed;
          }
        });
      }
    }
    busy += std::chrono::steady_clock::now() - start;
    state.PauseTiming();
    if (claimed != kJobs) state.SkipWithError("not every job was claimed");
    state.ResumeTiming();
  }
  double claims = static_cast<double>(kJobs) * static_cast<double>(state.iterations());
  state.counters["jobs/s"] = benchmark::Counter(claims, benchmark::Counter::kIsRate);
  state.counters["us/claim"] = std::chrono::duration<double, std::micro>(busy).count() / claims;
}

// One claim on a queue that stays full: the cost of the single statement.
void BM_OneClaim(benchmark::State& state) {
  Store store;
  store.fill();
  for (auto _ : state) {
    auto row = store.db->claim_next();
    state.PauseTiming();
    if (!row || !*row) {
      state.SkipWithError("the queue ran dry");
      break;
    }
    (void)store.db->cancel((*row)->id);
    (void)store.db->requeue((*row)->id);
    state.ResumeTiming();
  }
}

BENCHMARK(BM_Insert10k)->Unit(benchmark::kMillisecond)->Iterations(3)->UseRealTime();
BENCHMARK(BM_Claim10kFourWorkers)->Unit(benchmark::kMillisecond)->Iterations(3)->UseRealTime();
BENCHMARK(BM_OneClaim)->Unit(benchmark::kMicrosecond)->Iterations(2000);

}  // namespace
