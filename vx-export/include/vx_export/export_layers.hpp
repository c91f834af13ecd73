#pragma once
// The job's layers as its rendered videos draw them: every placed item of
// the layers document turned into a render item on the output frame, the
// merged clips drawn into their pictures and standing where their items
// stand, and the transitions between items drawn and laid over their joins.

#include <cstdint>
#include <expected>
#include <filesystem>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <utility>
#include <vector>

#include "vx_pipeline/analysis.hpp"
#include "vx_export/export_driver.hpp"
#include "vx_jobs/layers.hpp"
#include "vx_layers/layers_export.hpp"
#include "vx_media/sidecar.hpp"
#include "vx_render/captions.hpp"
#include "vx_render/layers.hpp"

namespace vx_jobs::export_ {

// What turning layer items into render items needs.
struct LayerFrame {
  const vx_media::sidecar::Sidecar* runner = nullptr;
  const vx_core::schema::plan::EditPlan* plan = nullptr;
  std::uint32_t width = 0;  // the output frame
  std::uint32_t height = 0;
  std::uint16_t crop_permille = 500;  // where the frame is cut from a wider picture
  std::optional<std::uint16_t> crop_y_permille;
  const analyze::Analysis* job = nullptr;  // where its text boxes are drawn
  std::filesystem::path work;              // mask pictures and transition pictures
  std::filesystem::path merged;            // the job's merged-clip pictures
  std::filesystem::path luts;              // the cache root the grades are baked in
  const vx_media::sidecar::CancelToken* cancel = nullptr;
  // The captions each merged clip draws inside its own picture, by its id.
  std::vector<std::pair<std::uint64_t, vx_render::video::Subtitles>> merged_captions;
  // Set when a merged clip or a transition couldn't be drawn: that ends the
  // whole export, where an ordinary item's failure fails only the videos.
  std::shared_ptr<bool> ends_export;
};

// One layer item over `span` (samples on the output) as the render draws
// it; nothing for an item the render does not draw itself (a motion
// graphic). A missing or unreadable file is an error that names the item.
std::expected<std::optional<vx_render::layers::Item>, std::string> render_item(
    const layers::Item& item, const layers::Span& span, const LayerFrame& frame);

// The layers of every rendered video of one export; none when nothing is
// drawn over the picture. The first item, picture or transition that
// cannot be made is the error of the whole.
struct DrawnLayers {
  vx_render::layers::Layers layers;
  bool merged = false;          // a merged clip's picture is among them
  bool captions_moved = false;  // the captions are drawn among them, not burned in
  // Layers left out, a warning for every video.
  std::vector<std::string> warnings;
};
std::expected<std::optional<DrawnLayers>, std::string> drawn_layers(const layers::Layers& doc,
                                                                    const layers::ExportList& list,
                                                                    const LayerFrame& frame);

// The job's layers document drawn for the request's output frame, asked for
// once, when the first video kind is rendered; the cache root holds the
// baked grades, the work folder the masks and transition pictures.
using MakeLayers = std::function<std::expected<std::optional<DrawnLayers>, std::string>()>;
MakeLayers job_layers(
    const vx_media::sidecar::Sidecar& runner, const analyze::Analysis& job,
    std::shared_ptr<const layers::Layers> doc, const vx_core::schema::plan::EditPlan& plan,
    const ExportRequest& request, const std::filesystem::path& work,
    const std::filesystem::path& cache_root, bool captions,
    const vx_media::sidecar::CancelToken* cancel,
    std::vector<std::pair<std::uint64_t, vx_render::video::Subtitles>> merged_captions = {},
    std::shared_ptr<bool> ends_export = nullptr);

}  // namespace vx_jobs::export_
