#include <algorithm>

#include "vx_core/int128.hpp"
#include "vx_export/export_caption_layout.hpp"
#include "vx_export/export_driver.hpp"
#include "vx_export/export_looks.hpp"
#include "vx_looks/looks_export.hpp"
#include "vx_export/motion_export.hpp"

namespace vx_jobs::export_ {

namespace {

// A time of a timeline kept at `from` units a second, at `to` (rounded to the
// nearest, halves away from zero; saturated at the 64-bit ends).
std::int64_t at_rate(std::int64_t t, std::uint32_t from, std::uint32_t to) {
  if (from == 0 || from == to) return t;
  const vx_core::i128 scaled = static_cast<vx_core::i128>(t) * to;
  const vx_core::i128 half = from / 2;
  const vx_core::i128 r = scaled >= 0 ? (scaled + half) / from : -((-scaled + half) / from);
  return static_cast<std::int64_t>(std::clamp(r, vx_core::kI64Min, vx_core::kI64Max));
}

}  // namespace

std::vector<HiddenRange> quiet_ranges(const looks::Export& look, std::uint32_t source_rate) {
  std::vector<HiddenRange> out;
  const std::uint32_t rate = look.timeline.rate;
  for (const looks::Quiet& q : look.timeline.quiet())
    out.emplace_back(at_rate(q.start, rate, source_rate), at_rate(q.end, rate, source_rate),
                     q.word);
  for (const looks::Export& stacked : look.stack) {
    auto more = quiet_ranges(stacked, source_rate);
    out.insert(out.end(), more.begin(), more.end());
  }
  return out;
}

std::vector<std::int64_t> zoom_split_points(const motion::Export& zooms,
                                            const vx_core::schema::plan::EditPlan& plan) {
  if (zooms.frames.empty()) return {};
  // Where a zoom jumps depends on its curve alone, so the whole picture
  // serves as the frame the zooms are placed in.
  const auto placed = motion::place(zooms.zooms, zooms.faces, plan, motion::FrameRect{},
                                    zooms.caption, zooms.face_framing, zooms.caption_top);
  std::vector<std::int64_t> out;
  for (const motion::OutFrame& f : motion::splits(placed, zooms.frames)) out.push_back(f.at);
  std::ranges::sort(out);
  return out;
}

void add_layout_inputs(caption_presets::Opts& opts, const ExportRequest& request,
                       const vx_core::schema::plan::EditPlan& plan) {
  const std::uint32_t rate = plan.source_rate.get();
  // A look left out of the video shows no word, so it silences none.
  const LooksDrawn drawn = looks_drawn(request, plan);
  if (drawn.look) {
    auto quiet = quiet_ranges(*request.look, rate);
    opts.hidden.insert(opts.hidden.end(), quiet.begin(), quiet.end());
  }
  if (drawn.reel) {
    auto quiet =
        quiet_ranges(look_export(*request.reel, plan, request.width, request.height), rate);
    opts.hidden.insert(opts.hidden.end(), quiet.begin(), quiet.end());
  }
  if (request.motion) opts.splits = zoom_split_points(*request.motion, plan);
}

}  // namespace vx_jobs::export_
