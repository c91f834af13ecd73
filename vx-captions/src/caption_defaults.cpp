#include "vx_captions/caption_defaults.hpp"

#include <fmt/format.h>

#include <algorithm>

#include "vx_core/log.hpp"
#include "vx_captions/fonts.hpp"

namespace vx_jobs::caption_defaults {

namespace fs = std::filesystem;
namespace fm = vx_jobs::font_metrics;

namespace {

std::expected<fm::FontMetrics, std::string> read_font(const fs::path& folder,
                                                      std::string_view family,
                                                      std::string_view file) {
  auto found = fonts::caption_font(folder, family, file);
  if (!found) return std::unexpected(fmt::format("{} isn't installed", file));
  return fm::FontMetrics::read(*found);
}

}  // namespace

// No caption fonts folder is set up at start-up in this build: fonts are
// found through fontconfig, the shipped file first when it is there.
fs::path caption_fonts_folder() {
  return {};
}

double baseline_share(const fm::FontMetrics& metrics) {
  return metrics.win_ascent / std::max<double>(metrics.win_ascent + metrics.win_descent, 1);
}

std::optional<fm::FontMetrics> read_slide_font(const fs::path& folder) {
  auto read = read_font(folder, "Montserrat", "Montserrat-Bold.ttf");
  if (read) return std::move(*read);
  vx_core::log::emit(
      vx_core::log::Level::Warn, "vx_jobs",
      "the slide font couldn't be read: card titles and rows checked by their characters",
      {{"error", read.error()}});
  return std::nullopt;
}

const std::optional<fm::FontMetrics>& slide_font() {
  static const std::optional<fm::FontMetrics> metrics = read_slide_font(caption_fonts_folder());
  return metrics;
}

DefaultStyle read_default_style(const fs::path& folder) {
  DefaultStyle out{captions::style("tolvy")};
  if (auto m = read_font(folder, out.style.burn_font_family, out.style.burn_font_file))
    out.baseline_share = baseline_share(*m);
  return out;
}

const DefaultStyle& default_style() {
  static const DefaultStyle style = read_default_style(caption_fonts_folder());
  return style;
}

}  // namespace vx_jobs::caption_defaults
