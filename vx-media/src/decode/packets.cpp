#include <algorithm>
#include <map>

#include <fmt/format.h>

#include "text.hpp"
#include "vx_core/int128.hpp"
#include "vx_media/decode.hpp"

namespace vx_media::decode {
namespace {

using vx_core::i128;

constexpr std::string_view kFixedFrameCodecs[] = {"aac", "aac_latm", "mp1",  "mp2",
                                                  "mp3", "ac3",      "eac3", "alac"};

i128 abs128(i128 v) {
  return v < 0 ? -v : v;
}

}  // namespace

std::vector<Packet> parse_packet_lines(std::string_view text) {
  std::vector<Packet> out;
  while (!text.empty()) {
    auto nl = text.find('\n');
    std::string_view line = text.substr(0, nl);
    text.remove_prefix(nl == std::string_view::npos ? text.size() : nl + 1);
    if (line.ends_with('\r')) line.remove_suffix(1);
    line = text::trim(line);
    while (line.ends_with(',')) line.remove_suffix(1);
    auto comma = line.find(',');
    if (comma == std::string_view::npos) continue;
    auto second = line.substr(comma + 1);
    second = second.substr(0, second.find(','));
    auto pts = text::parse_i64(text::trim(line.substr(0, comma)));
    auto duration = text::parse_i64(text::trim(second));
    if (pts && duration) out.push_back({*pts, *duration});
  }
  return out;
}

bool has_jumps(std::span<const Packet> packets, std::int64_t tb_num, std::int64_t tb_den,
               std::uint32_t sample_rate, bool fixed_frame) {
  const i128 d = tb_den < 1 ? 1 : tb_den;
  const i128 e = static_cast<i128>(tb_num) * sample_rate;
  const i128 f = std::max<i128>((d + e - 1) / d, 1);
  const i128 tolerance = f * d;
  for (std::size_t i = 1; i < packets.size(); ++i) {
    const auto& a = packets[i - 1];
    i128 gap = static_cast<i128>(packets[i].pts) - (static_cast<i128>(a.pts) + a.duration);
    if (abs128(gap * e) > tolerance) return true;
  }
  if (!fixed_frame || packets.size() <= 3) return false;
  auto inner = packets.subspan(1, packets.size() - 2);
  std::map<std::int64_t, std::size_t> counts;
  for (const auto& p : inner) ++counts[p.duration];
  // The most frequent duration; among equals the largest (the map ascends).
  std::int64_t usual = 0;
  std::size_t best = 0;
  for (const auto& [duration, count] : counts) {
    if (count >= best) {
      best = count;
      usual = duration;
    }
  }
  return std::any_of(inner.begin(), inner.end(), [&](const Packet& p) {
    return abs128((static_cast<i128>(p.duration) - usual) * e) > tolerance;
  });
}

std::expected<bool, MediaError> audio_has_jumps(const sidecar::Sidecar& tools,
                                                const std::filesystem::path& path,
                                                const AudioInfo& audio,
                                                const sidecar::CancelToken* cancel) {
  if (is_silent(audio)) return false;
  sidecar::RunOptions options;
  options.stage = "extracting";
  options.path = path;
  options.cancel = cancel;
  options.timeout = std::chrono::seconds(600);
  auto out = tools.run(sidecar::Tool::Ffprobe,
                       {"-v", "error", "-select_streams", std::to_string(audio.index),
                        "-show_entries", "packet=pts,duration", "-of", "csv=p=0", path.native()},
                       std::move(options));
  if (!out) return std::unexpected(std::move(out.error()));
  return audio_packets_jump(audio, parse_packet_lines(error::lossy_utf8(out->stdout_bytes)));
}

bool audio_packets_jump(const AudioInfo& audio, std::span<const Packet> packets) {
  const bool fixed = std::find(std::begin(kFixedFrameCodecs), std::end(kFixedFrameCodecs),
                               audio.codec) != std::end(kFixedFrameCodecs);
  auto tb = audio.time_base.get();
  return has_jumps(packets, tb.num(), tb.den(), audio.sample_rate.get(), fixed);
}

}  // namespace vx_media::decode
