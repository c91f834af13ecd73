#pragma once
// The burned-in captions of an export shared out with the merged clips it
// draws: the keeps of the edit as placed clips, each drawn merged clip with
// the keeps it joins, and the captions of a merged clip's own time taken
// out of the main render into that clip's picture.

#include <cstdint>
#include <filesystem>
#include <optional>
#include <vector>

#include "vx_core/schema/plan.hpp"
#include "vx_layers/compound.hpp"
#include "vx_export/export_captions.hpp"
#include "vx_jobs/layers.hpp"
#include "vx_layers/layers_export.hpp"

namespace vx_jobs::export_ {

// The keeps as the split reads them: numbered in order, each over its span
// on the output.
std::vector<compound::PlacedClip> placed_keeps(const vx_core::schema::plan::EditPlan& plan);

// Each merged clip the list draws (a shown item of a merged clip of the
// document) with the keeps under its main-video clips as clip ranges.
std::vector<compound::MergedClip> drawn_merged_clips(const layers::Layers& doc,
                                                     const layers::ExportList& list,
                                                     const vx_core::schema::plan::EditPlan& plan);

// The job's burned-in captions split for the merged clips its layers
// document draws; the split's files go into `work`.
MergedCaptions merged_clip_captions(const std::optional<vx_render::video::Subtitles>& captions,
                                    const layers::Layers& doc,
                                    const vx_core::schema::plan::EditPlan& plan,
                                    const std::filesystem::path& work);

}  // namespace vx_jobs::export_
