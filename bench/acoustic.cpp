// Real-time factors of acoustic analysis on ten minutes of real read speech
// (LibriVox recordings from pocketsphinx-testdata, repeated, as 48 kHz AAC),
// beside the bare ffmpeg decode of the same file. The "rtf" counter is
// seconds of audio per second of work; run under `taskset -c 0` for one core.

#include <benchmark/benchmark.h>
#include <fcntl.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <cstdio>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <string>
#include <vector>

#include "support.hpp"
#include "vx_acoustic/spectral.hpp"
#include "vx_acoustic/track.hpp"
#include "vx_acoustic/vad.hpp"
#include "vx_core/profile.hpp"
#include "vx_pipeline/analysis.hpp"
#include "vx_media/sidecar.hpp"

namespace {
namespace fs = std::filesystem;
using namespace vx_acoustic;

constexpr double kSeconds = 600.0;

using bench_support::run_quiet;

std::vector<float> decode(const fs::path& file, unsigned rate) {
  fs::path raw = file;
  raw += "." + std::to_string(rate) + ".f32";
  if (run_quiet({"ffmpeg", "-nostdin", "-v", "error", "-y", "-i", file, "-ac", "1", "-ar",
                 std::to_string(rate), "-f", "f32le", raw}) != 0)
    return {};
  return bench_support::take_f32(raw);
}

// The ten-minute file, made once per run.
struct Fixture {
  fs::path dir;
  fs::path video;
  fs::path movie;  // the same sound with a small picture
  std::vector<float> mono48;
  std::vector<float> mono16;
  Fixture() {
    dir = fs::temp_directory_path() / ("vantrel-bench-acoustic-" + std::to_string(getpid()));
    fs::create_directories(dir);
    bench_support::write_librivox_list(dir / "list.txt", 30);
    video = dir / "speech.m4a";
    run_quiet({"ffmpeg",
               "-nostdin",
               "-v",
               "error",
               "-y",
               "-f",
               "concat",
               "-safe",
               "0",
               "-i",
               (dir / "list.txt").string(),
               "-t",
               std::to_string(kSeconds),
               "-ar",
               "48000",
               "-ac",
               "1",
               "-c:a",
               "aac",
               "-b:a",
               "96k",
               video.string()});
    movie = dir / "speech.mp4";
    run_quiet({"ffmpeg", "-nostdin", "-v", "error", "-y", "-f", "lavfi", "-i",
               "color=c=gray:s=160x90:r=5", "-i", video.string(), "-shortest", "-c:v", "libx264",
               "-preset", "ultrafast", "-c:a", "copy", movie.string()});
    mono48 = decode(video, 48000);
    mono16 = decode(video, 16000);
  }
  ~Fixture() { fs::remove_all(dir); }
};

Fixture& fixture() {
  static Fixture f;
  return f;
}

void rtf(benchmark::State& state) {
  state.counters["rtf"] =
      benchmark::Counter(kSeconds, benchmark::Counter::kIsIterationInvariantRate);
}

void BM_FfmpegDecode(benchmark::State& state) {
  auto& f = fixture();
  for (auto _ : state)
    run_quiet({"ffmpeg", "-nostdin", "-v", "error", "-threads", "1", "-i", f.video.string(), "-ac",
               "1", "-f", "f32le", "-y", "/dev/null"});
  rtf(state);
}

void BM_Envelopes(benchmark::State& state) {
  auto& f = fixture();
  const auto profile = vx_core::profile::Profile::default_profile();
  for (auto _ : state) benchmark::DoNotOptimize(track::envelopes(f.mono48, 48000, profile));
  rtf(state);
}

// The loudness half of the envelopes: one pass of filters and window sums.
void BM_LoudnessLevels(benchmark::State& state) {
  auto& f = fixture();
  const auto profile = vx_core::profile::Profile::default_profile();
  for (auto _ : state) {
    track::EnvelopeStream levels(f.mono48.size(), 48000, profile);
    levels.push(f.mono48);
    benchmark::DoNotOptimize(&levels);
  }
  rtf(state);
}

void BM_SpectraOneWorker(benchmark::State& state) {
  auto& f = fixture();
  std::vector<double> x(f.mono48.begin(), f.mono48.end());
  for (auto _ : state)
    benchmark::DoNotOptimize(spectral::analyze_with_workers(x, 48000, 1024, 192, 1));
  rtf(state);
}

void BM_Vad(benchmark::State& state) {
  auto& f = fixture();
  auto model = vad::SileroVad::load(vad::SileroVad::find());
  if (!model) {
    state.SkipWithError(model.error().message().c_str());
    return;
  }
  std::vector<float> probs;
  for (auto _ : state) {
    probs.clear();
    auto s = model->stream();
    for (std::size_t i = 0; i < f.mono16.size(); i += 160000)
      (void)s.push(
          std::span(f.mono16).subspan(i, std::min<std::size_t>(160000, f.mono16.size() - i)),
          probs);
    (void)std::move(s).finish(probs);
  }
  rtf(state);
}

void BM_SpeechTrack(benchmark::State& state) {
  auto& f = fixture();
  const auto profile = vx_core::profile::Profile::default_profile();
  auto env = track::envelopes(f.mono48, 48000, profile);
  std::vector<float> probs(f.mono16.size() / 512 + 1, 0.0f);
  for (std::size_t i = 0; i < probs.size(); ++i) probs[i] = (i / 40) % 3 ? 0.9f : 0.05f;
  for (auto _ : state) benchmark::DoNotOptimize(track::speech_track(env, probs, profile));
  rtf(state);
}

// The whole stage on a fresh job folder: probe, frame index, decode, mono
// array, 16 kHz FLAC, priming, FLAC read-back, voice activity, envelopes,
// speech track and every file written. "cpu_rtf" is seconds of audio per
// processor second of this process and its tools together: what one core
// alone would give, which other work on a busy machine does not lower.
void BM_AnalysisStage(benchmark::State& state) {
  auto& f = fixture();
  auto tools = vx_media::sidecar::Sidecar::locate();
  if (!tools) {
    state.SkipWithError(tools.error().message().c_str());
    return;
  }
  const auto profile = vx_core::profile::Profile::default_profile();
  int round = 0;
  double cpu = 0.0;
  for (auto _ : state) {
    auto cache = f.dir / ("cache-" + std::to_string(round++));
    const double c0 = bench_support::cpu_seconds();
    auto a =
        vx_jobs::analyze::analyze(*tools, f.movie, cache, profile, vad::SileroVad::find(), nullptr);
    if (!a) state.SkipWithError(a.error().message().c_str());
    cpu += bench_support::cpu_seconds() - c0;
    state.PauseTiming();
    fs::remove_all(cache);
    state.ResumeTiming();
  }
  rtf(state);
  if (cpu > 0) state.counters["cpu_rtf"] = kSeconds * static_cast<double>(round) / cpu;
}

}  // namespace

BENCHMARK(BM_AnalysisStage)->UseRealTime()->Unit(benchmark::kMillisecond)->Iterations(2);
BENCHMARK(BM_FfmpegDecode)->UseRealTime()->Unit(benchmark::kMillisecond)->Iterations(3);
BENCHMARK(BM_Envelopes)->UseRealTime()->Unit(benchmark::kMillisecond)->Iterations(3);
BENCHMARK(BM_LoudnessLevels)->UseRealTime()->Unit(benchmark::kMillisecond)->Iterations(3);
BENCHMARK(BM_SpectraOneWorker)->UseRealTime()->Unit(benchmark::kMillisecond)->Iterations(3);
BENCHMARK(BM_Vad)->UseRealTime()->Unit(benchmark::kMillisecond)->Iterations(2);
BENCHMARK(BM_SpeechTrack)->UseRealTime()->Unit(benchmark::kMillisecond)->Iterations(3);
