// The colour grades of an export: the tables the renderer switches on over
// the output spans of the graded clips.

#include "vx_color/lut.hpp"
#include "vx_layers/color.hpp"

namespace vx_jobs::color {

std::expected<std::vector<vx_render::video::ClipColor>, vx_core::files::FileError> for_export(
    const ColorEdits& edits, const vx_core::schema::plan::EditPlan& plan,
    const std::filesystem::path& lut_root) {
  std::vector<vx_render::video::ClipColor> out;
  const auto starts = plan.output_starts();
  const auto graded = clip_colors(plan.keeps, edits);
  const double rate = plan.source_rate.get();
  for (std::size_t k = 0; k < graded.size(); ++k) {
    const ClipColor& clip = graded[k];
    if (clip.entry == nullptr || clip.entry->color.is_identity()) continue;
    auto lut = vx_color::ensure_cube(lut_root, clip.entry->color, 65);
    if (!lut) return std::unexpected(lut.error());
    const auto start = static_cast<double>(starts[k]);
    const auto end = static_cast<double>(starts[k] + clip.a_out - clip.a_in);
    out.push_back({std::move(*lut), {start / rate, end / rate}});
  }
  return out;
}

}  // namespace vx_jobs::color
