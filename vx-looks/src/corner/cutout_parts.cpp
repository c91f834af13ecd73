#include "vx_looks/corner/cutout_parts.hpp"

#include "vx_looks/corner/cutout_masks.hpp"

namespace vx_jobs::corner::cutout {

bool part_is_cut(const std::filesystem::path& folder) {
  return load_dir(folder).has_value();
}

std::vector<std::size_t> parts_to_cut(std::span<const std::optional<std::filesystem::path>> folders,
                                      std::size_t first, std::size_t end) {
  std::vector<std::size_t> out;
  for (std::size_t i = first; i < end && i < folders.size(); ++i)
    if (folders[i] && !part_is_cut(*folders[i])) out.push_back(i);
  return out;
}

std::vector<std::int64_t> part_bounds(std::span<const combine::Part> parts) {
  std::vector<std::int64_t> out;
  out.reserve(parts.size() * 2);
  for (const auto& p : parts) {
    out.push_back(p.at[0]);
    out.push_back(p.at[1]);
  }
  return out;
}

}  // namespace vx_jobs::corner::cutout
