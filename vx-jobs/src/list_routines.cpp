// Small routines over lists the job modules hold.

#include "vx_jobs/list_routines.hpp"

namespace vx_jobs::lists {

std::vector<std::size_t> in_group(std::span<const std::pair<double, double>> items,
                                  std::span<const Group> groups, double rate,
                                  std::string_view group) {
  std::vector<std::size_t> out;
  for (std::size_t i = 0; i < items.size(); ++i) {
    const double mid = (items[i].first + items[i].second) / 2;
    const Group* first = nullptr;
    for (const auto& g : groups) {
      for (const auto& [start, end] : g.ranges) {
        if (static_cast<double>(start) / rate <= mid && mid < static_cast<double>(end) / rate) {
          first = &g;
          break;
        }
      }
      if (first) break;
    }
    if (first && first->id == group) out.push_back(i);
  }
  return out;
}

std::vector<std::uint8_t> kinds_between(
    const std::map<std::uint32_t, std::vector<std::uint8_t>>& kinds, std::uint32_t first,
    std::uint32_t last) {
  std::vector<std::uint8_t> out;
  if (first > last) return out;
  for (auto it = kinds.lower_bound(first); it != kinds.end() && it->first <= last; ++it)
    out.insert(out.end(), it->second.begin(), it->second.end());
  return out;
}

std::vector<std::size_t> kept_layers(std::span<const std::uint8_t> kinds, bool captions,
                                     bool explainer, bool green_screen) {
  std::vector<std::size_t> out;
  for (std::size_t i = 0; i < kinds.size(); ++i) {
    const std::uint8_t k = kinds[i];
    if (k == 0 || (k == 1 && captions) || (k == 2 && explainer) || (k == 3 && green_screen))
      out.push_back(i);
  }
  return out;
}

std::optional<std::uint32_t> u32_at(std::span<const std::uint8_t> data, std::size_t offset) {
  if (offset > data.size() || data.size() - offset < 4) return std::nullopt;
  return (std::uint32_t{data[offset]} << 24) | (std::uint32_t{data[offset + 1]} << 16) |
         (std::uint32_t{data[offset + 2]} << 8) | std::uint32_t{data[offset + 3]};
}

}  // namespace vx_jobs::lists
