#include "vx_render/verify.hpp"

#include <algorithm>
#include <charconv>

#include <fmt/format.h>

#include "vx_core/json.hpp"
#include "vx_render/kept_frames.hpp"
#include "vx_render/priming.hpp"
#include "vx_render/splice.hpp"
#include "vx_render/support_json.hpp"

namespace vx_render::video {
namespace {

using vx_media::sidecar::Tool;
using namespace std::chrono_literals;

vx_media::sidecar::RunOptions verify_options(const std::filesystem::path& file,
                                             std::chrono::nanoseconds limit) {
  vx_media::sidecar::RunOptions o;
  o.stage = "verifying";
  o.path = file;
  o.timeout = limit;
  return o;
}

std::string_view verify_trimmed(std::string_view s) {
  const auto space = [](char c) { return c == ' ' || c == '\t' || c == '\n' || c == '\r'; };
  while (!s.empty() && space(s.front())) s.remove_prefix(1);
  while (!s.empty() && space(s.back())) s.remove_suffix(1);
  return s;
}

// A decimal integer with an optional sign that fits 64 bits.
std::optional<std::int64_t> verify_whole(std::string_view s) {
  if (!s.empty() && s.front() == '+') {
    s.remove_prefix(1);
    if (!s.empty() && (s.front() == '+' || s.front() == '-')) return std::nullopt;
  }
  if (s.empty()) return std::nullopt;
  std::int64_t v = 0;
  auto [end, ec] = std::from_chars(s.data(), s.data() + s.size(), v);
  if (ec != std::errc() || end != s.data() + s.size()) return std::nullopt;
  return v;
}

// An unsigned decimal with an optional "+"; anything else reads as 0.
std::uint64_t verify_packets(const std::optional<std::string>& text) {
  if (!text) return 0;
  std::string_view s = *text;
  if (!s.empty() && s.front() == '+') s.remove_prefix(1);
  std::uint64_t v = 0;
  auto [end, ec] = std::from_chars(s.data(), s.data() + s.size(), v);
  return ec == std::errc() && end == s.data() + s.size() && !s.empty() ? v : 0;
}

template <class T>
std::string verify_optional(const std::optional<T>& v) {
  if (!v) return "None";
  if constexpr (std::is_same_v<T, std::string>)
    return fmt::format("Some(\"{}\")", *v);
  else
    return fmt::format("Some({})", *v);
}

}  // namespace

std::uint64_t expected_frames(const vx_core::schema::plan::EditPlan& plan,
                              const std::vector<std::int64_t>& frame_pts) {
  std::uint64_t n = 0;
  for (const auto& keep : plan.keeps) {
    auto lo = std::lower_bound(frame_pts.begin(), frame_pts.end(), keep.v_in_pts);
    auto hi = std::lower_bound(lo, frame_pts.end(), keep.v_out_pts);
    n += static_cast<std::uint64_t>(hi - lo);
  }
  for (const auto& gap : plan.gaps) n += gap.frames;
  return n;
}

std::vector<OutputFrame> output_frames(const vx_core::schema::plan::EditPlan& plan,
                                       const vx_core::schema::media::VideoInfo& video,
                                       const std::vector<std::int64_t>& frame_pts) {
  const auto times = output_frame_times(plan, video, frame_pts);
  std::vector<OutputFrame> out(times.size());
  for (std::size_t i = 0; i < times.size(); ++i) out[i].time = times[i];
  for (const auto& [source, at] : splice::output_index(plan, frame_pts))
    if (at < out.size()) out[at].source = source;
  return out;
}

std::optional<std::pair<std::int64_t, std::int64_t>> pts_dts_pair(std::string_view line) {
  const auto comma = line.find(',');
  if (comma == std::string_view::npos) return std::nullopt;
  std::string_view rest = line.substr(comma + 1);
  rest = rest.substr(0, rest.find(','));
  auto pts = verify_whole(verify_trimmed(line.substr(0, comma)));
  auto dts = verify_whole(verify_trimmed(rest));
  if (!pts || !dts) return std::nullopt;
  return std::pair{*pts, *dts};
}

std::expected<void, std::string> probe_verify(const vx_media::sidecar::Sidecar& tools,
                                              const std::filesystem::path& file,
                                              const OutputExpectation& expect) {
  auto report = tools.run(
      Tool::Ffprobe,
      {"-v", "error", "-count_packets", "-show_entries",
       "stream=codec_type,codec_name,nb_read_packets,duration_ts,time_base,sample_rate,pix_fmt,"
       "width,height,color_primaries,color_transfer,color_space,color_range:stream_side_data",
       "-of", "json", file.native()},
      verify_options(file, 600s));
  if (!report) return std::unexpected(report.error().message());
  auto probe = vx_core::json::parse_json_bytes<Probe>(report->stdout_bytes);
  if (!probe) return std::unexpected(fmt::format("ffprobe JSON: {}", probe.error().text()));

  auto first_of = [&](std::string_view type) -> const PStream* {
    for (const auto& s : probe->streams)
      if (s.codec_type == type) return &s;
    return nullptr;
  };
  const PStream* v = first_of("video");
  if (!v) return std::unexpected("no video stream in the output");
  const PStream* a = first_of("audio");
  if (!a) return std::unexpected("no audio stream in the output");

  if (auto packets = verify_packets(v->nb_read_packets); packets != expect.frames)
    return std::unexpected(fmt::format("{} video frames, expected {}", packets, expect.frames));
  if (a->codec_name != expect.audio_codec)
    return std::unexpected(fmt::format("audio codec {}, expected {}",
                                       verify_optional(a->codec_name), expect.audio_codec));

  std::optional<std::uint64_t> samples;
  if (expect.mp4_audio) {
    auto edit = mp4_audio_check(file);
    if (!edit) return std::unexpected(edit.error());
    samples = *edit;
  } else if (a->duration_ts && *a->duration_ts >= 0 &&
             (a->sample_rate ? a->time_base == "1/" + *a->sample_rate : !a->time_base)) {
    samples = static_cast<std::uint64_t>(*a->duration_ts);
  }
  if (samples != expect.audio_samples)
    return std::unexpected(fmt::format("{} audio samples, expected {}", verify_optional(samples),
                                       expect.audio_samples));

  if (v->pix_fmt != expect.pix_fmt)
    return std::unexpected(
        fmt::format("pixel format {}, expected {}", verify_optional(v->pix_fmt), expect.pix_fmt));
  if (expect.check_size && (v->width != expect.width || v->height != expect.height))
    return std::unexpected(fmt::format("size {}\u00d7{}, expected {}\u00d7{}",
                                       verify_optional(v->width), verify_optional(v->height),
                                       expect.width, expect.height));
  const std::pair<const char*,
                  std::pair<const std::optional<std::string>*, const std::optional<std::string>*>>
      tags[] = {{"primaries", {&expect.primaries, &v->color_primaries}},
                {"transfer", {&expect.transfer, &v->color_transfer}},
                {"matrix", {&expect.matrix, &v->color_space}},
                {"range", {&expect.range, &v->color_range}}};
  for (const auto& [name, pair] : tags) {
    const auto& [want, found] = pair;
    if (*want && *found != *want)
      return std::unexpected(fmt::format("color {} {}, source {}", name, verify_optional(*found),
                                         verify_optional(*want)));
  }

  std::int64_t rotation = 0;
  if (v->side_data_list)
    if (auto r = side_data_rotation(*v->side_data_list)) rotation = ((*r % 360) + 360) % 360;
  if (rotation != expect.rotation)
    return std::unexpected(
        fmt::format("rotation {}\u00b0, expected {}\u00b0", rotation, expect.rotation));

  auto listing = tools.run(Tool::Ffprobe,
                           {"-v", "error", "-select_streams", "v:0", "-show_entries",
                            "packet=pts,dts", "-of", "csv=p=0", file.native()},
                           verify_options(file, 600s));
  if (!listing) return std::unexpected(listing.error().message());
  std::vector<std::pair<std::int64_t, std::int64_t>> pairs;
  const std::string text = vx_media::error::lossy_utf8(listing->stdout_bytes);
  std::string_view rest = text;
  while (!rest.empty()) {
    const auto nl = rest.find('\n');
    std::string_view line = rest.substr(0, nl);
    rest = nl == std::string_view::npos ? std::string_view() : rest.substr(nl + 1);
    if (!line.empty() && line.back() == '\r') line.remove_suffix(1);
    if (auto p = pts_dts_pair(line)) pairs.push_back(*p);
  }
  if (pairs.size() != expect.frames)
    return std::unexpected(
        fmt::format("{} packets with timestamps, expected {}", pairs.size(), expect.frames));
  if (!dts_strictly_increasing(pairs))
    return std::unexpected("video DTS are not strictly increasing");
  if (!pts_all_distinct(pairs)) return std::unexpected("two video frames share a PTS");
  return {};
}

std::expected<void, std::string> decode_verify(const vx_media::sidecar::Sidecar& tools,
                                               const std::filesystem::path& file, int threads) {
  std::vector<std::string> args{"-v", "error", "-xerror"};
  if (threads > 0) args.insert(args.end(), {"-threads", std::to_string(threads)});
  args.insert(args.end(), {"-i", file.native(), "-fps_mode", "passthrough", "-enc_time_base",
                           "demux", "-f", "null", "-"});
  auto run = tools.run(Tool::Ffmpeg, args, verify_options(file, 86400s));
  if (!run) return std::unexpected(fmt::format("decoding failed: {}", run.error().message()));
  if (auto errors = verify_trimmed(run->stderr_tail); !errors.empty())
    return std::unexpected(fmt::format("decoding reported errors: {}", errors));
  return {};
}

std::expected<void, std::string> verify(const vx_media::sidecar::Sidecar& tools,
                                        const std::filesystem::path& file,
                                        const OutputExpectation& expect) {
  if (auto probed = probe_verify(tools, file, expect); !probed) return probed;
  return decode_verify(tools, file);
}

}  // namespace vx_render::video
