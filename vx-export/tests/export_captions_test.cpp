// The caption files of an export: the burned-in input written into a folder
// made for it, the text size on the output frame, the slides' captions, the
// hook's length and the SRT chosen for beside the videos.

#include <gtest/gtest.h>

#include "support.hpp"
#include "vx_export/export_captions.hpp"

namespace export_captions_test {

namespace fs = std::filesystem;
namespace ex = vx_jobs::export_;
using vx_jobs::captions::Caption;

class ExportCaptions : public support::TempDir {};

TEST_F(ExportCaptions, TheBurnedInInputIsWrittenIntoAFolderMadeForIt) {
  const fs::path folder = dir_ / "export" / "abc";
  auto input = ex::builtin_captions_input(folder, "[Script Info]\n", "/fonts");
  ASSERT_TRUE(input);
  EXPECT_EQ(input->ass, folder / "captions.ass");
  EXPECT_EQ(input->fonts, fs::path("/fonts"));
  EXPECT_EQ(support::read(folder / "captions.ass"), "[Script Info]\n");
  EXPECT_FALSE(fs::exists(folder / "captions.ass.part"));

  // A file where the folder should be: no input, nothing lost.
  support::write(dir_ / "taken", "mine");
  EXPECT_FALSE(ex::builtin_captions_input(dir_ / "taken", "x", "/fonts"));
  EXPECT_EQ(support::read(dir_ / "taken"), "mine");
}

TEST(ExportCaptionNumbers, TextSizeHookLengthAndSlides) {
  vx_jobs::captions::CaptionStyle style;
  style.word7_width = 0.5;
  style.burn_word7_px_at_100 = 400;
  EXPECT_DOUBLE_EQ(ex::burn_text_size(style, 1080, 1920), 135);
  EXPECT_DOUBLE_EQ(ex::burn_text_size(style, 1920, 1080), 135);

  EXPECT_EQ(ex::hook_end_ms(72000, 48000), 1500u);
  EXPECT_EQ(ex::hook_end_ms(-1, 48000), 0u);
  const auto fps = *vx_core::time::FrameRate::from_parts(30, 1);
  EXPECT_EQ(ex::hook_frames(72000, fps, 48000), 47u);  // 45 frames, two past
  const auto fast = *vx_core::time::FrameRate::from_parts(1'000'000, 1);
  EXPECT_EQ(ex::hook_frames(INT64_MAX, fast, 1), 1u);  // too many to count

  // At ten million samples a second: half a microsecond early still
  // counts, two microseconds early and the window's end do not.
  const std::pair<std::int64_t, const char*> starts[] = {
      {30'000'000, "c"}, {10'000'000, "b"}, {9'999'995, "a"}, {9'999'980, "x"}, {40'000'000, "y"}};
  std::vector<Caption> list;
  for (const auto& [at, text] : starts) {
    Caption c;
    c.start = at;
    c.text = text;
    list.push_back(c);
  }
  std::vector<std::string> inside;
  for (const auto& c : ex::slide_captions(list, 10'000'000, 1.0, 4.0)) inside.push_back(c.text);
  EXPECT_EQ(inside, (std::vector<std::string>{"a", "b", "c"}));
}

TEST(ExportCaptionNumbers, TheSrtBesideTheVideosComesFromTheRichestCaptions) {
  struct Case {
    ex::SrtTexts texts;
    std::string want;
  };
  const Case cases[] = {
      {{"preset", "phrases", "list", false}, "preset"},
      {{std::nullopt, "phrases", "list", false}, "phrases"},
      {{std::nullopt, std::nullopt, "list", false}, "list"},
      {{"preset", "phrases", "list", true}, "list"},
  };
  for (const Case& c : cases) EXPECT_EQ(ex::captions_srt(c.texts), c.want);
}

}  // namespace export_captions_test
