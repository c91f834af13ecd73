#pragma once
// Free space on the volume that holds a path.

#include <cstdint>
#include <filesystem>
#include <optional>

namespace vx_app {

// The bytes free to this process on the volume of `path`, or of its nearest
// existing ancestor; none when that cannot be read.
std::optional<std::uint64_t> free_bytes(const std::filesystem::path& path);

}  // namespace vx_app
