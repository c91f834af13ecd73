#pragma once
// The B-roll library: what deleting a folder does with the items in it.

#include <cstdint>

namespace vx_jobs::broll_library {

enum class FolderItems : std::uint8_t { Delete, Unfile };

}  // namespace vx_jobs::broll_library
