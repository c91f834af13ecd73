#include "vx_looks/layer_proxy.hpp"

namespace vx_jobs::layer_proxy {

std::vector<float> flatten_peaks(std::span<const std::array<float, 2>> pairs) {
  std::vector<float> out;
  out.reserve(pairs.size() * 2);
  for (const auto& p : pairs) out.insert(out.end(), p.begin(), p.end());
  return out;
}

}  // namespace vx_jobs::layer_proxy
