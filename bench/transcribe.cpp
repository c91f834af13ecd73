// Merging, refining and building the transcript of one hour of speech:
// about 10,000 words over real acoustic arrays (ten minutes of LibriVox read
// speech from pocketsphinx-testdata, analysed for real and laid end to end
// six times). Reports the time and the peak of heap memory the step takes;
// run under `taskset -c 0` for one core. The aim is under 2 s.

#include <benchmark/benchmark.h>
#include <fcntl.h>
#include <spawn.h>
#include <sys/resource.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <atomic>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <new>
#include <string>
#include <vector>

#include "support.hpp"
#include "vx_acoustic/track.hpp"
#include "vx_acoustic/vad.hpp"
#include "vx_core/profile.hpp"
#include "vx_pipeline/analysis.hpp"
#include "vx_media/sidecar.hpp"
#include "vx_transcribe/merge.hpp"
#include "vx_transcribe/transcript.hpp"

// Heap use of the whole program, for the step's peak.
namespace transcribe_bench_heap {
std::atomic<std::int64_t> now{0}, peak{0};
void add(std::int64_t n) {
  const auto v = now.fetch_add(n) + n;
  for (auto p = peak.load(); v > p && !peak.compare_exchange_weak(p, v);) {
  }
}

}  // namespace transcribe_bench_heap

void* operator new(std::size_t n) {
  void* p = std::malloc(n + 16);
  if (!p) throw std::bad_alloc();
  *static_cast<std::size_t*>(p) = n;
  transcribe_bench_heap::add(static_cast<std::int64_t>(n));
  return static_cast<char*>(p) + 16;
}
void operator delete(void* p) noexcept {
  if (!p) return;
  char* base = static_cast<char*>(p) - 16;
  transcribe_bench_heap::add(-static_cast<std::int64_t>(*reinterpret_cast<std::size_t*>(base)));
  std::free(base);
}
void operator delete(void* p, std::size_t) noexcept {
  operator delete(p);
}

namespace transcribe_bench {

namespace fs = std::filesystem;
using vx_core::schema::transcript::TranscriberId;
using vx_transcribe::words::AsrWord;

constexpr std::uint32_t kRate = 48000;
constexpr double kPieceSeconds = 600.0;
constexpr int kPieces = 6;

using bench_support::run_quiet;

std::vector<float> decode(const fs::path& list, unsigned rate, const fs::path& raw) {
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
             list.string(),
             "-t",
             std::to_string(kPieceSeconds),
             "-ac",
             "1",
             "-ar",
             std::to_string(rate),
             "-f",
             "f32le",
             raw.string()});
  return bench_support::take_f32(raw);
}

// An hour of arrays, regions and the two recognisers' words.
struct Hour {
  std::vector<float> rms, hf, flux;
  std::uint64_t hop = 0, flux_hop = 0;
  double lo = 0, hf_lo = 0;
  std::vector<vx_core::schema::speech::Region> regions;
  std::vector<AsrWord> cloud, local;
  std::int64_t length = 0;

  Hour() {
    const fs::path dir =
        fs::temp_directory_path() / ("vantrel-bench-transcribe-" + std::to_string(getpid()));
    fs::create_directories(dir);
    bench_support::write_librivox_list(dir / "list.txt", 40);
    const auto profile = vx_core::profile::Profile::default_profile();
    std::vector<float> mono16 = decode(dir / "list.txt", 16000, dir / "a16.f32");
    std::vector<float> probs;
    if (auto model = vx_acoustic::vad::SileroVad::load(vx_acoustic::vad::SileroVad::find())) {
      auto s = model->stream();
      (void)s.push(mono16, probs);
      (void)std::move(s).finish(probs);
    }
    mono16 = {};
    std::vector<float> mono48 = decode(dir / "list.txt", kRate, dir / "a48.f32");
    fs::remove_all(dir);
    auto env = vx_acoustic::track::envelopes(mono48, kRate, profile);
    auto track = vx_acoustic::track::speech_track(env, probs, profile);
    const std::int64_t piece = static_cast<std::int64_t>(mono48.size());
    mono48 = {};
    hop = env.hop;
    flux_hop = env.spectra.hop;
    lo = track.thresholds.lo_db;
    hf_lo = track.thresholds.hf_lo_db;
    length = piece * kPieces;
    for (int k = 0; k < kPieces; ++k) {
      // Each piece's arrays start on its own frame grid.
      rms.resize(static_cast<std::size_t>(piece * k / static_cast<std::int64_t>(hop)), -90.0f);
      hf.resize(rms.size(), -90.0f);
      flux.resize(static_cast<std::size_t>(piece * k / static_cast<std::int64_t>(flux_hop)), 0.0f);
      rms.insert(rms.end(), env.rms.begin(), env.rms.end());
      hf.insert(hf.end(), env.hf.begin(), env.hf.end());
      flux.insert(flux.end(), env.spectra.flux.begin(), env.spectra.flux.end());
      for (auto r : track.regions) {
        r.start.value += piece * k;
        r.end.value += piece * k;
        regions.push_back(r);
      }
    }
    // Words laid over the speech: about 10,000 in the hour, the local
    // recogniser a little late, sometimes hearing another word or a filler.
    std::int64_t speech = 0;
    for (const auto& r : regions)
      if (r.kind == vx_core::schema::speech::RegionKind::Speech)
        speech += r.end.value - r.start.value;
    const std::int64_t step = std::max<std::int64_t>(speech / 10000, kRate / 10);
    std::size_t n = 0;
    for (const auto& r : regions) {
      if (r.kind != vx_core::schema::speech::RegionKind::Speech) continue;
      for (std::int64_t at = r.start.value; at + step / 2 <= r.end.value; at += step, ++n) {
        AsrWord w;
        w.text = "word" + std::to_string(n % 997);
        w.start = at;
        w.end = std::min(at + step * 4 / 5, r.end.value);
        w.confidence = 0.9;
        w.speaker = 0;
        cloud.push_back(w);
        AsrWord l = w;
        l.speaker.reset();
        l.start += kRate / 60;
        l.end += kRate / 60;
        if (n % 20 == 7) l.text = "other" + std::to_string(n);
        local.push_back(l);
        if (n % 50 == 3) {
          AsrWord um = l;
          um.text = "um";
          um.start = l.end;
          um.end = l.end + kRate / 20;
          local.push_back(um);
        }
      }
    }
  }
};

const Hour& hour() {
  static const Hour h;
  return h;
}

void BM_MergeRefineBuildOneHour(benchmark::State& state) {
  const Hour& h = hour();
  auto params = vx_core::profile::Profile::default_profile().transcribe;
  params.refine_words = true;
  std::vector<vx_transcribe::merge::Span> speech;
  for (const auto& r : h.regions)
    if (r.kind == vx_core::schema::speech::RegionKind::Speech)
      speech.emplace_back(r.start.value, r.end.value);
  const vx_transcribe::refine::RefineInput in{h.rms, h.hf,    h.flux, h.hop, h.flux_hop,
                                              h.lo,  h.hf_lo, kRate,  25};
  const std::vector<TranscriberId> sources{TranscriberId::DeepgramNova3, TranscriberId::Whisperx};
  std::int64_t step_peak = 0;
  std::size_t words = 0;
  for (auto _ : state) {
    const auto base = transcribe_bench_heap::now.load();
    transcribe_bench_heap::peak = base;
    auto merged = vx_transcribe::merge::merge(h.cloud, TranscriberId::DeepgramNova3, h.local,
                                              TranscriberId::Whisperx, kRate * 300 / 1000, speech);
    auto t = vx_transcribe::transcript::build(merged, sources, in, h.regions, h.length, params);
    words = t.words.size();
    benchmark::DoNotOptimize(t);
    step_peak = std::max(step_peak, transcribe_bench_heap::peak.load() - base);
  }
  state.counters["words"] = static_cast<double>(words);
  state.counters["cloud_words"] = static_cast<double>(h.cloud.size());
  state.counters["regions"] = static_cast<double>(h.regions.size());
  state.counters["peak_heap_MB"] = static_cast<double>(step_peak) / 1e6;
}
BENCHMARK(BM_MergeRefineBuildOneHour)->Unit(benchmark::kMillisecond)->Iterations(3);

// The analysis of one hour of speech at 48 kHz, in a child process of its
// own so that its peak resident memory is its alone ("peak_rss_MB"): the
// whole stage, from probing to the written arrays, that transcription reads.
void BM_AnalysisPeakMemoryOneHour(benchmark::State& state) {
  const fs::path dir =
      fs::temp_directory_path() / ("vantrel-bench-hour-" + std::to_string(getpid()));
  fs::create_directories(dir);
  bench_support::write_librivox_list(dir / "list.txt", 200);
  const fs::path movie = dir / "hour.mp4";
  run_quiet({"ffmpeg",      "-nostdin", "-v",
             "error",       "-y",       "-f",
             "lavfi",       "-i",       "color=c=gray:s=64x36:r=1",
             "-f",          "concat",   "-safe",
             "0",           "-i",       (dir / "list.txt").string(),
             "-t",          "3600",     "-ar",
             "48000",       "-ac",      "1",
             "-c:v",        "libx264",  "-preset",
             "ultrafast",   "-c:a",     "aac",
             "-b:a",        "64k",      "-shortest",
             movie.string()});
  double peak_mb = 0;
  for (auto _ : state) {
    const pid_t pid = fork();
    if (pid == 0) {
      auto tools = vx_media::sidecar::Sidecar::locate();
      if (!tools) _exit(2);
      auto a = vx_jobs::analyze::analyze(*tools, movie, dir / "cache",
                                         vx_core::profile::Profile::default_profile(),
                                         vx_acoustic::vad::SileroVad::find(), nullptr);
      _exit(a ? 0 : 1);
    }
    int status = 0;
    rusage usage{};
    wait4(pid, &status, 0, &usage);
    if (!WIFEXITED(status) || WEXITSTATUS(status) != 0) state.SkipWithError("the analysis failed");
    peak_mb = static_cast<double>(usage.ru_maxrss) / 1024.0;
  }
  state.counters["peak_rss_MB"] = peak_mb;
  fs::remove_all(dir);
}
BENCHMARK(BM_AnalysisPeakMemoryOneHour)->Unit(benchmark::kSecond)->Iterations(1);

}  // namespace transcribe_bench
