#pragma once
// Atomic writes through a temporary file whose name the caller fixes, for
// files beside the user's media whose temporary name other readers of the
// folder know. The write is otherwise the one of files.hpp: synced, renamed
// over the target, the folder synced, and on failure the temporary removed
// and the target left as it was. A temporary of that name left by a write
// that was cut off is written over.

#include <expected>
#include <filesystem>
#include <string_view>

#include "vx_core/files.hpp"

namespace vx_core::files {

// `temporary_name` is a file name in the target's folder.
std::expected<void, FileError> write_atomic_through(const std::filesystem::path& target,
                                                    std::string_view temporary_name,
                                                    std::string_view bytes,
                                                    Reach reach = Reach::owner);

namespace erased {
// save of files.hpp through `temporary_name` (the unique ".part" name when
// it is empty).
std::expected<void, FileError> save_through(const std::filesystem::path& file,
                                            std::string_view temporary_name, const record::Kind& k,
                                            const void* in, record::TextStyle style, Reach reach);
}  // namespace erased

template <class T>
std::expected<void, FileError> save_json_through(const std::filesystem::path& file,
                                                 std::string_view temporary_name, const T& value,
                                                 record::TextStyle style = {},
                                                 Reach reach = Reach::owner) {
  return erased::save_through(file, temporary_name, record::kind_of<T>(), &value, style, reach);
}

}  // namespace vx_core::files
