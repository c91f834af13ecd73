#pragma once
// Folders of the job files, made on demand with the owner's words for the
// step.

#include <expected>
#include <filesystem>
#include <string_view>

#include "vx_core/files.hpp"

namespace vx_jobs::detail {

// Makes `dir` with its parents; a failure names the folder and `step`
// ("creating review dir").
std::expected<void, vx_core::files::FileError> make_folder(const std::filesystem::path& dir,
                                                           std::string_view step);

}  // namespace vx_jobs::detail
