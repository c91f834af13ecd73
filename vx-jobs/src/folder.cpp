#include "vx_jobs/folder.hpp"

#include <string>

namespace vx_jobs::detail {

std::expected<void, vx_core::files::FileError> make_folder(const std::filesystem::path& dir,
                                                           std::string_view step) {
  auto made = vx_core::files::create_folders(dir);
  if (!made) {
    made.error().step = step;
    return std::unexpected(std::move(made.error()));
  }
  return {};
}

bool plain_name(std::string_view name) {
  return !name.empty() && name != "." && name != ".." &&
         name.find_first_of(std::string_view("/\\\0", 3)) == std::string_view::npos;
}

std::optional<std::filesystem::path> inside(const std::filesystem::path& folder,
                                            std::string_view name) {
  if (!plain_name(name)) return std::nullopt;
  return folder / name;
}

}  // namespace vx_jobs::detail
