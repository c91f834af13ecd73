#include <fmt/format.h>

#include <algorithm>
#include <cmath>

#include "vx_captions/ass_head.hpp"
#include "vx_captions/caption_preset_layout.hpp"
#include "vx_looks/explainer_mid.hpp"

namespace vx_jobs::explainer {

std::string mid_ass_in(std::span<const captions::Caption> lines, std::uint32_t rate,
                       std::string_view font, std::uint32_t width, std::uint32_t height,
                       double font_size, double x, double y) {
  std::string out = ass_head::head(
      width, height,
      fmt::format("Style: Mid,{},{:.1f},&H00FFFFFF,&H00000000,&H00000000,&H00000000,0,0,0,0,100,"
                  "100,0,0,1,0,0,5,0,0,0,1\n",
                  font, font_size));
  const double px = std::round(x);
  const double py = std::round(y);
  for (const auto& line : lines) {
    // A brace would open an override block.
    std::string text = line.text;
    std::ranges::replace(text, '{', '(');
    std::ranges::replace(text, '}', ')');
    out += fmt::format(
        "Dialogue: 0,{},{},Mid,,0,0,0,,{{\\pos({:.0f},{:.0f})\\fscx88\\fscy88\\t(0,90,\\fscx100"
        "\\fscy100)}}{}\n",
        caption_presets::ass_time(line.start, rate), caption_presets::ass_time(line.end, rate), px,
        py, text);
  }
  return out;
}

std::string p_expr(std::span<const std::array<double, 2>> points) {
  if (points.empty()) return "0.000000";
  const std::size_t n = points.size() - 1;
  std::string e = fmt::format("{:.6f}", points[n][1]);
  for (std::size_t i = n; i >= 1; --i) {
    const auto& [t0, v0] = points[i - 1];
    const auto& [t1, v1] = points[i];
    const double slope = t0 < t1 ? (v1 - v0) / (t1 - t0) : 0.0;
    e = fmt::format("if(lt(t\\,{:.6f})\\,{:.6f}+({:.6f})*(t-{:.6f})\\,{})", t1, v0, slope, t0, e);
  }
  return fmt::format("if(lt(t\\,{:.6f})\\,{:.6f}\\,{})", points[0][0], points[0][1], e);
}

}  // namespace vx_jobs::explainer
