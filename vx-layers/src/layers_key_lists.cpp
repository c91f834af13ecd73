// One-pass list steps of the job modules: each keeps the order of what it
// keeps.

#include <algorithm>

#include "vx_layers/layers_lists.hpp"

namespace vx_jobs::layers {

std::vector<vx_animate::keyframes::Key> keys_not_at(
    std::vector<vx_animate::keyframes::Key> keys, std::span<const vx_animate::keyframes::Key> put) {
  std::erase_if(keys, [&](const auto& k) {
    return std::ranges::any_of(put, [&](const auto& p) { return p.at == k.at; });
  });
  return keys;
}

}  // namespace vx_jobs::layers
