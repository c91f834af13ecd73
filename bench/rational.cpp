// Exact media-time arithmetic sits in every per-keep and per-frame loop.
#include <benchmark/benchmark.h>

#include "vx_core/avmap.hpp"
#include "vx_core/rational.hpp"

using vx_core::rational::Rational;
using vx_core::rational::Rounding;

static void BM_RationalAdd(benchmark::State& state) {
  Rational a = *Rational::make(30000, 1001), b = *Rational::make(1001, 48000);
  for (auto _ : state) {
    auto r = a.checked_add(b);
    benchmark::DoNotOptimize(r);
  }
}
BENCHMARK(BM_RationalAdd);

static void BM_RationalMulRound(benchmark::State& state) {
  Rational a = *Rational::make(123456789, 30000), rate = Rational::integer(48000);
  for (auto _ : state) {
    auto r = a.mul_round(rate, Rounding::NearestEven);
    benchmark::DoNotOptimize(r);
  }
}
BENCHMARK(BM_RationalMulRound);

static void BM_RationalParse(benchmark::State& state) {
  for (auto _ : state) {
    auto r = Rational::parse("30000/1001");
    benchmark::DoNotOptimize(r);
  }
}
BENCHMARK(BM_RationalParse);

// A plan of 500 one-second keeps at 30000/1001 fps onto 48 kHz audio.
static void BM_MapKeeps500(benchmark::State& state) {
  using namespace vx_core::avmap;
  AvClock clock{*TimeBase::from_parts(1, 30000), Rational(), *SampleRate::make(48000)};
  std::vector<VideoKeep> keeps;
  for (std::int64_t i = 0; i < 500; ++i) keeps.push_back({Pts{i * 60060}, Pts{i * 60060 + 30030}});
  for (auto _ : state) {
    auto r = map_keeps(clock, keeps);
    benchmark::DoNotOptimize(r);
  }
}
BENCHMARK(BM_MapKeeps500);
