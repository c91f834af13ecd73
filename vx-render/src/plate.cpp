#include "vx_render/plate.hpp"

#include <algorithm>

#include <fmt/format.h>

#include "vx_core/int128.hpp"
#include "vx_render/graph.hpp"
#include "vx_render/kept_frames.hpp"

namespace vx_render::video {
namespace {

using vx_core::i128;

// Two seconds before the source position of output frame `start`, when the
// edit has no gaps and that lies past the file's beginning.
std::optional<double> plate_seek(const EditPlan& plan, const VideoInfo& v, std::uint64_t start,
                                 std::int64_t rate_num, std::int64_t rate_den) {
  if (start == 0) return std::nullopt;
  for (std::size_t i = 0; i <= plan.keeps.size(); ++i)
    if (plan.gap_frames_before(i) != 0) return std::nullopt;
  const auto tb = v.time_base.get();
  const i128 div = i128{tb.num()} * rate_num;
  if (div <= 0) return std::nullopt;
  const auto q =
      static_cast<std::int64_t>(i128{static_cast<std::int64_t>(start)} * rate_den * tb.den() / div);
  std::int64_t total = 0;
  for (const auto& k : plan.keeps) {
    const std::int64_t len = k.v_out_pts - k.v_in_pts;
    if (total + len > q) {
      const std::int64_t p = k.v_in_pts + (q - total);
      const double t = double(p - v.start_pts) * double(tb.num()) / double(tb.den()) - 2.0;
      if (t > 0) return t;
      return std::nullopt;
    }
    total += len;
  }
  return std::nullopt;
}

}  // namespace

std::expected<PlateArgs, RenderError> plate_args(
    const EditPlan& plan, const vx_core::schema::media::MediaInfo& media, std::uint32_t crop_x,
    std::int64_t rate_num, std::int64_t rate_den, bool threads, std::uint32_t thread_count,
    const std::optional<std::pair<std::uint64_t, std::uint64_t>>& range,
    const std::optional<Originals>& originals, const OutFrame& frame,
    const std::optional<std::vector<ClipColor>>& colors, const ToneMapping& tone) {
  if (!media.video)
    return std::unexpected(RenderError(RenderError::File{media.path, "this file has no video"}));
  const VideoInfo& v = *media.video;
  const auto transfer = v.color.transfer.value_or("");
  const bool hdr = transfer == "smpte2084" || transfer == "arib-std-b67" ||
                   v.hdr != vx_core::schema::media::Hdr::Sdr;
  PlateArgs out;

  std::optional<std::filesystem::path> source;
  if (!originals) source = media.path;
  std::string head = rename_first(kept_frames_chain(plan, v, source), "[v]", "[cat]");
  if (originals) head = originals->graph(1) + "\n" + rename_first(head, "[0:v]", "[src]");

  auto oriented = orientation_chain(v, hdr, false, false, out.notes, tone);
  if (!oriented) return std::unexpected(oriented.error());
  std::string chain = oriented->chain;
  if (colors && !colors->empty()) {
    auto [matrix, range_name] = source_matrix_range(v);
    if (hdr) matrix = "bt709", range_name = "limited";
    chain += color_chain(*colors, matrix, range_name);
  }
  const std::string trim =
      range ? fmt::format(",trim=start_pts={}:end_pts={}", range->first, range->second) : "";
  const std::string graph =
      fmt::format("{};\n{}{},setsar=1,fps={}/{}{},format=bgra[plate]", head, chain,
                  frame.cover(oriented->scale_options, std::min<std::uint32_t>(crop_x, 1000)),
                  rate_num, rate_den, trim);

  auto& a = out.args;
  a = {"-nostdin", "-v", "error", "-copyts", "-noautorotate"};
  if (threads) a.insert(a.end(), {"-threads", std::to_string(thread_count)});
  if (!originals && range)
    if (auto seek = plate_seek(plan, v, range->first, rate_num, rate_den))
      a.insert(a.end(), {"-ss", fmt::format("{:.6f}", *seek)});
  a.insert(a.end(), {"-hwaccel", "videotoolbox", "-i", media.path.string()});
  if (originals)
    for (const auto& p : originals->paths) a.insert(a.end(), {"-i", p.string()});
  a.insert(a.end(), {"-filter_complex", graph, "-map", "[plate]", "-fps_mode", "passthrough", "-f",
                     "rawvideo", "-pix_fmt", "bgra", "pipe:1"});
  return out;
}

}  // namespace vx_render::video
