#pragma once
// The clips and layer items an animation is applied to (animate_apply).

#include <cstdint>
#include <vector>

#include "vx_layers/color.hpp"

namespace vx_app::animate {

struct Targets {
  std::vector<vx_jobs::color::ClipRange> clips;  // clips of the main track
  std::vector<std::uint64_t> items;              // ids of layer items
  friend bool operator==(const Targets&, const Targets&) = default;
};

}  // namespace vx_app::animate
