#pragma once
// Folders of the job files, made on demand with the owner's words for the
// step, and names from stored files turned into paths inside a folder.

#include <expected>
#include <filesystem>
#include <optional>
#include <string_view>

#include "vx_core/files.hpp"

namespace vx_jobs::detail {

// Makes `dir` with its parents; a failure names the folder and `step`
// ("creating review dir").
std::expected<void, vx_core::files::FileError> make_folder(const std::filesystem::path& dir,
                                                           std::string_view step);

// One plain file name: not empty, no folder part (neither separator), not
// "." or "..".
bool plain_name(std::string_view name);

// `folder` / `name` when the name is one plain component (not empty, no
// separator, not "." or ".."), so the path cannot leave the folder; none
// otherwise. Stored files are edited by hand and by other tools: a name from
// one is joined only through here.
std::optional<std::filesystem::path> inside(const std::filesystem::path& folder,
                                            std::string_view name);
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
