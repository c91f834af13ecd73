#pragma once
// Where the Corner layout puts the speaker, worked out once from the person
// masks of the whole video and saved per job: "geometry_{key}.json" in the
// job's "corner" stage folder, compact.

#include <array>
#include <cstdint>
#include <expected>
#include <filesystem>
#include <optional>
#include <string_view>
#include <vector>

#include "vx_core/files.hpp"
#include "vx_looks/corner/layer.hpp"

namespace vx_app::corner {

enum class Side : std::uint8_t { Left, Right, Centre };

struct SavedGeometry {
  Side side = Side::Left;       // the user's side setting, else side_auto
  Side side_auto = Side::Left;  // found from the masks; never Centre
  // Shares of the sampled rows in which the person reaches the left and the
  // right edge.
  std::array<double, 2> touch{0, 0};
  std::vector<std::uint64_t> takes;            // frames where a new stretch of picture starts
  std::vector<std::uint64_t> lock_bounds;      // frames bounding one placement each
  std::vector<vx_jobs::corner::layer::Xf> xf;  // one per frame of the composition
  friend bool operator==(const SavedGeometry&, const SavedGeometry&) = default;
};

// Layer keys that differ only from their first "-at" on share one file.
std::filesystem::path geometry_path(const std::filesystem::path& corner_dir,
                                    std::string_view layer_key);
// None when the file is missing or unreadable; a file that does not read is
// set aside and the geometry is worked out again.
std::optional<SavedGeometry> load_user_file(const std::filesystem::path& corner_dir,
                                            std::string_view layer_key);
std::expected<void, vx_core::files::FileError> save_user_file(
    const std::filesystem::path& corner_dir, std::string_view layer_key,
    const SavedGeometry& geometry);

}  // namespace vx_app::corner
