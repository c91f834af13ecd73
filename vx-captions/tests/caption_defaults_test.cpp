// The values read once per process: the slide font's metrics and the
// default caption style's baseline share, from a fonts folder with a font
// that reads, one that does not, and the process's own folder.

#include <gtest/gtest.h>

#include <filesystem>

#include "job_files.hpp"
#include "vx_core/log.hpp"
#include "vx_captions/caption_defaults.hpp"

namespace caption_defaults_test {

namespace cd = vx_jobs::caption_defaults;
namespace fs = std::filesystem;

constexpr std::string_view kWarning =
    "the slide font couldn't be read: card titles and rows checked by their characters";

std::size_t warnings(const vx_core::log::Capture& log) {
  std::size_t n = 0;
  for (const auto& r : log.records())
    if (r.level == vx_core::log::Level::Warn && r.message == kWarning) ++n;
  return n;
}

using CaptionDefaults = job_files::TempDir;

TEST_F(CaptionDefaults, AnUnreadableSlideFontWarnsAndLeavesNoMetrics) {
  job_files::put(dir_ / "Montserrat-Bold.ttf", "not a font");
  vx_core::log::Capture log("warn");
  EXPECT_FALSE(cd::read_slide_font(dir_));
  EXPECT_EQ(warnings(log), 1u);
}

// However often it is asked for, the slide font is read once: one warning at
// most, and the same value every time.
TEST(CaptionDefaultsOnce, TheSlideFontIsReadOncePerProcess) {
  vx_core::log::Capture log("warn");
  const auto& first = cd::slide_font();
  const auto& again = cd::slide_font();
  EXPECT_EQ(&first, &again);
  EXPECT_EQ(warnings(log), first ? 0u : 1u);
}

TEST_F(CaptionDefaults, TheBaselineShareComesFromTheDefaultStylesFont) {
  const auto tolvy = vx_jobs::captions::style("tolvy");
  ASSERT_FALSE(tolvy.burn_font_file.empty());
  job_files::put(dir_ / tolvy.burn_font_file, "not a font");
  const auto unreadable = cd::read_default_style(dir_);
  EXPECT_EQ(unreadable.style, tolvy);
  EXPECT_EQ(unreadable.baseline_share, 0.7940935192780968);

  const fs::path real = "/usr/share/fonts/truetype/dejavu/DejaVuSans-Bold.ttf";
  fs::copy_file(real, dir_ / tolvy.burn_font_file, fs::copy_options::overwrite_existing);
  const auto metrics = vx_jobs::font_metrics::FontMetrics::read(real);
  ASSERT_TRUE(metrics) << metrics.error();
  const double share = cd::read_default_style(dir_).baseline_share;
  EXPECT_EQ(share, double(metrics->win_ascent) / (metrics->win_ascent + metrics->win_descent));
  EXPECT_NE(share, cd::kBaselineShare);
  EXPECT_EQ(&cd::default_style(), &cd::default_style());
}

}  // namespace caption_defaults_test
