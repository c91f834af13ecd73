#pragma once
// What the colour commands measure or grade: a kept clip of the main track,
// named by its keep's source bounds, or an item of the layers document.

#include <cstdint>
#include <variant>

namespace vx_app::color {

struct Main {
  std::int64_t k_in = 0;   // "kIn"
  std::int64_t k_out = 0;  // "kOut"
  friend bool operator==(const Main&, const Main&) = default;
};

struct Item {
  std::uint64_t item = 0;
  friend bool operator==(const Item&, const Item&) = default;
};

// Sent without a tag: an object with "kIn" and "kOut" is a Main (whatever
// else it holds), else one with "item" is an Item; an array is neither.
using ClipRef = std::variant<Main, Item>;

}  // namespace vx_app::color
