#include "vx_looks/corner/cutout.hpp"

#include <string>

#include "vx_looks/corner/cutout_masks.hpp"

namespace vx_jobs::corner::cutout {

std::filesystem::path cut_folder(const std::filesystem::path& work_dir, std::string_view key) {
  return work_dir / "corner" / ("cut_" + std::string(key));
}

std::optional<Cut> load(const std::filesystem::path& work_dir, std::string_view key) {
  return load_dir(cut_folder(work_dir, key));
}

}  // namespace vx_jobs::corner::cutout
