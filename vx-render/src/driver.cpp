#include "vx_render/driver.hpp"

#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <array>
#include <cstdio>
#include <sstream>

#include <fmt/format.h>

#include "vx_core/files.hpp"
#include "vx_core/log.hpp"
#include "vx_render/encoder.hpp"
#include "vx_render/graph.hpp"
#include "vx_render/kept_frames.hpp"
#include "vx_render/output.hpp"
#include "vx_render/resample.hpp"
#include "vx_render/support.hpp"
#include "vx_render/verify.hpp"
#include "vx_render/zoom_feed.hpp"

namespace vx_render::video {
namespace {

namespace fs = std::filesystem;
using vx_media::sidecar::RunOptions;
using vx_media::sidecar::Tool;

void driver_remove(const fs::path& p) {
  std::error_code ec;
  fs::remove(p, ec);
}

std::string driver_time_base(const VideoInfo& v) {
  const auto tb = v.time_base.get();
  return fmt::format("{}/{}", tb.num(), tb.den());
}

// The rotation as a whole number of degrees in 0..359.
std::uint32_t driver_rotation(const VideoInfo& v) {
  return static_cast<std::uint32_t>(((v.rotation_deg % 360) + 360) % 360);
}

OutputExpectation driver_expectation(const RenderRequest& r, RenderKind kind,
                                     const std::string& pix_fmt, std::uint64_t frames,
                                     std::int64_t samples) {
  const VideoInfo& v = *r.media.video;
  OutputExpectation e;
  e.pix_fmt = pix_fmt;
  e.frames = frames;
  if (is_file_kind(kind)) {
    e.audio_codec = r.audio_codec;
    e.primaries = v.color.primaries;
    e.transfer = v.color.transfer;
    e.matrix = v.color.matrix;
    e.range = v.color.range;
    e.audio_samples = static_cast<std::uint64_t>(r.audio_samples);
    e.rotation = driver_rotation(v);
    return e;
  }
  e.audio_codec = "aac";
  if (kind == RenderKind::SocialHdr) {
    e.primaries = v.color.primaries;
    e.transfer = v.color.transfer;
    e.matrix = v.color.matrix;
    e.range = v.color.range;
  } else {
    e.primaries = e.transfer = e.matrix = std::string("bt709");
    e.range = std::string("tv");
  }
  e.audio_samples = static_cast<std::uint64_t>(samples);
  e.check_size = is_social(kind);
  e.width = r.frame.width;
  e.height = r.frame.height;
  e.mp4_audio = true;
  return e;
}

}  // namespace

namespace {

// The main pass with the fast zoom: the pipe made, the decoder's graph
// written, the main run and the feeder run together, the pipe removed.
// Nothing on success, else the reason the fast zoom stopped.
std::expected<void, std::string> driver_fast_zoom(const RenderRequest& r, const Graph& graph,
                                                  RenderKind kind, const fs::path& audio,
                                                  const fs::path& graph_file,
                                                  const std::vector<std::string>& encoder_args,
                                                  const fs::path& part, RunOptions options) {
  const fs::path fifo = r.work_dir / "zoom_frames.fifo";
  const fs::path input = r.work_dir / "zoom_input.txt";
  driver_remove(fifo);
  // The pipe is made directly: what mkfifo(1) would do, without a child.
  const bool made = ::mkfifo(fifo.c_str(), 0600) == 0;
  if (!made || !vx_core::files::write_atomic(input, graph.fast_zoom->decoder_graph))
    return std::unexpected("couldn't make the zoom pipe");

  const auto& zoom = *graph.fast_zoom;
  const ZoomFeed feed{fifo, zoom.src_w, zoom.src_h, zoom.views, r.frame.width, r.frame.height};
  RunOptions decoding;
  decoding.stage = "rendering";
  decoding.path = r.media.path;
  decoding.cancel = r.cancel;
  decoding.timeout = std::chrono::seconds(86400);
  decoding.filter_files = graph.files;
  const auto decoder = zoom_decoder_args(r.media.path, input, r.plan, *r.media.video);
  auto outcome = run_with_zoom_feed(
      *r.sidecar,
      main_pass_args(r, kind, audio, graph_file, encoder_args, part, fifo, graph.layer_inputs),
      std::move(options), fifo, [&](std::atomic<bool>& opened) {
        return feed_zoom_frames(*r.sidecar, decoder, decoding, feed, opened);
      });
  driver_remove(fifo);
  if (!outcome.main) return std::unexpected(outcome.main.error().message());
  if (outcome.feeder && !*outcome.feeder) return std::unexpected(outcome.feeder->error());
  const std::uint64_t sent = outcome.feeder ? **outcome.feeder : 0;
  if (sent != zoom.views.size())
    return std::unexpected(fmt::format("{} zoom frames for {}", sent, zoom.views.size()));
  return {};
}

}  // namespace

std::optional<std::uint64_t> free_bytes(const fs::path& folder) {
  return output::free_bytes(folder);
}

std::expected<void, std::error_code> finish_no_clobber(const fs::path& from, const fs::path& to) {
  auto placed = output::finish_no_clobber(from, to);
  if (!placed) return std::unexpected(placed.error().code);
  return {};
}

std::vector<std::string> main_pass_args(const RenderRequest& r, RenderKind kind,
                                        const fs::path& audio, const fs::path& graph_file,
                                        const std::vector<std::string>& encoder_args,
                                        const fs::path& part,
                                        const std::optional<fs::path>& zoom_fifo,
                                        const std::vector<std::string>& layer_inputs) {
  const VideoInfo& v = *r.media.video;
  std::vector<std::string> a{"-v", "error", "-xerror", "-copyts", "-noautorotate"};
  if (kind == RenderKind::Preview)
    a.insert(a.end(), {"-threads", "2", "-filter_threads", "2", "-filter_complex_threads", "2"});
  if (auto seek = seek_seconds(r.plan, v)) a.insert(a.end(), {"-ss", fmt::format("{:.6f}", *seek)});
  if (auto len = read_for(r.plan, v)) a.insert(a.end(), {"-t", fmt::format("{:.6f}", *len)});
  a.insert(a.end(), {"-i", r.media.path.string(), "-i", audio.string()});
  if (r.explainer && is_social(kind)) a.insert(a.end(), {"-i", r.explainer->video.string()});
  if (zoom_fifo)
    a.insert(a.end(), {"-f", "rawvideo", "-pix_fmt", "yuva420p", "-s",
                       fmt::format("{}x{}", r.frame.width, r.frame.height), "-r", "30",
                       "-thread_queue_size", "64", "-i", zoom_fifo->string()});
  if (r.originals)
    for (const auto& p : r.originals->paths) a.insert(a.end(), {"-i", p.string()});
  a.insert(a.end(), layer_inputs.begin(), layer_inputs.end());
  a.insert(a.end(), {"-/filter_complex", graph_file.string(), "-map", "[v]", "-map", "1:a"});
  a.insert(a.end(), encoder_args.begin(), encoder_args.end());
  a.insert(a.end(), {"-enc_time_base:v", driver_time_base(v)});
  // ffmpeg 5.1 gives an encoded frame a duration only from the rate of the
  // graph's output. A merged stream has none, so its last frame would reach
  // the muxer without one and a .mov's edit list would end a frame early.
  // The nominal rate fills that in; "passthrough" still keeps every
  // timestamp as the graph made it.
  if (const auto fps = r.plan.fps.get(); kept_frames_interleave(r.plan) && fps.num() > 0)
    a.insert(a.end(), {"-r:v", fmt::format("{}/{}", fps.num(), fps.den())});
  if (is_file_kind(kind)) {
    const auto tags = source_color_args(v);
    a.insert(a.end(), tags.begin(), tags.end());
    a.insert(a.end(), {"-c:a", "copy", "-fps_mode", "passthrough", "-map_metadata", "0",
                       "-movflags", "+use_metadata_tags", "-f", "mov"});
  } else {
    a.insert(a.end(), {"-c:a", "aac", "-b:a", kind == RenderKind::Preview ? "128k" : "320k", "-ar",
                       "48000", "-fps_mode", "passthrough", "-map_metadata", "0", "-movflags",
                       "+faststart+use_metadata_tags", "-movie_timescale", "48000", "-f", "mp4"});
  }
  a.push_back(part.string());
  return a;
}

RenderKind render_kind(const RenderRequest& r, std::vector<std::string>& notes) {
  const RenderKind kind = unpack_choice(r.choice).kind;
  if (kind != RenderKind::SocialHdr || !r.media.video) return kind;
  if (hdr_class(*r.media.video) == HdrClass::Sdr) return RenderKind::Social;
  if (!r.clip_colors.empty()) {
    notes.emplace_back(
        "Colour adjustments are made in SDR, so this HEVC export was converted to SDR instead of "
        "keeping HDR.");
    return RenderKind::Social;
  }
  return kind;
}

std::expected<Rendered, RenderError> render_once(const RenderRequest& r, bool fast_zoom,
                                                 std::optional<std::string>& fast_zoom_reason) {
  if (!r.media.video)
    return std::unexpected(RenderError(RenderError::File{
        r.media.path, "this file has no video; video render modes need a video source"}));
  if (r.sidecar == nullptr)
    return std::unexpected(RenderError(RenderError::Message{"no media tools to render with"}));
  const auto& tools = *r.sidecar;
  const VideoInfo& v = *r.media.video;
  const std::uint32_t rate = r.plan.source_rate.get();
  const double seconds = double(r.audio_samples) / double(rate);
  std::vector<std::string> notes;

  const Choice choice = unpack_choice(r.choice);
  const RenderKind kind = render_kind(r, notes);
  const std::uint32_t packed = (r.choice & 0x00ffffffu) | (std::uint32_t(kind) << 24);

  auto enc = encoder(packed, v, r.media, seconds);
  if (!enc) return std::unexpected(enc.error());

  const fs::path folder = r.output.has_parent_path() ? r.output.parent_path() : fs::path(".");
  if (auto free = free_bytes(folder)) {
    const double factor = driver_rotation(v) != 0 ? 2.2 : 1.1;
    const auto need =
        static_cast<std::uint64_t>(enc->bytes_per_second * seconds * factor) + 67108864ull;
    if (*free < need)
      return std::unexpected(RenderError(RenderError::NoSpace{need >> 20, *free >> 20, folder}));
  }

  auto graph = assemble_graph(r, kind, seconds, notes, fast_zoom);
  if (!graph) return std::unexpected(graph.error());

  std::error_code ec;
  fs::create_directories(r.work_dir, ec);
  if (ec) return std::unexpected(RenderError(RenderError::Io{"creating work dir", ec, r.work_dir}));

  fs::path audio = r.audio;
  std::int64_t samples = r.audio_samples;
  if (!is_file_kind(kind)) {
    auto resampled = resample_48k(tools, r.audio, r.work_dir, rate, r.audio_samples, r.media.path);
    if (!resampled) return std::unexpected(resampled.error());
    audio = resampled->first;
    samples = resampled->second;
  }

  std::string text = graph->text;
  if (kind == RenderKind::Preview || kind == RenderKind::Social ||
      (kind == RenderKind::SocialHdr && !choice.hevc))
    text = strip_hdr_side_data(text);
  if (r.originals) text = r.originals->graph(2) + "\n" + text;

  const fs::path graph_file = r.work_dir / "filtergraph.txt";
  if (auto w = vx_core::files::write_atomic(graph_file, text); !w)
    return std::unexpected(RenderError(
        RenderError::Io{"writing filtergraph",
                        std::error_code(w.error().code, std::generic_category()), graph_file}));

  const fs::path part = vx_core::files::temporary_beside(r.output);
  driver_remove(part);
  RunOptions options;
  options.stage = "rendering";
  options.path = r.media.path;
  options.cancel = r.cancel;
  options.timeout = std::chrono::seconds(86400);
  options.filter_files = graph->files;
  options.on_progress = [&](const vx_media::sidecar::Progress& p) {
    if (!r.progress) return;
    if (auto f = render_progress(p.out_time_us, seconds * 1e6)) r.progress(*f);
  };
  if (graph->fast_zoom) {
    auto fed =
        driver_fast_zoom(r, *graph, kind, audio, graph_file, enc->args, part, std::move(options));
    if (!fed) {
      fast_zoom_reason = fed.error();
      driver_remove(part);
      return std::unexpected(RenderError(RenderError::Verify{r.output, fed.error()}));
    }
  } else {
    auto run = tools.run_streaming(
        Tool::Ffmpeg,
        main_pass_args(r, kind, audio, graph_file, enc->args, part, std::nullopt,
                       graph->layer_inputs),
        std::move(options),
        [](std::string_view) -> std::expected<void, std::string> { return {}; });
    if (!run) {
      driver_remove(part);
      return std::unexpected(RenderError(std::move(run.error())));
    }
  }

  fs::path finished = part;
  if (driver_rotation(v) != 0 && is_file_kind(kind)) {
    const fs::path rot = vx_core::files::temporary_beside(r.output);
    driver_remove(rot);
    RunOptions ro;
    ro.stage = "rendering";
    ro.path = r.media.path;
    ro.timeout = std::chrono::seconds(3600);
    auto rotated = tools.run(
        Tool::Ffmpeg,
        {"-v", "error", "-xerror", "-display_rotation", std::to_string(driver_rotation(v)), "-i",
         part.string(), "-map", "0", "-c", "copy", "-map_metadata", "0", "-movflags",
         "+use_metadata_tags", "-f", "mov", rot.string()},
        std::move(ro));
    driver_remove(part);
    if (!rotated) {
      driver_remove(rot);
      return std::unexpected(RenderError(std::move(rotated.error())));
    }
    finished = rot;
  }
  if (r.progress) r.progress(0.92f);

  const std::uint64_t frames = expected_frames(r.plan, r.frame_pts);
  const auto expect = driver_expectation(r, kind, enc->pix_fmt, frames, samples);
  if (auto checked = verify(tools, finished, expect); !checked) {
    driver_remove(finished);
    return std::unexpected(RenderError(RenderError::Verify{r.output, checked.error()}));
  }
  if (auto moved = finish_no_clobber(finished, r.output); !moved)
    return std::unexpected(
        RenderError(RenderError::Io{"renaming the verified output", moved.error(), r.output}));
  if (r.progress) r.progress(1.0f);
  return Rendered{r.output, enc->label, std::move(notes), frames, samples};
}

std::expected<Rendered, RenderError> render(const RenderRequest& request) {
  std::optional<std::string> reason;
  auto first = render_once(request, true, reason);
  if (!reason) return first;
  if (request.cancel != nullptr && request.cancel->is_cancelled()) return first;
  vx_core::log::emit(
      vx_core::log::Level::Warn, "vx_render",
      fmt::format("keyframe zooms: the fast zoom stopped ({}); rendering with v360", *reason));
  std::optional<std::string> ignored;
  return render_once(request, false, ignored);
}

}  // namespace vx_render::video
