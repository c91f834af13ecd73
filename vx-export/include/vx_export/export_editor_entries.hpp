#pragma once
// What the editor timelines and drafts take from an export as files of
// their own: the layer items they can place as plain pictures, the rendered
// pictures laid on their timelines, and the joins the main clip's
// animations give way to.

#include <cstdint>
#include <filesystem>
#include <optional>
#include <span>
#include <vector>

#include "vx_pipeline/analysis.hpp"
#include "vx_export/export_inputs.hpp"
#include "vx_layers/layers_export.hpp"
#include "vx_nle/nle.hpp"
#include "vx_render/transitions.hpp"

namespace vx_jobs::export_ {

// The drawn picture of an item another editor can carry as a plain still:
// a comment box without animation, mask or colour change, keyed only in
// place, size, turn, opacity or volume, whose picture file is there.
std::optional<std::filesystem::path> editor_picture_path(const analyze::Analysis& job,
                                                         const layers::Item& item);
// Those pictures of the placed items, walking the stacking groups from the
// bottom up and each group in its order.
std::vector<std::filesystem::path> plain_picture_files(const analyze::Analysis& job,
                                                       std::span<const layers::ExportItem> items);

// A rendered picture per copied file, position by position while both
// lists last: the file as it is shown, the picture's name, and the length,
// place and size the timeline gives every one of them in `shared`.
std::vector<vx_nle::TimelineOverlay> editor_clip_entries(
    std::span<const PictureFile> pictures, std::span<const std::filesystem::path> paths,
    const vx_nle::TimelineOverlay& shared);

// The joins that carry a transition, in order.
std::vector<std::uint64_t> first_values(std::span<const vx_render::transitions::Transition> joins);

}  // namespace vx_jobs::export_
