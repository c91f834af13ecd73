// The job's caption settings as its export takes them: percents become a
// size factor and a share of the frame height, the spacing, the echo switch
// and the look after the hook pass on, and the accent of the style in use.

#include <gtest/gtest.h>

#include "vx_app/export_driver.hpp"

namespace export_caption_options_test {

using namespace vx_app;

TEST(JobCaptionOptions, TheJobsCaptionSettingsBecomeTheExportsOptions) {
  settings::Settings s;
  EXPECT_EQ(export_caption_options(s).size, std::nullopt);
  EXPECT_EQ(export_caption_options(s).nudge, 0.0);
  EXPECT_FALSE(export_caption_accent(s));

  s.caption_size_pct = 130;
  s.caption_nudge_pct = -4;
  s.caption_letter_em = 0.2;
  s.caption_line_height = 1.5;
  s.caption_echo = false;
  s.caption_hook_then = "pop_up";
  s.caption_accents = {{"other", "#00FF00"}, {s.caption_style, "#FF0000"}};
  const auto o = export_caption_options(s);
  EXPECT_DOUBLE_EQ(*o.size, 1.3);
  EXPECT_DOUBLE_EQ(o.nudge, -0.04);
  EXPECT_DOUBLE_EQ(o.letter_em, 0.2);
  EXPECT_EQ(o.line_height, 1.5);
  EXPECT_FALSE(o.echo);
  EXPECT_EQ(o.hook_then, "pop_up");
  EXPECT_EQ(export_caption_accent(s), "#FF0000");
}

}  // namespace export_caption_options_test
