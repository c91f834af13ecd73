#include <fmt/format.h>

#include <algorithm>
#include <atomic>
#include <charconv>
#include <chrono>
#include <system_error>
#include <thread>
#include <utility>
#include <vector>

#include "vx_core/env.hpp"
#include "vx_core/files.hpp"
#include "vx_looks/corner/corner_render.hpp"
#include "vx_media/concat.hpp"
#include "vx_render/encoder.hpp"
#include "vx_render/plate.hpp"
#include "vx_render/resample.hpp"
#include "vx_render/verify.hpp"

namespace vx_jobs::corner::render {

namespace fs = std::filesystem;
namespace video = vx_render::video;
using vx_media::sidecar::RunOptions;
using vx_media::sidecar::Tool;

namespace {

constexpr auto kRunLimit = std::chrono::seconds(3600);

bool keep_parts() {
  return vx_core::env::var_os("VANTREL_CORNER_KEEP_PARTS").has_value();
}

std::string io_text(const std::error_code& ec) {
  return ec.message();
}

struct Shared {
  std::vector<std::string> encoder;  // after the graph and mapping
  std::string pix_fmt;
  std::uint32_t threads = 2;
  std::atomic<std::uint64_t> done{0};
};

std::expected<fs::path, std::string> chunk(const CornerRender& job, Shared& shared, std::size_t i,
                                           std::uint64_t s, std::uint64_t e) {
  const fs::path out = job.work_dir / fmt::format("corner_chunk_{}.{}", i, "mov");
  std::error_code ignored;
  fs::remove(out, ignored);
  std::vector<std::string> inputs;
  const std::string graph = chunk_graph(job, s, e, shared.pix_fmt, inputs);
  const fs::path graph_file = job.work_dir / fmt::format("corner_graph_{}.txt", i);
  if (auto w = vx_core::files::write_atomic(graph_file, graph); !w)
    return std::unexpected(w.error().text());
  std::string listed;
  for (const auto& a : inputs) listed += (listed.empty() ? "" : "\n") + a;
  (void)vx_core::files::write_atomic(job.work_dir / fmt::format("corner_inputs_{}.txt", i), listed);

  std::vector<std::string> args{"-nostdin", "-v", "error", "-xerror"};
  args.insert(args.end(), inputs.begin(), inputs.end());
  args.insert(args.end(), {"-/filter_complex", graph_file.string(), "-map", "[v]", "-an"});
  args.insert(args.end(), shared.encoder.begin(), shared.encoder.end());
  args.insert(args.end(), {"-fps_mode", "passthrough", "-f", "mov", out.string()});

  RunOptions options;
  options.stage = "rendering";
  options.path = job.media.path;
  options.cancel = job.cancel;
  options.timeout = kRunLimit;
  if (job.subtitles) options.filter_files = job.subtitles->files();
  options.stdin_writer = [&](vx_media::sidecar::StdinWriter& writer) {
    return feed_speaker(job, s, e, shared.threads, true, writer, shared.done);
  };
  auto ran = job.tools->run_streaming(
      Tool::Ffmpeg, args, options,
      [](std::string_view) -> std::expected<void, std::string> { return {}; });
  if (!ran) return std::unexpected(ran.error().message());
  return out;
}

// The chunks one after another as the final run's video input. The chunks
// are QuickTime files for every output: the encoders here write B-frames,
// whose times a raw elementary stream does not keep, so a byte-joined
// stream would reach the muxer out of order.
std::expected<std::vector<std::string>, std::string> joined_input(
    const CornerRender& job, const std::vector<fs::path>& parts) {
  std::vector<vx_media::concat::Entry> entries;
  for (const auto& p : parts) {
    // A relative name would be read from the list's own folder.
    std::error_code ec;
    fs::path absolute = fs::absolute(p, ec);
    entries.push_back({ec ? p : std::move(absolute), std::nullopt});
  }
  auto list = vx_media::concat::list(entries);
  if (!list) {
    const std::string name = parts[list.error().entry].string();
    if (list.error().why == vx_media::concat::Refused::Why::line_break)
      return std::unexpected(fmt::format("a chunk's name has a line break: {}", name));
    return std::unexpected(fmt::format("a chunk's name isn't an absolute path: {}", name));
  }
  const fs::path list_file = job.work_dir / "corner_chunks.txt";
  if (auto w = vx_core::files::write_atomic(list_file, *list); !w)
    return std::unexpected(w.error().text());
  return std::vector<std::string>{"-f", "concat", "-safe", "0", "-i", list_file.string()};
}

}  // namespace

std::uint64_t parse_chunks(std::optional<std::string_view> value) {
  if (!value) return 1;
  std::string_view s = *value;
  if (s.starts_with('+')) s.remove_prefix(1);
  std::uint64_t n = 0;
  const auto [end, ec] = std::from_chars(s.data(), s.data() + s.size(), n);
  if (s.empty() || ec != std::errc() || end != s.data() + s.size() || n == 0) return 1;
  return n;
}

std::uint64_t default_chunks() {
  const auto v = vx_core::env::var("VANTREL_CORNER_CHUNKS");
  return v ? parse_chunks(*v) : 1;
}

std::expected<CornerRendered, std::string> render(const CornerRender& given,
                                                  const std::function<void(float)>& progress) {
  auto report = [&](float f) {
    if (progress) progress(f);
  };
  if (!given.media.video) return std::unexpected(std::string("no video"));
  // Every chunk draws the speaker from one geometry, measured once.
  const CornerRender job = with_geometry(given);
  const auto frames = static_cast<std::uint64_t>(job.layout.cut.frames);
  const auto [num, den] = job.layout.cut.fps;
  auto target = *job.media.video;
  target.pix_fmt = "yuv420p";
  const double seconds = num > 0 ? double(frames) * double(den) / double(num) : 0;
  auto enc = video::encoder(job.choice, target, job.media, seconds);
  if (!enc) return std::unexpected(enc.error().message());
  Shared shared;
  shared.encoder = enc->args;
  shared.pix_fmt = enc->pix_fmt;
  if (!job.mp4)
    shared.encoder.insert(shared.encoder.end(), {"-color_primaries", "bt709", "-color_trc", "bt709",
                                                 "-colorspace", "bt709", "-color_range", "tv"});
  if (auto made = vx_core::files::create_folders(job.work_dir); !made)
    return std::unexpected(made.error().text());
  const std::uint64_t n =
      job.chunks == 0
          ? 1
          : std::min<std::uint64_t>({job.chunks, std::max<std::uint64_t>(frames, 1), 8});
  const auto ranges = chunk_ranges(static_cast<std::int64_t>(frames), static_cast<std::int64_t>(n),
                                   0, static_cast<std::int64_t>(n));
  if (ranges.empty()) return std::unexpected(std::string("the corner layout has no frames"));
  std::vector<std::string> tag;
  if (auto t = std::find(shared.encoder.begin(), shared.encoder.end(), "-tag:v");
      t != shared.encoder.end() && t + 1 != shared.encoder.end()) {
    tag = {*t, *(t + 1)};
    shared.encoder.erase(t, t + 2);
  }
  const unsigned cores = std::thread::hardware_concurrency();
  shared.threads = std::max<std::uint32_t>(
      2, (cores == 0 ? 8 : cores) / static_cast<std::uint32_t>(ranges.size()));

  std::vector<std::expected<fs::path, std::string>> results(ranges.size(),
                                                            std::unexpected(std::string()));
  std::atomic<std::size_t> finished{0};
  {
    std::vector<std::jthread> workers;
    for (std::size_t i = 0; i < ranges.size(); ++i)
      workers.emplace_back([&, i] {
        results[i] = chunk(job, shared, i, static_cast<std::uint64_t>(ranges[i].first),
                           static_cast<std::uint64_t>(ranges[i].second));
        ++finished;
      });
    while (finished.load() < ranges.size()) {
      report(static_cast<float>(double(shared.done.load()) * 0.95 /
                                double(std::max<std::uint64_t>(frames, 1))));
      std::this_thread::sleep_for(std::chrono::milliseconds(100));
    }
  }
  std::vector<fs::path> parts;
  for (auto& r : results) {
    if (!r) return std::unexpected(r.error());
    parts.push_back(*r);
  }
  auto video_in = joined_input(job, parts);
  if (!video_in) return std::unexpected(video_in.error());
  fs::path audio = job.audio;
  auto samples = static_cast<std::int64_t>(job.audio_samples);
  if (job.mp4) {
    auto resampled = video::resample_48k(*job.tools, job.audio, job.work_dir,
                                         job.plan.source_rate.get(), samples, job.media.path);
    if (!resampled) return std::unexpected(resampled.error().message());
    audio = resampled->first;
    samples = resampled->second;
  }
  const fs::path part = vx_core::files::temporary_beside(job.output);
  std::error_code ignored;
  fs::remove(part, ignored);
  std::vector<std::string> args{"-v", "error", "-xerror"};
  args.insert(args.end(), video_in->begin(), video_in->end());
  args.insert(args.end(), {"-i", audio.string(), "-map", "0:v", "-map", "1:a", "-c:v", "copy"});
  args.insert(args.end(), tag.begin(), tag.end());
  if (job.mp4)
    args.insert(args.end(), {"-c:a", "aac", "-b:a", "320k", "-ar", "48000", "-movflags",
                             "+faststart", "-movie_timescale", "48000", "-f", "mp4"});
  else
    args.insert(args.end(), {"-c:a", job.audio_codec, "-f", "mov"});
  args.push_back(part.string());
  RunOptions options;
  options.stage = "rendering";
  options.path = job.media.path;
  options.timeout = kRunLimit;
  auto ran = job.tools->run_streaming(
      Tool::Ffmpeg, args, options,
      [](std::string_view) -> std::expected<void, std::string> { return {}; });
  if (!ran) {
    fs::remove(part, ignored);
    return std::unexpected(ran.error().message());
  }
  if (!keep_parts()) {
    for (const auto& p : parts) fs::remove(p, ignored);
  }
  report(0.97f);
  video::OutputExpectation expect;
  expect.audio_codec = job.mp4 ? "aac" : job.audio_codec;
  expect.primaries = expect.transfer = expect.matrix = "bt709";
  expect.range = "tv";
  expect.pix_fmt = shared.pix_fmt;
  expect.frames = frames;
  expect.audio_samples = static_cast<std::uint64_t>(samples);
  expect.check_size = true;
  expect.width = job.canvas.width;
  expect.height = job.canvas.height;
  expect.mp4_audio = job.mp4;
  if (auto checked = video::verify(*job.tools, part, expect); !checked) {
    if (!keep_parts()) fs::remove(part, ignored);
    return std::unexpected(fmt::format("the export didn't verify: {}", checked.error()));
  }
  std::error_code ec;
  fs::rename(part, job.output, ec);
  if (ec) return std::unexpected(io_text(ec));
  report(1.0f);
  return CornerRendered{frames, enc->label};
}

}  // namespace vx_jobs::corner::render
