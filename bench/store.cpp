// The job store under load: adding 10,000 jobs, then workers claiming them
// all from one store on a real file, beside the same claim statement run on
// bare SQLite with one prepared statement.

#include <benchmark/benchmark.h>
#include <sqlite3.h>
#include <sys/resource.h>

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
struct BareClaim {
  sqlite3* conn = nullptr;
  sqlite3_stmt* claim = nullptr;
  explicit BareClaim(const Store& store) {
    sqlite3_open_v2((store.dir / "vantrel.sqlite").c_str(), &conn,
                    SQLITE_OPEN_READWRITE | SQLITE_OPEN_NOMUTEX, nullptr);
    sqlite3_exec(conn, "PRAGMA synchronous=NORMAL", nullptr, nullptr, nullptr);
    sqlite3_prepare_v3(conn,
                       "UPDATE jobs SET state='probing', error=NULL, updated_at=?1 WHERE id = "
                       "(SELECT id FROM jobs WHERE state='queued' ORDER BY position LIMIT 1) "
                       "RETURNING *",
                       -1, SQLITE_PREPARE_PERSISTENT, &claim, nullptr);
  }
  BareClaim(const BareClaim&) = delete;
  BareClaim& operator=(const BareClaim&) = delete;
  ~BareClaim() {
    sqlite3_finalize(claim);
    sqlite3_close_v2(conn);
  }
  int drain() {
    int claimed = 0;
    while (true) {
      sqlite3_bind_int64(claim, 1, 1'000);
      int rc = sqlite3_step(claim);
      sqlite3_reset(claim);
      if (rc != SQLITE_ROW) break;
      ++claimed;
    }
    return claimed;
  }
};

void BM_Claim10kBareSqlite(benchmark::State& state) {
  for (auto _ : state) {
    state.PauseTiming();
    Store store;
    store.fill();
    auto bare = std::make_unique<BareClaim>(store);
    state.ResumeTiming();
    const int claimed = bare->drain();
    state.PauseTiming();
    bare.reset();
    if (claimed != kJobs) state.SkipWithError("not every job was claimed");
    state.ResumeTiming();
  }
  state.counters["jobs/s"] =
      benchmark::Counter(static_cast<double>(kJobs) * static_cast<double>(state.iterations()),
                         benchmark::Counter::kIsRate);
}

// The three claim loops above in the same rounds, each on a fresh store, in
// an order that turns every round, so that other work on the machine weighs
// on all three alike. "bare_over_one" is how many times faster the bare
// statement is than one worker claiming through the store, by the wall
// clock; "cpu_bare_over_one" the same in processor time, which the WAL's
// checkpoint flushes to disk and other work on the machine do not inflate.
double process_cpu_seconds() {
  rusage u{};
  getrusage(RUSAGE_SELF, &u);
  return static_cast<double>(u.ru_utime.tv_sec + u.ru_stime.tv_sec) +
         static_cast<double>(u.ru_utime.tv_usec + u.ru_stime.tv_usec) / 1e6;
}

void BM_ClaimSideBySide(benchmark::State& state) {
  struct Tally {
    double seconds = 0.0, cpu = 0.0;
    long claims = 0;
  } four, one, bare;
  auto timed = [&](Tally& t, auto&& drain) {
    Store store;
    store.fill();
    const double c0 = process_cpu_seconds();
    auto t0 = std::chrono::steady_clock::now();
    const int claimed = drain(store);
    t.seconds += std::chrono::duration<double>(std::chrono::steady_clock::now() - t0).count();
    t.cpu += process_cpu_seconds() - c0;
    t.claims += claimed;
    if (claimed != kJobs) state.SkipWithError("not every job was claimed");
  };
  auto drain_workers = [](Store& store, int workers) {
    std::atomic<int> claimed = 0;
    {
      std::vector<std::jthread> threads;
      for (int w = 0; w < workers; ++w)
        threads.emplace_back([&] {
          while (true) {
            auto row = store.db->claim_next();
            if (!row || !*row) return;
            ++claimed;
          }
        });
    }
    return claimed.load();
  };
  auto drain_bare = [](Store& store) { return BareClaim(store).drain(); };
  int round = 0;
  for (auto _ : state) {
    for (int k = 0; k < 3; ++k) {
      switch ((round + k) % 3) {
        case 0:
          timed(four, [&](Store& s) { return drain_workers(s, 4); });
          break;
        case 1:
          timed(one, [&](Store& s) { return drain_workers(s, 1); });
          break;
        default:
          timed(bare, drain_bare);
      }
    }
    ++round;
  }
  auto rate = [](const Tally& t) { return t.seconds > 0 ? t.claims / t.seconds : 0.0; };
  state.counters["four_workers/s"] = rate(four);
  state.counters["one_worker/s"] = rate(one);
  state.counters["bare/s"] = rate(bare);
  state.counters["bare_over_one"] = rate(one) > 0 ? rate(bare) / rate(one) : 0.0;
  state.counters["cpu_bare_over_one"] = bare.cpu > 0 ? one.cpu / bare.cpu : 0.0;
  state.counters["cpu_us/claim_four"] = four.claims > 0 ? 1e6 * four.cpu / four.claims : 0.0;
}

BENCHMARK(BM_Insert10k)->Unit(benchmark::kMillisecond)->Iterations(3)->UseRealTime();
BENCHMARK(BM_Claim10kFourWorkers)->Unit(benchmark::kMillisecond)->Iterations(3)->UseRealTime();
BENCHMARK(BM_Claim10kOneWorker)->Unit(benchmark::kMillisecond)->Iterations(3)->UseRealTime();
BENCHMARK(BM_Claim10kBareSqlite)->Unit(benchmark::kMillisecond)->Iterations(3)->UseRealTime();
BENCHMARK(BM_ClaimSideBySide)->Unit(benchmark::kMillisecond)->Iterations(6)->UseRealTime();

}  // namespace
