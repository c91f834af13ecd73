#pragma once
// The look or reel of an export: the reel turned into a look export named
// "Reel Edit" (with the job's look stacked on it), the layer drawn once for
// every rendered kind before its captions, and the captions input that
// carries it when the export has no captions of its own. A look that cannot
// be drawn as made (a layer file missing, or no cut-out of the speaker for a
// look that draws behind them) is left out with a warning: drawn without
// its matte, the back plate would cover the speaker.

#include <cstdint>
#include <expected>
#include <filesystem>
#include <optional>
#include <string>
#include <vector>

#include "vx_core/schema/plan.hpp"
#include "vx_looks/looks_export.hpp"
#include "vx_looks/reel.hpp"
#include "vx_render/captions.hpp"

namespace vx_jobs::export_ {

struct ExportRequest;
struct VideoInputs;

inline constexpr std::string_view kReelName = "Reel Edit";

// A reel as the job keeps it: its timeline, its two layer videos ("back"
// behind the speaker, "front" over them) and the speaker's cut-out masks.
struct ReelLayer {
  reel::Timeline timeline;
  std::filesystem::path back;
  std::filesystem::path front;
  std::optional<std::filesystem::path> cutout;
};

// The reel as a look export on a `width` by `height` canvas: its words and
// times counted at the plan's rate, the speaker darkened a little.
looks::Export look_export(const ReelLayer& reel, const vx_core::schema::plan::EditPlan& plan,
                          std::uint32_t width, std::uint32_t height);

// The layer the renders draw and its name, or none, with the warnings of
// what was left out.
struct LookLayer {
  std::optional<vx_render::video::Look> look;
  std::optional<std::string> name;
  std::vector<std::string> warnings;
};
LookLayer look_layer(const ExportRequest& request, const vx_core::schema::plan::EditPlan& plan);

// Whether the request's look and its reel can be drawn as they were made
// (what `look_layer` leaves out is neither).
struct LooksDrawn {
  bool look = false;
  bool reel = false;
};
LooksDrawn looks_drawn(const ExportRequest& request, const vx_core::schema::plan::EditPlan& plan);

// "look_only.ass" in `work`: a script without captions, with the caption
// fonts folder, so the look has a captions input to ride on.
std::expected<vx_render::video::Subtitles, std::string> look_only_captions(
    const std::filesystem::path& work);

// Draws the request's look or reel into the shared captions input (made
// from "look_only.ass" when there is none) and names it for the warnings;
// what is left out goes to the general warnings.
void add_look(VideoInputs& in);

}  // namespace vx_jobs::export_
