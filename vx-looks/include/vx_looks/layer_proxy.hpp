#pragma once
// The proxy, peaks and frame strip of a layer video.

#include <array>
#include <span>
#include <vector>

namespace vx_jobs::layer_proxy {

// The peak pairs laid out flat, pair after pair, for a two-channel array.
std::vector<float> flatten_peaks(std::span<const std::array<float, 2>> pairs);

}  // namespace vx_jobs::layer_proxy
