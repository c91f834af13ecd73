// An edited preview of a 10-minute 1080p30 talk (60 keeps of 8 seconds)
// rendered by the segment assembly (segments on parallel workers, joined by
// stream copy with the sound) and, in the same run, by one plain ffmpeg pass
// that trims the same keeps from the source and concatenates them, encoded
// with the ranges' own encoder arguments. Both are timed by the wall clock
// ("assembly_s", "plain_s", "ratio"), and their children's processor time
// is said beside ("assembly_cpu_s", "plain_cpu_s"): on a busy machine the
// wall clock shows the load as much as the work. The frames are compared in a lossless
// run: every segment's graph and the plain pass write framemd5 lists of the
// frames they would encode, and "frames_match" is 1 when the hashes agree in
// order. VX_BENCH_ASSEMBLE_KEEPS sets a smaller number of keeps (the talk
// shortens with it) for a run of a few minutes.

#include <benchmark/benchmark.h>
#include <sys/resource.h>
#include <unistd.h>

#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <mutex>
#include <sstream>
#include <string>
#include <thread>
#include <vector>

#include "support.hpp"
#include "vx_core/files.hpp"
#include "vx_media/index.hpp"
#include "vx_media/probe.hpp"
#include "vx_media/sidecar.hpp"
#include "vx_render/graph.hpp"
#include "vx_render/kept_frames.hpp"
#include "vx_render/request.hpp"
#include "vx_render/segments.hpp"
#include "vx_render/splice.hpp"

namespace bench_assemble {

namespace fs = std::filesystem;
namespace seg = vx_render::segments;
namespace splice = vx_render::splice;
using bench_support::run_quiet;

int keeps_from_environment() {
  const char* text = std::getenv("VX_BENCH_ASSEMBLE_KEEPS");
  const int n = text != nullptr ? std::atoi(text) : 0;
  return n > 0 && n <= 60 ? n : 60;
}
const int kKeeps = keeps_from_environment();
constexpr int kKeepSeconds = 8;
constexpr int kStride = 10;  // seconds from one keep's start to the next

struct Fixture {
  fs::path dir;
  vx_media::sidecar::Sidecar tools{"/usr/bin/ffmpeg", "/usr/bin/ffprobe"};
  seg::AssembleJob job;

  Fixture() {
    if (auto found = vx_media::sidecar::Sidecar::locate()) tools = *found;
    dir = fs::temp_directory_path() / ("vantrel-bench-assemble-" + std::to_string(getpid()));
    fs::create_directories(dir);
    const fs::path src = dir / "talk.mp4";
    // Camera-like: a moving test picture with grain, a keyframe every two
    // seconds.
    if (run_quiet({tools.ffmpeg().string(),
                   "-nostdin",
                   "-v",
                   "error",
                   "-f",
                   "lavfi",
                   "-i",
                   "testsrc2=s=1920x1080:r=30:d=" + std::to_string(kKeeps * kStride) +
                       ",noise=alls=12:allf=t",
                   "-f",
                   "lavfi",
                   "-i",
                   "sine=f=440:sample_rate=48000:d=" + std::to_string(kKeeps * kStride),
                   "-c:v",
                   "libx264",
                   "-preset",
                   "ultrafast",
                   "-crf",
                   "23",
                   "-g",
                   "60",
                   "-pix_fmt",
                   "yuv420p",
                   "-color_primaries",
                   "bt709",
                   "-color_trc",
                   "bt709",
                   "-colorspace",
                   "bt709",
                   "-color_range",
                   "tv",
                   "-c:a",
                   "aac",
                   "-shortest",
                   src.string()}) != 0)
      std::abort();
    auto media = vx_media::probe::probe(tools, src, nullptr);
    if (!media) std::abort();
    auto index = vx_media::index::build_frame_index(tools, src, media->video->index,
                                                    std::chrono::seconds(1800), nullptr);
    if (!index) std::abort();
    const auto& pts = index->pts();
    job.runner = &tools;
    job.source = *media;
    job.frames = pts;
    job.plan.fps = *vx_core::time::FrameRate::from_parts(30, 1);
    job.plan.source_rate = *vx_core::time::SampleRate::make(48000);
    for (int k = 0; k < kKeeps; ++k) {
      const std::int64_t s = k * kStride + 1;
      const std::int64_t e = s + kKeepSeconds;
      job.plan.keeps.push_back({{s * 48000},
                                {e * 48000},
                                pts[static_cast<std::size_t>(s * 30)],
                                pts[static_cast<std::size_t>(e * 30)]});
    }
    job.audio_samples = static_cast<std::uint64_t>(kKeeps) * kKeepSeconds * 48000;
    job.edited_audio = dir / "edit.wav";
    if (run_quiet({tools.ffmpeg().string(), "-nostdin", "-v", "error", "-f", "lavfi", "-i",
                   "sine=f=330:r=48000", "-af",
                   "atrim=end_sample=" + std::to_string(job.audio_samples), "-c:a", "pcm_s16le",
                   job.edited_audio.string()}) != 0)
      std::abort();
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
[[maybe_unused]] const bool made = (fixture(), true);

// The plain pass's arguments up to its output: one input per keep, trimmed
// by input seeking, concatenated, scaled as the preview is.
std::vector<std::string> plain_args(const Fixture& f, const fs::path& graph_file, bool sound) {
  std::vector<std::string> a{"-v", "error", "-xerror"};
  std::string graph;
  for (int k = 0; k < kKeeps; ++k) {
    a.insert(a.end(), {"-ss", std::to_string(k * kStride + 1), "-t", std::to_string(kKeepSeconds),
                       "-i", f.job.source.path.string()});
    graph += "[" + std::to_string(k) + ":v]";
  }
  if (sound) a.insert(a.end(), {"-i", f.job.edited_audio.string()});
  graph += "concat=n=" + std::to_string(kKeeps) + ":v=1:a=0," +
           vx_render::video::preview_scale("") + "[v]";
  std::ofstream(graph_file) << graph;
  a.insert(a.end(), {"-/filter_complex", graph_file.string(), "-map", "[v]"});
  return a;
}

double seconds_since(std::chrono::steady_clock::time_point t) {
  return std::chrono::duration<double>(std::chrono::steady_clock::now() - t).count();
}

double load_average() {
  double one = 0;
  return getloadavg(&one, 1) == 1 ? one : 0;
}

// Processor time of the finished children (user and system): what a pass
// costs whatever else the machine runs at the same time.
double children_cpu_s() {
  rusage u{};
  getrusage(RUSAGE_CHILDREN, &u);
  const auto s = [](const timeval& t) { return double(t.tv_sec) + double(t.tv_usec) * 1e-6; };
  return s(u.ru_utime) + s(u.ru_stime);
}

std::vector<std::string> framemd5_hashes(const fs::path& file) {
  std::vector<std::string> out;
  std::ifstream in(file);
  for (std::string line; std::getline(in, line);) {
    if (line.empty() || line[0] == '#') continue;
    out.push_back(line.substr(line.rfind(',') + 1));
  }
  return out;
}

vx_media::sidecar::RunOptions bench_options(const fs::path& path) {
  vx_media::sidecar::RunOptions o;
  o.stage = "bench";
  o.path = path;
  o.timeout = std::chrono::hours(2);
  return o;
}

// The frames every segment's graph hands its encoder, in output order.
std::vector<std::string> segment_hashes(Fixture& f) {
  const auto& v = *f.job.source.video;
  const auto times = vx_render::video::output_frame_times(f.job.plan, v, f.job.frames);
  const auto segments = seg::partition(f.job.plan, f.job.frames, {});
  splice::RangeInputs in{&f.tools, f.job.source, f.job.plan, f.job.frames, {}, nullptr, {}, {}};
  std::vector<std::vector<std::string>> per(segments.size());
  std::mutex lock;
  std::size_t next = 0;
  bool ok = true;
  std::vector<std::jthread> pool;
  for (int w = 0; w < 4; ++w)
    pool.emplace_back([&] {
      for (;;) {
        std::size_t i;
        {
          std::lock_guard g(lock);
          if (next == segments.size()) return;
          i = next++;
        }
        const fs::path work = f.dir / ("md5_" + std::to_string(i));
        fs::create_directories(work);
        auto run = splice::range_run(in, times, segments[i].first, segments[i].second,
                                     v.time_base.get().den(), work / "x.mp4", work);
        if (!run) {
          std::lock_guard g(lock);
          ok = false;
          return;
        }
        std::ofstream(work / "segment_graph.txt") << run->graph;
        auto& a = run->args;
        const auto frames_at = std::find(a.begin(), a.end(), "-frames:v");
        a.erase(frames_at + 2, a.end());
        a.insert(a.end(), {"-f", "framemd5", (work / "md5.txt").string()});
        auto done =
            f.tools.run(vx_media::sidecar::Tool::Ffmpeg, a, bench_options(f.job.source.path));
        std::lock_guard g(lock);
        if (!done) ok = false;
        per[i] = framemd5_hashes(work / "md5.txt");
      }
    });
  pool.clear();
  std::vector<std::string> all;
  if (!ok) return all;
  for (auto& p : per) all.insert(all.end(), p.begin(), p.end());
  return all;
}

void BM_AssembleVersusPlainPass(benchmark::State& state) {
  auto& f = fixture();
  const auto enc = splice::range_encoder_args(f.job.source, double(kKeeps * kKeepSeconds));
  if (!enc) {
    state.SkipWithError(enc.error().message().c_str());
    return;
  }
  double assembly_s = 0, plain_s = 0, assembly_cpu = 0, plain_cpu = 0;
  int round = 0;
  for (auto _ : state) {
    ++round;
    seg::AssembleJob job = f.job;
    job.segments_dir = f.dir / ("segments" + std::to_string(round));
    job.work_dir = f.dir / ("work" + std::to_string(round));
    job.output = f.dir / ("assembled" + std::to_string(round) + ".mp4");
    auto t0 = std::chrono::steady_clock::now();
    auto c0 = children_cpu_s();
    auto done = seg::assemble(job, "bench");
    assembly_s += seconds_since(t0);
    assembly_cpu += children_cpu_s() - c0;
    std::fprintf(stderr, "assembly %.1f s\n", assembly_s / round);
    if (!done) {
      state.SkipWithError(done.error().message().c_str());
      return;
    }

    auto a = plain_args(f, f.dir / "plain_graph.txt", true);
    a.insert(a.end(), {"-map", std::to_string(kKeeps) + ":a"});
    a.insert(a.end(), enc->begin(), enc->end());
    a.insert(a.end(), {"-c:a", "aac", "-b:a", "128k", "-ar", "48000", "-movflags", "+faststart",
                       "-f", "mp4", (f.dir / ("plain" + std::to_string(round) + ".mp4")).string()});
    t0 = std::chrono::steady_clock::now();
    c0 = children_cpu_s();
    auto plain = f.tools.run(vx_media::sidecar::Tool::Ffmpeg, a, bench_options(f.job.source.path));
    plain_s += seconds_since(t0);
    plain_cpu += children_cpu_s() - c0;
    if (!plain) {
      state.SkipWithError(plain.error().message().c_str());
      return;
    }
  }
  // Said at once: the lossless comparison below takes a while.
  std::fprintf(stderr,
               "assembly %.1f s, plain pass %.1f s, ratio %.3f; processor time %.1f s and %.1f s, "
               "load %.1f\n",
               assembly_s / round, plain_s / round, plain_s > 0 ? assembly_s / plain_s : 0.0,
               assembly_cpu / round, plain_cpu / round, load_average());
  state.counters["assembly_cpu_s"] = assembly_cpu / round;
  state.counters["plain_cpu_s"] = plain_cpu / round;
  state.counters["assembly_s"] = assembly_s / round;
  state.counters["plain_s"] = plain_s / round;
  state.counters["ratio"] = plain_s > 0 ? assembly_s / plain_s : 0;

  auto ours = segment_hashes(f);
  auto a = plain_args(f, f.dir / "plain_graph.txt", false);
  a.insert(a.end(), {"-f", "framemd5", (f.dir / "plain_md5.txt").string()});
  auto plain = f.tools.run(vx_media::sidecar::Tool::Ffmpeg, a, bench_options(f.job.source.path));
  const auto theirs = plain ? framemd5_hashes(f.dir / "plain_md5.txt") : std::vector<std::string>{};
  const bool match = !ours.empty() && ours == theirs;
  std::fprintf(stderr, "framemd5: %zu frames assembled, %zu in the plain pass, %s\n", ours.size(),
               theirs.size(), match ? "identical" : "different");
  state.counters["frames"] = static_cast<double>(ours.size());
  state.counters["frames_match"] = match ? 1 : 0;
}
BENCHMARK(BM_AssembleVersusPlainPass)->Iterations(1)->Unit(benchmark::kSecond)->UseRealTime();

}  // namespace bench_assemble
