#include <fmt/format.h>

#include <algorithm>
#include <cmath>
#include <system_error>

#include "vx_core/files.hpp"
#include "vx_core/int128.hpp"
#include "vx_pipeline/combine.hpp"
#include "vx_pipeline/photos.hpp"
#include "vx_media/decode.hpp"
#include "vx_media/sidecar.hpp"

namespace vx_jobs::combine {
namespace {

using vx_core::schema::media::MediaInfo;
using vx_core::schema::media::VideoInfo;

std::optional<vx_core::rational::Rational> stream_rate(const VideoInfo& v) {
  if (v.avg_frame_rate && v.avg_frame_rate->num() > 0) return v.avg_frame_rate;
  if (v.r_frame_rate && v.r_frame_rate->num() > 0) return v.r_frame_rate;
  return std::nullopt;
}

std::uint32_t channels_of(std::uint32_t channels) {
  return std::clamp(channels, 1u, 2u);
}

// The canvas of the first recording, its audio agreed by all of them.
std::expected<Canvas, std::string> derived_canvas(const std::vector<Recording>& clips, bool copy) {
  const VideoInfo& first = *clips.front().second.video;
  auto rate = stream_rate(first);
  if (!rate) return std::unexpected("the first clip has no frame rate");
  Canvas canvas;
  canvas.fps = {rate->num(), rate->den()};
  if (!copy || first.is_vfr) canvas.fps = nearest_standard_rate(rate->num(), rate->den());
  auto [w, h] = displayed_size(first);
  canvas.width = w;
  canvas.height = h;
  const vx_core::schema::media::AudioInfo* reference = nullptr;
  bool all = true;
  for (const auto& [entry, media] : clips) {
    if (media.audio.empty()) {
      all = false;
    } else if (reference == nullptr) {
      reference = &media.audio.front();
    }
  }
  if (reference == nullptr) {
    canvas.sample_rate = 48000;
    canvas.channels = 1;
    return canvas;
  }
  bool agree = all && std::all_of(clips.begin(), clips.end(), [&](const Recording& r) {
                 return r.second.audio.front().sample_rate == reference->sample_rate &&
                        r.second.audio.front().channels == reference->channels;
               });
  canvas.sample_rate = agree ? reference->sample_rate.get() : 48000;
  canvas.channels = agree ? channels_of(reference->channels) : 2;
  return canvas;
}

std::int64_t sample_at(std::int64_t frame, const Canvas& canvas) {
  return *sample_of_frame(frame, canvas.sample_rate, canvas.fps);
}

std::string six_decimals(double v) {
  return fmt::format("{:.6f}", v);
}

}  // namespace

std::int64_t frames_in(const MediaInfo& media, const Canvas& canvas) {
  double d = 0;
  if (media.video && media.video->duration_ts) {
    auto tb = media.video->time_base.get();
    d = static_cast<double>(*media.video->duration_ts) * static_cast<double>(tb.num()) /
        static_cast<double>(tb.den());
  }
  if (!(d > 0)) d = media.duration_pts ? static_cast<double>(*media.duration_pts) / 1e6 : 0.0;
  double frames =
      std::round(d * static_cast<double>(canvas.fps[0]) / static_cast<double>(canvas.fps[1]));
  return std::max<std::int64_t>(static_cast<std::int64_t>(frames), 1);
}

std::vector<std::int64_t> clip_frames(const std::vector<Recording>& clips,
                                      const std::array<std::int64_t, 2>& fps) {
  Canvas canvas;
  canvas.fps = fps;
  std::vector<std::int64_t> out;
  out.reserve(clips.size());
  for (const auto& [entry, media] : clips)
    out.push_back(entry.range ? entry.range->frames : frames_in(media, canvas));
  return out;
}

std::vector<MediaInfo> clip_media(const std::vector<Recording>& clips) {
  std::vector<MediaInfo> out;
  out.reserve(clips.size());
  for (const auto& clip : clips) out.push_back(clip.second);
  return out;
}

std::vector<std::filesystem::path> source_paths(const std::vector<BuiltClip>& clips) {
  std::vector<std::filesystem::path> out;
  out.reserve(clips.size());
  for (const BuiltClip& clip : clips) out.push_back(clip.path);
  return out;
}

std::array<std::int64_t, 2> nearest_standard_rate(std::int64_t num, std::int64_t den) {
  const double x = static_cast<double>(num) / static_cast<double>(den <= 1 ? 1 : den);
  constexpr std::array<std::array<std::int64_t, 2>, 9> kRates = {{{24000, 1001},
                                                                  {24, 1},
                                                                  {25, 1},
                                                                  {30000, 1001},
                                                                  {30, 1},
                                                                  {50, 1},
                                                                  {60000, 1001},
                                                                  {60, 1},
                                                                  {120, 1}}};
  auto best = kRates[0];
  double best_distance = std::abs(x - 24000.0 / 1001.0);
  for (const auto& rate : kRates) {
    double distance = std::abs(x - static_cast<double>(rate[0]) / static_cast<double>(rate[1]));
    if (distance < best_distance) {
      best = rate;
      best_distance = distance;
    }
  }
  return best;
}

std::expected<Built, std::string> build_in(const vx_media::sidecar::Sidecar& tools,
                                           const std::vector<Recording>& clips,
                                           const std::optional<Canvas>& given,
                                           const std::filesystem::path& output,
                                           const std::function<void(float)>& progress) {
  if (clips.empty()) return std::unexpected("no clips to combine");
  if (!clips.front().second.video) return std::unexpected("the first clip has no picture");
  const bool copy = copy_mode(clips, given);
  Canvas canvas;
  if (given) {
    canvas = *given;
  } else {
    auto derived = derived_canvas(clips, copy);
    if (!derived) return std::unexpected(derived.error());
    canvas = *derived;
  }

  Built built{std::string(kVersion), copy ? "copy" : "normalized", canvas, {}};
  std::int64_t next = 0;
  const std::vector<std::int64_t> lengths = clip_frames(clips, canvas.fps);
  for (std::size_t k = 0; k < clips.size(); ++k) {
    const auto& [entry, media] = clips[k];
    if (!media.video) return std::unexpected(fmt::format("{} has no picture", entry.name));
    BuiltClip clip;
    clip.path = entry.path;
    clip.name = entry.name;
    clip.media = media;
    clip.range = entry.range;
    clip.start_frame = next;
    clip.frames = lengths[k];
    clip.start_sample = sample_at(next, canvas);
    clip.samples = sample_at(next + clip.frames, canvas) - clip.start_sample;
    if (!copy) {
      const auto [w, h] = displayed_size(*media.video);
      // Only a recording of another shape needs its face found: the crop of
      // one within a percent of the canvas's shape moves nothing.
      const vx_core::i128 skew = static_cast<vx_core::i128>(h) * canvas.width -
                                 static_cast<vx_core::i128>(w) * canvas.height;
      const bool other_shape =
          100 * (skew < 0 ? -skew : skew) > static_cast<vx_core::i128>(w) * canvas.height;
      std::optional<Face> face;
      if (other_shape && !photos::is_still(entry.path)) face = face_of(entry.path);
      const Fill fill = fill_crop(w, h, canvas.width, canvas.height, face);
      clip.scale = fill.scale;
      clip.crop = fill.crop;
      if (face) clip.face = std::array{face->x, face->y};
    }
    auto tb = media.video->time_base.get();
    clip.source_start_s = static_cast<double>(media.video->start_pts) *
                          static_cast<double>(tb.num()) / static_cast<double>(tb.den());
    next += clip.frames;
    built.clips.push_back(std::move(clip));
  }
  const double total_s = static_cast<double>(next) * static_cast<double>(canvas.fps[1]) /
                         static_cast<double>(canvas.fps[0]);

  std::filesystem::path list_path = output;
  list_path.replace_extension("concat.txt");
  std::filesystem::path part = output;
  part.replace_extension("mov.part");

  std::vector<std::string> args = {"-v", "error"};
  const std::string layout = canvas.channels == 1 ? "mono" : "stereo";
  std::string graph;
  std::string joins;
  for (std::size_t k = 0; k < built.clips.size(); ++k) {
    const BuiltClip& clip = built.clips[k];
    const std::size_t input = copy ? k + 1 : k;
    const auto& media = clips[k].second;
    if (media.audio.empty()) {
      graph += fmt::format(
          "anullsrc=r={}:cl={},aformat=sample_fmts=fltp,atrim=end_sample={},asetpts=PTS-STARTPTS[a{"
          "}];",
          canvas.sample_rate, layout, clip.samples, k);
    } else {
      auto jumps =
          vx_media::decode::audio_has_jumps(tools, clip.path, media.audio.front(), nullptr);
      if (!jumps) return std::unexpected(jumps.error().message());
      std::int64_t start = clip.range ? sample_at(clip.range->from_frame, canvas) : 0;
      double fade_out = std::max(
          static_cast<double>(clip.samples) / static_cast<double>(canvas.sample_rate) - 0.003, 0.0);
      graph += fmt::format(
          "[{}:a:0]aresample={}{},aformat=sample_fmts=fltp:channel_layouts={},apad,atrim=start_"
          "sample={}:end_sample={},asetpts=PTS-STARTPTS,afade=t=in:d={},afade=t=out:st={}:d={}[a{}]"
          ";",
          input, canvas.sample_rate, *jumps ? ":async=1:min_hard_comp=0" : "", layout, start,
          start + clip.samples, "0.003", six_decimals(fade_out), "0.003", k);
    }
    if (!copy) {
      auto chain = clip_chain(clip, canvas);
      if (!chain) return std::unexpected(chain.error());
      graph += fmt::format("[{}:v:0]{}[v{}];", input, *chain, k);
      joins += fmt::format("[v{}][a{}]", k, k);
    } else {
      joins += fmt::format("[a{}]", k);
    }
  }
  const std::size_t n = built.clips.size();
  graph += joins + (copy ? fmt::format("concat=n={}:v=0:a=1[a]", n)
                         : fmt::format("concat=n={}:v=1:a=1[v][a]", n));

  // The folder first: the clip list is written into it.
  std::error_code ec;
  std::filesystem::remove(part, ec);
  std::filesystem::create_directories(output.parent_path(), ec);
  if (ec)
    return std::unexpected(
        fmt::format("creating {}: {}", output.parent_path().string(), ec.message()));
  if (copy) {
    auto list = concat_list(built.clips, canvas);
    if (!list) return std::unexpected(list.error());
    auto written = vx_core::files::write_atomic(list_path, *list);
    if (!written)
      return std::unexpected(fmt::format("writing the clip list: {}", written.error().detail));
    args.insert(args.end(), {"-f", "concat", "-safe", "0", "-i", list_path.string()});
  }
  for (const auto& clip : built.clips) args.insert(args.end(), {"-i", clip.path.string()});
  args.insert(args.end(), {"-filter_complex", graph});
  if (copy) {
    args.insert(args.end(), {"-map", "0:v:0", "-c:v", "copy"});
  } else {
    double kbits = std::max(static_cast<double>(canvas.width) * canvas.height *
                                static_cast<double>(canvas.fps[0]) /
                                static_cast<double>(canvas.fps[1]) * 0.25 / 1000.0,
                            8000.0);
    args.insert(args.end(),
                {"-map", "[v]", "-c:v", "hevc_videotoolbox", "-b:v",
                 fmt::format("{}k", static_cast<std::int64_t>(kbits)), "-tag:v", "hvc1", "-r",
                 fmt::format("{}/{}", canvas.fps[0], canvas.fps[1]), "-color_primaries", "bt709",
                 "-color_trc", "bt709", "-colorspace", "bt709", "-color_range", "tv"});
  }
  args.insert(args.end(), {"-map", "[a]", "-c:a", given ? "pcm_f32le" : "pcm_s24le", "-f", "mov",
                           part.string()});

  vx_media::sidecar::RunOptions options;
  options.stage = "combining";
  options.path = output;
  options.timeout = std::chrono::seconds(21600);
  options.on_progress = vx_media::sidecar::time_progress(progress, total_s);
  auto ran = tools.run(vx_media::sidecar::Tool::Ffmpeg, args, std::move(options));
  std::filesystem::remove(list_path, ec);
  if (!ran) return std::unexpected(fmt::format("joining the clips: {}", ran.error().message()));
  std::filesystem::rename(part, output, ec);
  if (ec) return std::unexpected(fmt::format("saving the combined video: {}", ec.message()));
  return built;
}

}  // namespace vx_jobs::combine
