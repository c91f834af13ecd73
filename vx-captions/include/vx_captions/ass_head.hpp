#pragma once
// The head of a caption script for a frame: its script info, the given
// style lines under the styles' format line, and the events' format line.

#include <fmt/format.h>

#include <cstdint>
#include <string>
#include <string_view>

namespace vx_jobs::ass_head {

inline std::string head(std::uint32_t width, std::uint32_t height, std::string_view styles) {
  return fmt::format(
      "[Script Info]\nScriptType: v4.00+\nYCbCr Matrix: None\nPlayResX: {}\nPlayResY: {}\n"
      "WrapStyle: 2\nScaledBorderAndShadow: yes\n\n[V4+ Styles]\n"
      "Format: Name, Fontname, Fontsize, PrimaryColour, SecondaryColour, OutlineColour, "
      "BackColour, Bold, Italic, Underline, StrikeOut, ScaleX, ScaleY, Spacing, Angle, "
      "BorderStyle, Outline, Shadow, Alignment, MarginL, MarginR, MarginV, Encoding\n"
      "{}\n[Events]\n"
      "Format: Layer, Start, End, Style, Name, MarginL, MarginR, MarginV, Effect, Text\n",
      width, height, styles);
}

}  // namespace vx_jobs::ass_head
