// The job store under load: adding 10,000 jobs, then workers claiming them
// all from one store on a real file, beside the same claim statement run on
// bare SQLite with one prepared statement.

#include <benchmark/benchmark.h>
#include <sqlite3.h>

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

// One worker drains the queue through the store.
void BM_Claim10kOneWorker(benchmark::State& state) {
  for (auto _ : state) {
    state.PauseTiming();
    Store store;
    store.fill();
    state.ResumeTiming();
    int claimed = 0;
    while (true) {
      auto row = store.db->claim_next();
      if (!row || !*row) break;
      ++claimed;
    }
    state.PauseTiming();
    if (claimed != kJobs) state.SkipWithError("not every job was claimed");
    state.ResumeTiming();
  }
  state.counters["jobs/s"] =
      benchmark::Counter(static_cast<double>(kJobs) * static_cast<double>(state.iterations()),
                         benchmark::Counter::kIsRate);
}

// The baseline: the store's claim statement, prepared once on a bare
// connection to the same kind of file, stepped until the queue is empty.
void BM_Claim10kBareSqlite(benchmark::State& state) {
  for (auto _ : state) {
    state.PauseTiming();
    Store store;
    store.fill();
    sqlite3* conn = nullptr;
    sqlite3_open_v2((store.dir / "vantrel.sqlite").c_str(), &conn,
                    SQLITE_OPEN_READWRITE | SQLITE_OPEN_NOMUTEX, nullptr);
    sqlite3_exec(conn, "PRAGMA synchronous=NORMAL", nullptr, nullptr, nullptr);
    sqlite3_stmt* claim = nullptr;
    sqlite3_prepare_v3(conn,
                       "UPDATE jobs SET state='probing', error=NULL, updated_at=?1 WHERE id = "
                       "(SELECT id FROM jobs WHERE state='queued' ORDER BY position LIMIT 1) "
                       "RETURNING *",
                       -1, SQLITE_PREPARE_PERSISTENT, &claim, nullptr);
    state.ResumeTiming();
    int claimed = 0;
    while (true) {
      sqlite3_bind_int64(claim, 1, 1'000);
      int rc = sqlite3_step(claim);
      sqlite3_reset(claim);
      if (rc != SQLITE_ROW) break;
      ++claimed;
    }
    state.PauseTiming();
    sqlite3_finalize(claim);
    sqlite3_close_v2(conn);
    if (claimed != kJobs) state.SkipWithError("not every job was claimed");
    state.ResumeTiming();
  }
  state.counters["jobs/s"] =
      benchmark::Counter(static_cast<double>(kJobs) * static_cast<double>(state.iterations()),
                         benchmark::Counter::kIsRate);
}

BENCHMARK(BM_Insert10k)->Unit(benchmark::kMillisecond)->Iterations(3)->UseRealTime();
BENCHMARK(BM_Claim10kFourWorkers)->Unit(benchmark::kMillisecond)->Iterations(3)->UseRealTime();
BENCHMARK(BM_Claim10kOneWorker)->Unit(benchmark::kMillisecond)->Iterations(3)->UseRealTime();
BENCHMARK(BM_Claim10kBareSqlite)->Unit(benchmark::kMillisecond)->Iterations(3)->UseRealTime();

}  // namespace
