#include "folder.hpp"

#include <system_error>

namespace vx_jobs::detail {

std::expected<void, vx_core::files::FileError> make_folder(const std::filesystem::path& dir,
                                                           std::string_view step) {
  std::error_code ec;
  std::filesystem::create_directories(dir, ec);
  if (ec)
    return std::unexpected(
        vx_core::files::FileError{std::string(step), dir, ec.message(), ec.value()});
  return {};
}

}  // namespace vx_jobs::detail
