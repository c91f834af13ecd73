// The fast keyframe zoom draws every zoomed frame on the CPU while the main
// ffmpeg run waits for it: one 1080×1920 frame (luma, alpha and both chroma
// planes) from a source prescaled for a 2× zoom must take well under a
// frame's time at 30 fps.

#include <benchmark/benchmark.h>

#include <cstdint>
#include <thread>
#include <vector>

#include "vx_render/zoom_feed.hpp"

namespace {

void BM_ZoomFrame1080x1920(benchmark::State& state) {
  const std::uint32_t sw = 2160, sh = 3840, dw = 1080, dh = 1920;
  std::vector<std::uint8_t> src(std::size_t(sw) * sh * 3 / 2);
  for (std::size_t i = 0; i < src.size(); ++i) src[i] = static_cast<std::uint8_t>(i * 31);
  std::vector<std::uint8_t> dst(std::size_t(dw) * dh * 5 / 2);
  const auto view = vx_render::video::zoom_commands({{0, 2, 0.3, 0.4}}, {}, "v360@mz")[0].view;
  unsigned threads = std::thread::hardware_concurrency();
  if (threads == 0) threads = 8;
  const std::size_t chroma_in = std::size_t(sw / 2) * (sh / 2);
  const std::size_t chroma_out = std::size_t(dw / 2) * (dh / 2);
  for (auto _ : state) {
    auto* d = dst.data();
    vx_render::video::zoom_sample(src.data(), sw, sh, d, dw, dh, d + dw * dh + 2 * chroma_out, view,
                                  threads);
    vx_render::video::zoom_sample(src.data() + sw * sh, sw / 2, sh / 2, d + dw * dh, dw / 2, dh / 2,
                                  nullptr, view, threads);
    vx_render::video::zoom_sample(src.data() + sw * sh + chroma_in, sw / 2, sh / 2,
                                  d + dw * dh + chroma_out, dw / 2, dh / 2, nullptr, view, threads);
    benchmark::DoNotOptimize(dst.data());
  }
}
BENCHMARK(BM_ZoomFrame1080x1920)->Unit(benchmark::kMillisecond);

}  // namespace
