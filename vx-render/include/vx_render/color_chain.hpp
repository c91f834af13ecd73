#pragma once
// The per-clip colour grades of a render as one run of filters: to
// full-range float RGB, every grade's table switched on during its clips'
// spans only, and back to YUV with the caller's matrix and range.

#include <filesystem>
#include <string>
#include <utility>
#include <vector>

namespace vx_render::video {

struct ClipColor {
  std::filesystem::path lut;         // a .cube table
  std::pair<double, double> span{};  // output seconds, start and end
};

// Empty for no clips; otherwise filters that each end with ",", ready for
// the caller's next filter. One lut3d per distinct table.
std::string color_chain(const std::vector<ClipColor>& clips, const std::string& matrix,
                        const std::string& range);

}  // namespace vx_render::video
