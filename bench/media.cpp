// Media tools on a 10-minute 1080p30 H.264/AAC file made here with ffmpeg:
// probing (hashing included), the frame index, the packet check,
// decoding and the analysis FLAC, beside the bare decode bound
// `ffmpeg -i SRC -map 0:a -f null -` timed in the same run.

#include <benchmark/benchmark.h>
#include <sys/resource.h>
#include <unistd.h>

#include <chrono>
#include <cstdlib>
#include <filesystem>
#include <optional>
#include <string>
#include <vector>

#include "support.hpp"
#include "vx_media/decode.hpp"
#include "vx_media/index.hpp"
#include "vx_media/probe.hpp"
#include "vx_media/sidecar.hpp"

namespace {

using namespace vx_media;
namespace fs = std::filesystem;

using bench_support::cpu_seconds;
using bench_support::run_quiet;

struct Fixture {
  fs::path dir;
  fs::path src;
  sidecar::Sidecar tools{"/usr/bin/ffmpeg", "/usr/bin/ffprobe"};
  decode::AudioInfo audio;

  Fixture() {
    if (auto found = sidecar::Sidecar::locate()) tools = *found;
    dir = fs::temp_directory_path() / ("vantrel-bench-media-" + std::to_string(getpid()));
    fs::create_directories(dir);
    src = dir / "talk.mp4";
    int rc = run_quiet({tools.ffmpeg().string(),
                        "-hide_banner",
                        "-nostdin",
                        "-v",
                        "error",
                        "-f",
                        "lavfi",
                        "-i",
                        "testsrc2=s=1920x1080:r=30:d=600",
                        "-f",
                        "lavfi",
                        "-i",
                        "sine=f=440:sample_rate=48000:d=600",
                        "-ac",
                        "2",
                        "-c:v",
                        "libx264",
                        "-preset",
                        "ultrafast",
                        "-crf",
                        "35",
                        "-g",
                        "60",
                        "-pix_fmt",
                        "yuv420p",
                        "-c:a",
                        "aac",
                        "-b:a",
                        "128k",
                        "-shortest",
                        src.string()});
    if (rc != 0) std::abort();
    audio.index = 1;
    audio.codec = "aac";
    audio.sample_rate = *vx_core::time::SampleRate::make(48000);
    audio.channels = 2;
    audio.time_base = *vx_core::time::TimeBase::from_parts(1, 48000);
    audio.duration_ts = 48000LL * 600;
  }
  ~Fixture() {
    std::error_code ec;
    fs::remove_all(dir, ec);
  }
};

Fixture& fixture() {
  static Fixture f;
  return f;
}
// Made before the first benchmark so that no timing includes it.
[[maybe_unused]] const bool made = (fixture(), true);

// This process's peak resident memory so far (the children's is their own).
void peak_memory(benchmark::State& state) {
  rusage self{};
  getrusage(RUSAGE_SELF, &self);
  state.counters["peak_MiB"] = static_cast<double>(self.ru_maxrss) / 1024.0;
}

bool bare_decode(const Fixture& f) {
  return run_quiet({f.tools.ffmpeg().string(), "-v", "error", "-i", f.src.string(), "-map", "0:a",
                    "-f", "null", "-"}) == 0;
}

void BM_BareDecode(benchmark::State& state) {
  auto& f = fixture();
  for (auto _ : state)
    if (!bare_decode(f)) state.SkipWithError("bare decode failed");
  peak_memory(state);
}

// The media half of the analysis stage (probe, frame index, the mono track,
// the FLAC and its samples, the priming check) in bare decodes: each
// round runs one bare decode beside the work, in the same run, and both are
// counted in processor time ("bare_decodes"; "wall_bare_decodes" is the
// same by the wall clock, meaningful on an idle machine). The stage's way
// lists the audio's packets and priming in the frame index's read of the
// file and takes the FLAC's samples from its decode; the earlier way
// ("separate_scans_*"), which runs ffprobe twice more for them and reads the
// FLAC back, runs in the same rounds, the two taking turns to go first.
bool media_work(const Fixture& f, bool one_scan) {
  decode::MediaInfo m;
  m.path = f.src;
  auto probed = probe::probe(f.tools, f.src, nullptr);
  bool indexed = false;
  std::optional<bool> jumps;
  bool primed = false;
  if (one_scan) {
    auto both = index::build_frame_index_with_audio(f.tools, f.src, 0, 1,
                                                    std::chrono::seconds(1800), nullptr);
    indexed = primed = both.has_value();
    if (both) jumps = decode::audio_packets_jump(f.audio, both->audio_packets);
  } else {
    indexed = index::build_frame_index(f.tools, f.src, 0, std::chrono::seconds(1800), nullptr)
                  .has_value();
  }
  // The stage's way also takes the FLAC's samples from the same decode,
  // where the earlier way read them back from the FLAC with one more run.
  std::vector<float> samples;
  auto mono = decode::decode_mono_and_flac(f.tools, m, f.audio, f.dir / "analysis_16k.flac",
                                           nullptr, nullptr, jumps, one_scan ? &samples : nullptr);
  if (mono && !one_scan &&
      !decode::read_analysis_flac(f.tools, f.dir / "analysis_16k.flac", nullptr))
    return false;
  if (!one_scan) primed = decode::probe_priming(f.tools, f.src, f.audio, nullptr).has_value();
  return probed && indexed && mono && primed;
}

void BM_AnalysisMediaWork(benchmark::State& state) {
  auto& f = fixture();
  struct Tally {
    double wall = 0.0, cpu = 0.0;
  } one, two, bare;
  auto timed = [&](Tally& t, auto&& work) {
    const double c0 = cpu_seconds();
    auto t0 = std::chrono::steady_clock::now();
    if (!work()) state.SkipWithError("media work failed");
    t.wall += std::chrono::duration<double>(std::chrono::steady_clock::now() - t0).count();
    t.cpu += cpu_seconds() - c0;
  };
  int round = 0;
  for (auto _ : state) {
    const bool one_first = round++ % 2 == 0;
    timed(one_first ? one : two, [&] { return media_work(f, one_first); });
    timed(one_first ? two : one, [&] { return media_work(f, !one_first); });
    timed(bare, [&] { return bare_decode(f); });
  }
  auto ratio = [](double a, double b) { return b > 0 ? a / b : 0.0; };
  state.counters["bare_decodes"] = ratio(one.cpu, bare.cpu);
  state.counters["wall_bare_decodes"] = ratio(one.wall, bare.wall);
  state.counters["separate_scans_bare_decodes"] = ratio(two.cpu, bare.cpu);
  state.counters["separate_scans_wall_bare_decodes"] = ratio(two.wall, bare.wall);
  peak_memory(state);
}

void BM_HashFile(benchmark::State& state) {
  for (auto _ : state)
    if (!probe::hash_file(fixture().src)) state.SkipWithError("hash failed");
  state.SetBytesProcessed(state.iterations() * static_cast<int64_t>(fs::file_size(fixture().src)));
}

void BM_Probe(benchmark::State& state) {
  auto& f = fixture();
  for (auto _ : state) {
    auto m = probe::probe(f.tools, f.src, nullptr);
    if (!m) state.SkipWithError(m.error().message().c_str());
  }
}

void BM_FrameIndex(benchmark::State& state) {
  auto& f = fixture();
  for (auto _ : state) {
    auto idx = index::build_frame_index(f.tools, f.src, 0, std::chrono::seconds(1800), nullptr);
    if (!idx)
      state.SkipWithError(idx.error().message().c_str());
    else
      state.counters["frames"] = static_cast<double>(idx->size());
  }
}

// The frame index with the audio's packets and priming from the same read.
void BM_FrameIndexWithAudio(benchmark::State& state) {
  auto& f = fixture();
  for (auto _ : state) {
    auto both = index::build_frame_index_with_audio(f.tools, f.src, 0, 1,
                                                    std::chrono::seconds(1800), nullptr);
    if (!both)
      state.SkipWithError(both.error().message().c_str());
    else
      benchmark::DoNotOptimize(decode::audio_packets_jump(f.audio, both->audio_packets));
  }
}

void BM_AudioHasJumps(benchmark::State& state) {
  auto& f = fixture();
  for (auto _ : state)
    if (!decode::audio_has_jumps(f.tools, f.src, f.audio, nullptr)) state.SkipWithError("failed");
}

void BM_DecodePcm(benchmark::State& state) {
  auto& f = fixture();
  for (auto _ : state) {
    std::uint64_t n = 0;
    auto r = decode::decode_pcm(f.tools, f.src, f.audio, nullptr,
                                [&](std::span<const float> s) { n += s.size(); });
    if (!r) state.SkipWithError(r.error().message().c_str());
    benchmark::DoNotOptimize(n);
  }
  peak_memory(state);
}

void BM_DecodeMono(benchmark::State& state) {
  auto& f = fixture();
  decode::MediaInfo m;
  m.path = f.src;
  for (auto _ : state) {
    auto r = decode::decode_mono_progress(f.tools, m, f.audio, nullptr, [](float) {});
    if (!r)
      state.SkipWithError(r.error().message().c_str());
    else
      state.counters["samples"] = static_cast<double>(r->samples.size());
  }
  peak_memory(state);
}

void BM_AnalysisFlac(benchmark::State& state) {
  auto& f = fixture();
  for (auto _ : state) {
    auto r =
        decode::write_analysis_flac(f.tools, f.src, f.audio, f.dir / "analysis_16k.flac", nullptr);
    if (!r) state.SkipWithError(r.error().message().c_str());
  }
  peak_memory(state);
}

#define MEDIA_BENCH(fn) BENCHMARK(fn)->Unit(benchmark::kMillisecond)->UseRealTime()->Iterations(3)

MEDIA_BENCH(BM_BareDecode);
MEDIA_BENCH(BM_HashFile);
MEDIA_BENCH(BM_Probe);
MEDIA_BENCH(BM_FrameIndex);
MEDIA_BENCH(BM_AudioHasJumps);
MEDIA_BENCH(BM_DecodePcm);
MEDIA_BENCH(BM_DecodeMono);
MEDIA_BENCH(BM_AnalysisFlac);
MEDIA_BENCH(BM_FrameIndexWithAudio);
// An even number of rounds, so that each way goes first equally often.
BENCHMARK(BM_AnalysisMediaWork)->Unit(benchmark::kMillisecond)->UseRealTime()->Iterations(4);

}  // namespace
