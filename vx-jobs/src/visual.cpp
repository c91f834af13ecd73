#include "vx_jobs/visual.hpp"

#include <algorithm>
#include <limits>

#include "vx_core/digest.hpp"
#include "vx_core/json.hpp"
#include "vx_core/profile/json.hpp"
#include "vx_core/schema/visual_json.hpp"
#include "vx_jobs/loaders.hpp"
#include "vx_jobs/visual_json.hpp"

namespace vx_jobs::visual {
using namespace vx_core::record;

vx_core::schema::visual::VisualTrack not_analysed(std::string note) {
  return {false, std::move(note), "none", 0, 0, 0.0, {}};
}

std::uint32_t stored_frames(std::uint64_t analysed) {
  return static_cast<std::uint32_t>(
      std::min<std::uint64_t>(analysed, std::numeric_limits<std::uint32_t>::max()));
}

std::filesystem::path track_path(const std::filesystem::path& job_folder) {
  return job_folder / "visual" / "track.json";
}

std::optional<VisualFile> load_visual(const std::filesystem::path& job_folder) {
  return loaders::load<VisualFile>(loaders::rows::visual, track_path(job_folder))
      .value_or(std::nullopt);
}

std::string analysis_key(std::string_view media_identity,
                         const vx_core::profile::VisionParams& vision) {
  // The parameters hold no path, so they always have a JSON text.
  const std::string params = *vx_core::json::to_json(vision, Layout::Compact);
  return vx_core::digest::blake3_hex({media_identity, params, "visual-v3"});
}

}  // namespace vx_jobs::visual
