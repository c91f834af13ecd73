#include "vx_jobs/corner/cutout.hpp"

#include <string>

#include "vx_jobs/corner/cutout_json.hpp"
#include "vx_jobs/loaders.hpp"

namespace vx_jobs::corner::cutout {

std::filesystem::path cut_folder(const std::filesystem::path& work_dir, std::string_view key) {
  return work_dir / "corner" / ("cut_" + std::string(key));
}

std::optional<Cut> load(const std::filesystem::path& work_dir, std::string_view key) {
  auto got = loaders::load<Cut>(loaders::rows::corner_cut, cut_folder(work_dir, key) / "cut.json");
  return got ? *std::move(got) : std::nullopt;
}

}  // namespace vx_jobs::corner::cutout
