// The encoder priming of an audio stream: the samples its first packet tells
// the decoder to skip.

#include "vx_core/json.hpp"
#include "vx_core/record.hpp"
#include "vx_media/decode.hpp"

namespace vx_media::decode {
namespace {

struct Side {
  std::optional<std::string> side_data_type;
  std::optional<std::int64_t> skip_samples;
};
struct Pkt {
  std::vector<Side> side_data_list;
};
struct Out {
  std::vector<Pkt> packets;
};

using namespace vx_core::record;

const Kind& describe(Of<Side>) {
  static const Kind k = record<Side>("Side", unknown::skip,
                                     {optional("side_data_type", &Side::side_data_type),
                                      optional("skip_samples", &Side::skip_samples)});
  return k;
}
const Kind& describe(Of<Pkt>) {
  static const Kind k =
      record<Pkt>("Pkt", unknown::skip, {defaulted("side_data_list", &Pkt::side_data_list)});
  return k;
}
const Kind& describe(Of<Out>) {
  static const Kind k = record<Out>("Out", unknown::skip, {defaulted("packets", &Out::packets)});
  return k;
}

}  // namespace

std::expected<std::optional<std::int64_t>, MediaError> probe_priming(
    const sidecar::Sidecar& tools, const std::filesystem::path& path, const AudioInfo& audio,
    const sidecar::CancelToken* cancel) {
  if (is_silent(audio)) return std::optional<std::int64_t>(0);
  sidecar::RunOptions options;
  options.stage = "probing";
  options.path = path;
  options.cancel = cancel;
  options.timeout = std::chrono::seconds(60);
  auto out = tools.run(sidecar::Tool::Ffprobe,
                       {"-v", "error", "-select_streams", std::to_string(audio.index),
                        "-read_intervals", "%+#1", "-show_packets", "-show_entries",
                        "packet=pts:packet_side_data", "-of", "json", path.native()},
                       std::move(options));
  if (!out) return std::unexpected(std::move(out.error()));
  auto parsed = vx_core::json::parse_json_bytes<Out>(out->stdout_bytes);
  if (!parsed)
    return std::unexpected(
        MediaError::Parse{"probing", path, "ffprobe packet JSON", parsed.error().text()});
  if (parsed->packets.empty()) return std::optional<std::int64_t>();
  for (const auto& side : parsed->packets.front().side_data_list) {
    if (side.side_data_type != "Skip Samples") continue;
    if (side.skip_samples && *side.skip_samples > 0) return side.skip_samples;
    return std::optional<std::int64_t>();
  }
  return std::optional<std::int64_t>();
}

}  // namespace vx_media::decode
