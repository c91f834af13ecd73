#pragma once
// Font metrics: the few tables of a TrueType or OpenType file that caption
// layout needs to know how wide a word will be drawn before anything is
// drawn (the em, capital height, ascent, descent and every BMP advance).

#include <cstdint>
#include <expected>
#include <filesystem>
#include <map>
#include <optional>
#include <span>
#include <string>
#include <string_view>

namespace vx_jobs::font_metrics {

struct FontMetrics {
  std::map<char32_t, std::uint16_t> advances;
  std::uint16_t units_per_em = 0;
  std::uint16_t cap_height = 0;
  std::uint16_t win_ascent = 0;
  std::uint16_t win_descent = 0;
  std::uint16_t default_advance = 0;

  // "reading {path}: {reason}" or "{path} isn't a font this can read".
  static std::expected<FontMetrics, std::string> read(const std::filesystem::path& path);
  static std::optional<FontMetrics> parse(std::span<const std::uint8_t> bytes);
  // The advance of the text at `size`, in the unit of `size`.
  double width(std::string_view text, double size) const;
  // Units per em, 0 and 1 both counting as 1.
  double em_units() const { return units_per_em <= 1 ? 1.0 : units_per_em; }
  friend bool operator==(const FontMetrics&, const FontMetrics&) = default;
};

}  // namespace vx_jobs::font_metrics
