#include "vx_animate/preset.hpp"

namespace vx_animate::catalog {

std::vector<Preset> presets() {
  return {};
}

}  // namespace vx_animate::catalog
