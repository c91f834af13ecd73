#pragma once
// Which parts of a multi-part project still need their speaker cut out, and
// the part boundaries that key the cut-out.

#include <cstddef>
#include <cstdint>
#include <filesystem>
#include <optional>
#include <span>
#include <vector>

#include "vx_pipeline/combine.hpp"

namespace vx_jobs::corner::cutout {

// A part's cut-out is there when its folder's "cut.json" reads and
// "masks.mkv" is a regular file beside it.
bool part_is_cut(const std::filesystem::path& folder);
// Positions first .. end − 1 of the parts that have a folder and are not yet
// cut, in order; a part without a folder is never cut.
std::vector<std::size_t> parts_to_cut(std::span<const std::optional<std::filesystem::path>> folders,
                                      std::size_t first, std::size_t end);
// Every part's start and end, in part order.
std::vector<std::int64_t> part_bounds(std::span<const combine::Part> parts);

}  // namespace vx_jobs::corner::cutout
