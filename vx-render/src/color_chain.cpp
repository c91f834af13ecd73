#include "vx_render/color_chain.hpp"

#include <algorithm>

#include <fmt/format.h>

#include "vx_render/filters.hpp"

namespace vx_render::video {

std::string color_chain(const std::vector<ClipColor>& clips, const std::string& matrix,
                        const std::string& range) {
  if (clips.empty()) return {};
  // Tables in order of first use, each with its spans; paths compare by
  // component, so "a//b" and "a/b" are one table.
  std::vector<std::pair<std::filesystem::path, std::vector<std::pair<double, double>>>> groups;
  for (const auto& clip : clips) {
    auto it = std::find_if(groups.begin(), groups.end(),
                           [&](const auto& g) { return g.first == clip.lut; });
    if (it == groups.end()) it = groups.insert(groups.end(), {clip.lut, {}});
    it->second.push_back(clip.span);
  }

  std::string out = fmt::format(
      "format=yuv444p16le,scale=in_color_matrix={}:in_range={}:out_range=full,format=gbrpf32le,"
      "colorchannelmixer=rr=1.0039215686:gg=1.0039215686:bb=1.0039215686,",
      matrix, range);
  for (const auto& [lut, spans] : groups) {
    std::vector<std::string> terms;
    for (const auto& [start, end] : spans)
      terms.push_back(fmt::format("gte(t\\,{:.6f})*lt(t\\,{:.6f})", start - 0.001, end - 0.001));
    out += fmt::format("lut3d=file='{}':interp=tetrahedral:enable='{}',", filter_path(lut),
                       balanced_join(terms, '+', "0"));
  }
  out += fmt::format(
      "colorchannelmixer=rr=0.99609375:gg=0.99609375:bb=0.99609375,scale=in_range=full:out_color_"
      "matrix={}:out_range={},format=yuv444p16le,",
      matrix, range);
  return out;
}

}  // namespace vx_render::video
