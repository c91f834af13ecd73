#include <fmt/format.h>

#include <system_error>

#include "vx_core/files.hpp"
#include "vx_export/export.hpp"
#include "vx_jobs/text.hpp"

namespace vx_jobs::export_ {
namespace {

constexpr std::string_view kInsideCache = "Choose an export folder outside Vantrel's cache.";

std::string dest_display(const std::filesystem::path& p) {
  return text::to_valid_utf8(p.string());
}

}  // namespace

std::expected<void, std::string> check_dest(const std::filesystem::path& dest,
                                            const std::filesystem::path& cache_root) {
  std::error_code ec;
  auto canonical = std::filesystem::canonical(dest, ec);
  if (ec)
    return std::unexpected(fmt::format("The export folder {} doesn't exist.", dest_display(dest)));
  if (!std::filesystem::is_directory(canonical, ec))
    return std::unexpected(fmt::format("{} isn't a folder.", dest_display(dest)));
  auto root = std::filesystem::canonical(cache_root, ec);
  if (!ec && vx_core::files::within(canonical, root))
    return std::unexpected(std::string(kInsideCache));
  return {};
}

std::expected<void, std::string> ensure_dest(const std::filesystem::path& dest,
                                             const std::filesystem::path& cache_root) {
  if (dest.empty())
    return std::unexpected(
        fmt::format("The export folder {}: {}", "", "cannot make an empty path absolute"));
  std::error_code ec;
  auto absolute = std::filesystem::absolute(dest, ec);
  if (ec)
    return std::unexpected(
        fmt::format("The export folder {}: {}", dest_display(dest), ec.message()));
  if (std::filesystem::exists(std::filesystem::status(absolute, ec)))
    return check_dest(absolute, cache_root);
  std::filesystem::path ancestor = absolute.parent_path();
  std::vector<std::filesystem::path> tail{absolute.filename()};
  while (!std::filesystem::exists(std::filesystem::status(ancestor, ec))) {
    if (ancestor == ancestor.parent_path())
      return std::unexpected(fmt::format("{} can't be created.", dest_display(absolute)));
    tail.push_back(ancestor.filename());
    ancestor = ancestor.parent_path();
  }
  auto resolved = std::filesystem::canonical(ancestor, ec);
  if (ec) return std::unexpected(ec.message());
  std::filesystem::path would_be = resolved;
  for (auto it = tail.rbegin(); it != tail.rend(); ++it) would_be /= *it;
  auto root = std::filesystem::canonical(cache_root, ec);
  if (!ec && vx_core::files::within(would_be.lexically_normal(), root))
    return std::unexpected(std::string(kInsideCache));
  std::filesystem::create_directories(absolute, ec);
  if (ec)
    return std::unexpected(fmt::format("Couldn't create the export folder {}: {}",
                                       dest_display(absolute), ec.message()));
  return check_dest(absolute, cache_root);
}

}  // namespace vx_jobs::export_
