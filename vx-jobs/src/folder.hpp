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

// Writes a record as `name` in `dir` through the atomic writer, making `dir`
// first (a failure there names `step`).
template <class T>
std::expected<void, vx_core::files::FileError> save_in(const std::filesystem::path& dir,
                                                       std::string_view name, const T& value,
                                                       std::string_view step,
                                                       vx_core::record::TextStyle style = {}) {
  if (auto made = make_folder(dir, step); !made) return made;
  return vx_core::files::save_json(dir / name, value, style);
}

}  // namespace vx_jobs::detail
