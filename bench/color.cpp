// Grade tables: baking the 65³ table that renders use (spread over up to
// eight threads) and applying a 33³ table to one 1080×1920 RGBA frame of an
// animated layer.

#include <benchmark/benchmark.h>

#include <cstdint>
#include <vector>

#include "vx_color/lut.hpp"

namespace color_bench {

vx_color::Params busy_grade() {
  vx_color::Params p;
  p.temperature = 25;
  p.tint = -10;
  p.exposure = 0.4;
  p.contrast = 20;
  p.highlights = -30;
  p.shadows = 25;
  p.whites = 10;
  p.blacks = -10;
  p.vibrance = 30;
  p.saturation = 10;
  p.hue = 5;
  return p;
}

void BakeRenderTable(benchmark::State& state) {
  const auto params = busy_grade();
  for (auto _ : state) benchmark::DoNotOptimize(vx_color::bake_lut(params, 65));
}
BENCHMARK(BakeRenderTable)->Unit(benchmark::kMillisecond);

void ApplyToLayerFrame(benchmark::State& state) {
  const auto table = vx_color::bake_lut(busy_grade(), 33);
  std::vector<std::uint8_t> frame(1080 * 1920 * 4);
  for (std::size_t i = 0; i < frame.size(); ++i) frame[i] = static_cast<std::uint8_t>(i * 31);
  for (auto _ : state) {
    vx_color::apply_rgba(table, 33, frame);
    benchmark::ClobberMemory();
  }
}
BENCHMARK(ApplyToLayerFrame)->Unit(benchmark::kMillisecond);

}  // namespace color_bench
