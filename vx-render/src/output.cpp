#include "vx_render/output.hpp"

#include <fmt/format.h>

#include <system_error>

namespace vx_render::output {
namespace {

bool output_name_taken(const std::filesystem::path& candidate,
                       const std::filesystem::path& source) {
  std::error_code ec;
  if (std::filesystem::exists(std::filesystem::symlink_status(candidate, ec))) return true;
  std::filesystem::path part = candidate;
  part += ".part";
  if (std::filesystem::exists(std::filesystem::symlink_status(part, ec))) return true;
  if (candidate == source) return true;
  // The same file under another spelling of its path.
  return std::filesystem::equivalent(candidate, source, ec) && !ec;
}

}  // namespace

std::expected<std::filesystem::path, std::string> unique_named_path(
    const std::filesystem::path& folder, const std::filesystem::path& source, std::string_view base,
    std::string_view extension) {
  if (base.empty() || base.starts_with('.') ||
      base.find_first_of(std::string_view("\0/:\\", 4)) != std::string_view::npos)
    return std::unexpected(fmt::format("{} isn't a usable file name", base));
  for (int n = 1; n <= 999; ++n) {
    std::string name = n == 1 ? fmt::format("{}.{}", base, extension)
                              : fmt::format("{} ({}).{}", base, n, extension);
    std::filesystem::path candidate = folder / name;
    if (!output_name_taken(candidate, source)) return candidate;
  }
  return std::unexpected(fmt::format("could not find a free output name in {}", folder.string()));
}

}  // namespace vx_render::output
