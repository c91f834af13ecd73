#pragma once
// The B-roll library: what deleting a folder does with the items in it, and
// the clean-up after an import that failed half way.

#include <cstdint>
#include <filesystem>
#include <string>
#include <string_view>

namespace vx_jobs::broll_library {

enum class FolderItems : std::uint8_t { Delete, Unfile };

// The file the import had already placed in the library goes (a failure to
// remove it is passed over: the import's own failure is what is reported),
// and `text` comes back with every `pattern` replaced, left to right and
// never inside a replacement; an empty pattern replaces nothing.
std::string undo_failed_import(const std::filesystem::path& placed, std::string_view text,
                               std::string_view pattern, std::string_view replacement);

}  // namespace vx_jobs::broll_library
