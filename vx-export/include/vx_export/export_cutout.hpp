#pragma once
// The speaker's cut-out in an export: the masks made for a hook drawn
// behind the speaker, and the steps that move the masks wherever the main
// video is moved (zoomed, placed, keyed), each leaving the masks as they
// were and saying so when it fails.

#include <cstdint>
#include <filesystem>
#include <optional>
#include <string>
#include <utility>
#include <vector>

#include "vx_core/schema/plan.hpp"
#include "vx_looks/corner/cutout_derived.hpp"
#include "vx_layers/export_places.hpp"
#include "vx_layers/layers_keeps.hpp"
#include "vx_media/sidecar.hpp"
#include "vx_render/captions.hpp"
#include "vx_render/filters.hpp"
#include "vx_render/zoom.hpp"

namespace vx_jobs::analyze {
struct Analysis;
}  // namespace vx_jobs::analyze

namespace vx_jobs::layers {
// The clip's keyed place at a source position: the tracks "x", "y",
// "scale" and "rotation_deg" over the clip's own place; none when no track
// gives a value there.
std::optional<corner::cutout::Place> keyed_place(const Tracks& tracks,
                                                 const std::optional<transform::Place>& place,
                                                 std::int64_t at);
}  // namespace vx_jobs::layers

namespace vx_jobs::export_ {

// Where the keyed main video is at a time in seconds: the keyed place of the
// first keyed clip that holds the output sample nearest to it (the neutral
// place where its keys give none); none outside every keyed clip.
corner::cutout::KeyedPlace keyed_place_at(const layers::KeyedMain& keyed);

// The masks in use; each step replaces `masks` with the moved ones or, on
// failure, logs and appends its warning and leaves them.
void follow_zoom(const vx_media::sidecar::Sidecar& runner, std::filesystem::path& masks,
                 const vx_render::video::Motion& zoom, std::pair<std::int64_t, std::int64_t> rate,
                 std::vector<std::string>& warnings);
void follow_place(const vx_media::sidecar::Sidecar& runner, std::filesystem::path& masks,
                  const std::vector<PlaceRun>& runs, double seconds,
                  std::vector<std::string>& warnings);
void follow_keyframes(const vx_media::sidecar::Sidecar& runner, std::filesystem::path& masks,
                      const std::filesystem::path& unmoved, const layers::KeyedMain& keyed,
                      std::pair<std::int64_t, std::int64_t> rate,
                      std::vector<std::string>& warnings);

// How the main video moves in an export.
struct Movement {
  std::optional<vx_render::video::Motion> zoom;
  std::vector<PlaceRun> runs;
  layers::KeyedMain keyed;
};
// The main video's movement in an export of `plan` from the layers document.
Movement main_movement(const layers::Layers& doc, const vx_core::schema::plan::EditPlan& plan,
                       std::optional<vx_render::video::Motion> zoom);
// Moves the masks of a caption input's layer behind the speaker after the
// main video: zoom, then places, then keys.
void follow_behind(const vx_media::sidecar::Sidecar& runner, vx_render::video::Subtitles& captions,
                   const Movement& movement, const vx_core::schema::plan::EditPlan& plan,
                   std::vector<std::string>& warnings);

// The masks for a hook behind the speaker that ends at the output sample
// `hook_end`, cut out on the social frame; none with the hook's warning
// appended when the speaker couldn't be cut out.
std::optional<std::filesystem::path> hook_cutout(
    const vx_media::sidecar::Sidecar& runner, const analyze::Analysis& job,
    const vx_core::schema::plan::EditPlan& plan, std::uint32_t crop_x,
    const vx_render::video::OutFrame& frame, std::int64_t hook_end,
    const vx_media::sidecar::CancelToken* cancel, std::vector<std::string>& warnings);

}  // namespace vx_jobs::export_
