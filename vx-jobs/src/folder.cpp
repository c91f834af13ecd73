#include "folder.hpp"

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

}  // namespace vx_jobs::detail
