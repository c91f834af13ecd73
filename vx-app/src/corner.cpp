#include "vx_app/edits/corner.hpp"

#include <string>

#include "vx_app/edits/corner_json.hpp"
#include "vx_app/loaders.hpp"

namespace vx_app::corner {

namespace fs = std::filesystem;

fs::path geometry_path(const fs::path& corner_dir, std::string_view layer_key) {
  const std::string_view key = layer_key.substr(0, layer_key.find("-at"));
  return corner_dir / ("geometry_" + std::string(key) + ".json");
}

std::optional<SavedGeometry> load_user_file(const fs::path& corner_dir,
                                            std::string_view layer_key) {
  auto got = vx_jobs::loaders::load<SavedGeometry>(loaders::rows::corner_geometry,
                                                   geometry_path(corner_dir, layer_key));
  return got ? *std::move(got) : std::nullopt;
}

std::expected<void, vx_core::files::FileError> save_user_file(const fs::path& corner_dir,
                                                              std::string_view layer_key,
                                                              const SavedGeometry& geometry) {
  return vx_core::files::save_json(geometry_path(corner_dir, layer_key), geometry,
                                   {vx_core::record::Layout::Compact});
}

}  // namespace vx_app::corner
