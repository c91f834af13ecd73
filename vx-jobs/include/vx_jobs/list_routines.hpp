#pragma once
// Small routines that job modules run over lists they already hold: which
// items fall in a compound group, the visual kinds of a run of keys, the
// layer rows a render keeps, entries removed from an edited map, and the
// big-endian numbers of font tables.

#include <cstddef>
#include <cstdint>
#include <functional>
#include <map>
#include <optional>
#include <span>
#include <string>
#include <utility>
#include <vector>

namespace vx_jobs::lists {

// A group of a compound edit: its id and its ranges in ticks.
struct Group {
  std::string id;
  std::vector<std::pair<std::int64_t, std::int64_t>> ranges;
};
// The indices, in item order, of the items (start and end in seconds) whose
// midpoint first falls in a range of `group`; a range holds its start, not
// its end, and an item first met by another group's range is passed over.
std::vector<std::size_t> in_group(std::span<const std::pair<double, double>> items,
                                  std::span<const Group> groups, double rate,
                                  std::string_view group);

// The kinds stored under every present key from `first` to `last`, in key
// order and list order.
std::vector<std::uint8_t> kinds_between(
    const std::map<std::uint32_t, std::vector<std::uint8_t>>& kinds, std::uint32_t first,
    std::uint32_t last);

// The indices of the layer rows kept: kind 0 (user) always; 1 (captions),
// 2 (explainer) and 3 (green screen) only with their flag.
std::vector<std::size_t> kept_layers(std::span<const std::uint8_t> kinds, bool captions,
                                     bool explainer, bool green_screen);

// Removes the entries `remove` picks, in key order, and hands each to the
// caller.
template <class V>
std::vector<std::pair<std::string, V>> take_if(
    std::map<std::string, V>& map,
    const std::function<bool(const std::string&, const V&)>& remove) {
  std::vector<std::pair<std::string, V>> out;
  for (auto it = map.begin(); it != map.end();) {
    if (remove(it->first, it->second)) {
      out.emplace_back(it->first, std::move(it->second));
      it = map.erase(it);
    } else {
      ++it;
    }
  }
  return out;
}

// The big-endian unsigned 32-bit value at `offset`; none when fewer than
// four bytes remain.
std::optional<std::uint32_t> u32_at(std::span<const std::uint8_t> data, std::size_t offset);

}  // namespace vx_jobs::lists
