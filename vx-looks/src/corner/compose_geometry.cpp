#include <fmt/format.h>

#include <algorithm>
#include <limits>
#include <set>

#include "vx_core/int128.hpp"
#include "vx_looks/corner/compose.hpp"

namespace vx_jobs::corner::compose {

std::vector<std::uint64_t> seam_frames(const vx_core::schema::plan::EditPlan& plan,
                                       std::int64_t num, std::int64_t den) {
  using vx_core::i128;
  std::vector<std::uint64_t> out;
  const std::size_t k = plan.keeps.size();
  const i128 r = plan.source_rate.get();
  if (k <= 1 || num == 0 || den * r == 0) return out;
  auto len = [&](std::size_t i) {
    return i128{plan.keeps[i].a_out.value - plan.keeps[i].a_in.value};
  };
  auto gap = [&](std::size_t i) { return i128{plan.gap_frames_before(i)} * den * r / num; };
  i128 pos = gap(0) + len(0);
  for (std::size_t i = 1; i < k; ++i) {
    const i128 start = pos + gap(i);
    const i128 frame = (2 * i128{num} * start + i128{den} * r) / (2 * i128{den} * r);
    out.push_back(frame < 0 || frame > i128{std::numeric_limits<std::uint64_t>::max()}
                      ? 0
                      : static_cast<std::uint64_t>(frame));
    pos = start + len(i);
  }
  return out;
}

Geometry geometry_from(const vx_core::schema::plan::EditPlan& plan, const cutout::Cut& cut,
                       std::span<const std::vector<std::uint8_t>> masks,
                       std::optional<layer::Side> side) {
  const auto seams = seam_frames(plan, cut.fps.first, cut.fps.second);
  Geometry g;
  g.lock_bounds = layer::visual_cuts(cut.faces, seams);
  g.takes = g.lock_bounds;
  for (auto s : seams)
    if (s > 0 && s < cut.frames) g.takes.push_back(s);
  std::ranges::sort(g.takes);
  g.takes.erase(std::unique(g.takes.begin(), g.takes.end()), g.takes.end());
  const auto shares = layer::side(masks, 1080, 1920);
  g.side_auto = shares.side;
  g.side = side.value_or(shares.side);
  g.touch = {shares.left, shares.right};
  g.xf = layer::lock(cut.faces, g.lock_bounds, g.side);
  return g;
}

Geometry geometry(const vx_media::sidecar::Sidecar& tools,
                  const vx_core::schema::plan::EditPlan& plan, const std::filesystem::path& masks,
                  const cutout::Cut& cut, std::optional<layer::Side> side) {
  const std::uint64_t d = std::max<std::uint64_t>(cut.frames, 1);
  std::vector<std::uint64_t> samples;
  for (std::uint64_t k = 0; k < 16; ++k) samples.push_back(k * d / 16);
  const std::set<std::uint64_t> wanted(samples.begin(), samples.end());
  std::string select;
  for (auto f : wanted) select += fmt::format("{}eq(n\\,{})", select.empty() ? "" : "+", f);
  vx_media::sidecar::RunOptions options;
  options.stage = "measuring the speaker's side";
  options.path = masks;
  options.timeout = std::chrono::minutes(10);
  auto read = tools.run(vx_media::sidecar::Tool::Ffmpeg,
                        {"-nostdin", "-v", "error", "-i", masks.string(), "-vf",
                         fmt::format("select={},scale=1080:1920:flags=area", select), "-fps_mode",
                         "passthrough", "-f", "rawvideo", "-pix_fmt", "gray", "pipe:1"},
                        options);
  constexpr std::size_t kMaskBytes = 1080 * 1920;
  std::vector<std::vector<std::uint8_t>> found;
  if (read)
    for (std::size_t at = 0; at + kMaskBytes <= read->stdout_bytes.size(); at += kMaskBytes)
      found.emplace_back(read->stdout_bytes.begin() + static_cast<std::ptrdiff_t>(at),
                         read->stdout_bytes.begin() + static_cast<std::ptrdiff_t>(at + kMaskBytes));
  // Each sample frame counts as often as it was asked for.
  std::vector<std::vector<std::uint8_t>> sampled;
  for (auto f : samples) {
    const auto i = static_cast<std::size_t>(std::distance(wanted.begin(), wanted.find(f)));
    if (i < found.size()) sampled.push_back(found[i]);
  }
  return geometry_from(plan, cut, sampled, side);
}

}  // namespace vx_jobs::corner::compose
