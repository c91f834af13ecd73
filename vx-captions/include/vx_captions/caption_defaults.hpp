#pragma once
// Values read once per process and shared read-only afterwards: the slide
// font's metrics, by which explainer card titles and rows are measured, and
// the default caption style with the share of its font's height that lies
// above the baseline, by which caption lines are placed.

#include <filesystem>
#include <optional>

#include "vx_captions/captions.hpp"
#include "vx_captions/font_metrics.hpp"

namespace vx_jobs::caption_defaults {

// The folder the caption fonts are shipped in; empty when none is set up,
// and fonts are then found through fontconfig.
std::filesystem::path caption_fonts_folder();

// The share of the line above the baseline: ascent / (ascent + descent).
double baseline_share(const font_metrics::FontMetrics& metrics);
// The share when the default style's font cannot be read (968 of 1219).
inline constexpr double kBaselineShare = 968.0 / 1219.0;

// "Montserrat-Bold.ttf" found from `folder` and read; none, with a warning
// logged, when it cannot be read.
std::optional<font_metrics::FontMetrics> read_slide_font(const std::filesystem::path& folder);
// The same, read once from the caption fonts folder.
const std::optional<font_metrics::FontMetrics>& slide_font();

struct DefaultStyle {
  captions::CaptionStyle style;
  double baseline_share = kBaselineShare;
};
// The "tolvy" style with the baseline share of its font found from `folder`.
DefaultStyle read_default_style(const std::filesystem::path& folder);
// The same, read once from the caption fonts folder.
const DefaultStyle& default_style();

}  // namespace vx_jobs::caption_defaults
