#include <algorithm>

#include <fmt/format.h>

#include "text.hpp"
#include "vx_core/error.hpp"
#include "vx_media/index.hpp"

namespace vx_media::index {

std::expected<FrameIndex, std::string> parse_packet_csv(std::string_view text) {
  std::vector<FrameIndex::Entry> entries;
  std::size_t line_no = 0;
  while (!text.empty()) {
    auto nl = text.find('\n');
    std::string_view line = text.substr(0, nl);
    text.remove_prefix(nl == std::string_view::npos ? text.size() : nl + 1);
    ++line_no;
    if (line.ends_with('\r')) line.remove_suffix(1);
    line = text::trim(line);
    if (line.empty()) continue;

    std::size_t c1 = line.find(',');
    std::size_t c2 = c1 == std::string_view::npos ? c1 : line.find(',', c1 + 1);
    std::size_t c3 = c2 == std::string_view::npos ? c2 : line.find(',', c2 + 1);
    if (c3 == std::string_view::npos)
      return std::unexpected(fmt::format("line {}: expected pts,dts,duration,flags: {}", line_no,
                                         vx_core::error::quoted(vx_core::error::clipped(line))));
    auto pts = text::parse_i64(line.substr(0, c1));
    if (!pts)
      return std::unexpected(fmt::format("line {}: packet without usable pts: {}", line_no,
                                         vx_core::error::quoted(vx_core::error::clipped(line))));
    auto flags = line.substr(c3 + 1);
    flags = flags.substr(0, flags.find(','));
    if (flags.find('D') != std::string_view::npos) continue;
    entries.push_back({*pts, flags.starts_with('K')});
  }
  std::stable_sort(entries.begin(), entries.end(),
                   [](const auto& a, const auto& b) { return a.pts < b.pts; });
  for (std::size_t i = 1; i < entries.size(); ++i)
    if (entries[i].pts == entries[i - 1].pts)
      return std::unexpected(fmt::format("duplicate packet pts {}", entries[i].pts));
  return FrameIndex::from_entries(entries);
}

namespace {

std::expected<std::string, MediaError> list_packets(const sidecar::Sidecar& tools,
                                                    const std::filesystem::path& path,
                                                    std::vector<std::string> args,
                                                    std::chrono::nanoseconds time_limit,
                                                    const sidecar::CancelToken* cancel) {
  sidecar::RunOptions options;
  options.stage = "probing";
  options.path = path;
  options.cancel = cancel;
  options.timeout = time_limit;
  auto out = tools.run(sidecar::Tool::Ffprobe, args, std::move(options));
  if (!out) return std::unexpected(std::move(out.error()));
  return error::lossy_utf8(out->stdout_bytes);
}

std::expected<FrameIndex, MediaError> parsed_index(const std::filesystem::path& path,
                                                   std::string_view lines) {
  auto parsed = parse_packet_csv(lines);
  if (!parsed)
    return std::unexpected(
        MediaError::Parse{"probing", path, "packet index", std::move(parsed.error())});
  return std::move(*parsed);
}

// The priming in a packet's "pts,dts,duration,flags[,side data...]": the
// count after the first "Skip Samples", when it is above zero.
std::optional<std::int64_t> skip_samples(std::string_view fields) {
  bool after_type = false;
  for (std::size_t at = 0, field = 0; at <= fields.size(); ++field) {
    auto comma = fields.find(',', at);
    auto value = fields.substr(at, comma == std::string_view::npos ? comma : comma - at);
    at = comma == std::string_view::npos ? fields.size() + 1 : comma + 1;
    if (after_type) {
      auto n = text::parse_i64(text::trim(value));
      return n && *n > 0 ? n : std::nullopt;
    }
    after_type = field >= 4 && text::trim(value) == "Skip Samples";
  }
  return std::nullopt;
}

}  // namespace

std::expected<FrameIndex, MediaError> build_frame_index(const sidecar::Sidecar& tools,
                                                        const std::filesystem::path& path,
                                                        std::uint32_t video_stream,
                                                        std::chrono::nanoseconds time_limit,
                                                        const sidecar::CancelToken* cancel) {
  // The stream is named by its index, so the index describes the very stream
  // that probing chose (which passes over cover art stored as video).
  auto out =
      list_packets(tools, path,
                   {"-v", "error", "-select_streams", std::to_string(video_stream), "-show_entries",
                    "packet=pts,dts,duration,flags", "-of", "csv=p=0", path.native()},
                   time_limit, cancel);
  if (!out) return std::unexpected(std::move(out.error()));
  return parsed_index(path, *out);
}

std::expected<IndexAndAudio, MediaError> build_frame_index_with_audio(
    const sidecar::Sidecar& tools, const std::filesystem::path& path, std::uint32_t video_stream,
    std::uint32_t audio_stream, std::chrono::nanoseconds time_limit,
    const sidecar::CancelToken* cancel) {
  // ffprobe selects one stream or all: all are listed, each line led by its
  // stream's index, and the two wanted are sorted out here.
  // Of the side data only the kinds and the skip count are asked for: they
  // are single words and numbers, so every packet stays on one line.
  auto out = list_packets(tools, path,
                          {"-v", "error", "-show_entries",
                           "packet=stream_index,pts,dts,duration,flags:packet_side_data="
                           "side_data_type,skip_samples",
                           "-of", "csv=p=0", path.native()},
                          time_limit, cancel);
  if (!out) return std::unexpected(std::move(out.error()));
  const std::string video_id = std::to_string(video_stream);
  const std::string audio_id = std::to_string(audio_stream);
  // The video's lines as the one-stream listing gives them
  // ("pts,dts,duration,flags"), the audio's as its packet check reads them
  // ("pts,duration").
  std::string video, audio;
  std::optional<std::int64_t> priming;
  bool first_audio = true;
  std::string_view text = *out;
  while (!text.empty()) {
    auto nl = text.find('\n');
    std::string_view line = text.substr(0, nl);
    text.remove_prefix(nl == std::string_view::npos ? text.size() : nl + 1);
    if (line.ends_with('\r')) line.remove_suffix(1);
    auto comma = line.find(',');
    if (comma == std::string_view::npos) continue;
    auto stream = text::trim(line.substr(0, comma));
    auto rest = line.substr(comma + 1);
    if (stream == video_id) {
      video.append(rest);
      video += '\n';
    } else if (stream == audio_id) {
      if (first_audio) priming = skip_samples(rest);
      first_audio = false;
      auto c1 = rest.find(',');
      auto c2 = c1 == std::string_view::npos ? c1 : rest.find(',', c1 + 1);
      if (c2 == std::string_view::npos) continue;
      auto duration = rest.substr(c2 + 1);
      audio.append(rest.substr(0, c1));
      audio += ',';
      audio.append(duration.substr(0, duration.find(',')));
      audio += '\n';
    }
  }
  auto frames = parsed_index(path, video);
  if (!frames) return std::unexpected(std::move(frames.error()));
  return IndexAndAudio{std::move(*frames), decode::parse_packet_lines(audio), priming};
}

}  // namespace vx_media::index
