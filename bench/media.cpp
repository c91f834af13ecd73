// Media tools on a 10-minute 1080p30 H.264/AAC file made here with ffmpeg:
// probing (hashing included), the frame index, the packet check,
// decoding and the analysis FLAC, beside the bare decode bound
// `ffmpeg -i SRC -map 0:a -f null -` timed in the same run.

#include <benchmark/benchmark.h>
#include <fcntl.h>
#include <spawn.h>
#include <sys/resource.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cstdlib>
#include <filesystem>
#include <string>
#include <vector>

#include "vx_media/decode.hpp"
#include "vx_media/index.hpp"
#include "vx_media/probe.hpp"
#include "vx_media/sidecar.hpp"

extern char** environ;

namespace {

using namespace vx_media;
namespace fs = std::filesystem;

int run_quiet(std::vector<std::string> argv) {
  std::vector<char*> c;
  for (auto& a : argv) c.push_back(a.data());
  c.push_back(nullptr);
  posix_spawn_file_actions_t fa;
  posix_spawn_file_actions_init(&fa);
  posix_spawn_file_actions_addopen(&fa, 0, "/dev/null", O_RDONLY, 0);
  posix_spawn_file_actions_addopen(&fa, 1, "/dev/null", O_WRONLY, 0);
  pid_t pid;
  if (posix_spawn(&pid, c[0], &fa, nullptr, c.data(), environ) != 0) return -1;
  posix_spawn_file_actions_destroy(&fa);
  int status = 0;
  waitpid(pid, &status, 0);
  return WIFEXITED(status) ? WEXITSTATUS(status) : -1;
}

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

void BM_BareDecode(benchmark::State& state) {
  auto& f = fixture();
  for (auto _ : state)
    if (run_quiet({f.tools.ffmpeg().string(), "-v", "error", "-i", f.src.string(), "-map", "0:a",
                   "-f", "null", "-"}) != 0)
      state.SkipWithError("bare decode failed");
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

}  // namespace
