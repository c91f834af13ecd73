#pragma once
// The explainer layer's timeline as the explainer state carries it to the
// interface. What the values are is the explainer's to compute; this is the
// shape they travel in.

#include <array>
#include <cstdint>
#include <string>
#include <vector>

#include "vx_core/json_value.hpp"

namespace vx_jobs::explainer {

struct Timeline {
  std::uint32_t fps = 0;
  std::array<std::int64_t, 2> frames{};  // a frame range
  double shrink = 0;
  double grow = 0;
  std::vector<std::array<double, 2>> curve;  // the curve's points
  vx_core::json::Value card;                 // the explainer's card, as built
  std::vector<vx_core::json::Value> slides;  // one JSON object per slide
  friend bool operator==(const Timeline&, const Timeline&) = default;
};

// One card of a slide's "cards" element: a short title and the line under
// it.
struct Card {
  std::string title;
  std::string caption;
  friend bool operator==(const Card&, const Card&) = default;
};

}  // namespace vx_jobs::explainer
