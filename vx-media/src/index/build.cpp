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

std::expected<FrameIndex, MediaError> build_frame_index(const sidecar::Sidecar& tools,
                                                        const std::filesystem::path& path,
                                                        std::uint32_t video_stream,
                                                        std::chrono::nanoseconds time_limit,
                                                        const sidecar::CancelToken* cancel) {
  // The stream is named by its index, so the index describes the very stream
  // that probing chose (which passes over cover art stored as video).
  std::vector<std::string> args{"-v",
                                "error",
                                "-select_streams",
                                std::to_string(video_stream),
                                "-show_entries",
                                "packet=pts,dts,duration,flags",
                                "-of",
                                "csv=p=0",
                                path.native()};
  sidecar::RunOptions options;
  options.stage = "probing";
  options.path = path;
  options.cancel = cancel;
  options.timeout = time_limit;
  auto out = tools.run(sidecar::Tool::Ffprobe, args, std::move(options));
  if (!out) return std::unexpected(std::move(out.error()));
  auto parsed = parse_packet_csv(error::lossy_utf8(out->stdout_bytes));
  if (!parsed)
    return std::unexpected(
        MediaError::Parse{"probing", path, "packet index", std::move(parsed.error())});
  return std::move(*parsed);
}

}  // namespace vx_media::index
