#include <algorithm>

#include "vx_export/export_merged_captions.hpp"
#include "vx_layers/layers_lists.hpp"

namespace vx_jobs::export_ {

namespace fs = std::filesystem;

std::vector<compound::PlacedClip> placed_keeps(const vx_core::schema::plan::EditPlan& plan) {
  std::vector<compound::PlacedClip> out;
  const auto starts = plan.output_starts();
  out.reserve(plan.keeps.size());
  for (std::size_t i = 0; i < plan.keeps.size(); ++i) {
    const auto& k = plan.keeps[i];
    out.push_back({static_cast<std::int32_t>(i), true, starts[i],
                   starts[i] + (k.a_out.value - k.a_in.value)});
  }
  return out;
}

std::vector<compound::MergedClip> drawn_merged_clips(const layers::Layers& doc,
                                                     const layers::ExportList& list,
                                                     const vx_core::schema::plan::EditPlan& plan) {
  std::vector<compound::MergedClip> out;
  for (const layers::ExportItem& shown : list.items) {
    if (shown.item.kind != layers::ItemKind::Compound) continue;
    const auto found = std::ranges::find(doc.compounds, shown.item.id, &layers::Compound::id);
    if (found == doc.compounds.end()) continue;
    compound::MergedClip clip;
    clip.id = found->id;
    clip.start = shown.span.start;
    clip.end = shown.span.end;
    for (const std::size_t k : layers::keeps_under_clips(*found, plan.keeps, 0, plan.keeps.size()))
      clip.clips.push_back({static_cast<std::uint32_t>(k), static_cast<std::uint32_t>(k)});
    out.push_back(std::move(clip));
  }
  return out;
}

MergedCaptions merged_clip_captions(const std::optional<vx_render::video::Subtitles>& captions,
                                    const layers::Layers& doc,
                                    const vx_core::schema::plan::EditPlan& plan,
                                    const fs::path& work) {
  if (!captions) return {};
  if (doc.compounds.empty()) return {captions, {}};
  const auto list = layers::for_export(doc, plan, {true, false, false});
  const auto merged = drawn_merged_clips(doc, list, plan);
  return split_for_merged_clips(captions, merged, placed_keeps(plan), plan.source_rate.get(),
                                work / "merged_captions", "captions");
}

}  // namespace vx_jobs::export_
