// The export's burned-in captions shared out between the main render and the
// merged clips.

#include <gtest/gtest.h>

#include "support.hpp"
#include "vx_layers/compound.hpp"
#include "vx_export/export_captions.hpp"

namespace export_caption_split_test {

namespace fs = std::filesystem;
namespace ex = vx_jobs::export_;
namespace cp = vx_jobs::compound;

class CaptionSplit : public support::TempDir {};

TEST_F(CaptionSplit, EachMergedClipCarriesTheCaptionsOfItsOwnTime) {
  constexpr std::string_view kHeader = "[Script Info]\nPlayResX: 1080\n\n[Events]\n";
  support::write(dir_ / "captions.ass",
                 std::string(kHeader) +
                     "Dialogue: 0,0:00:00.00,0:00:01.00,Word,,0,0,0,,FIRST\n"
                     "Dialogue: 0,0:00:02.00,0:00:03.00,Word,,0,0,0,,SECOND\n");
  vx_render::video::Subtitles burned;
  burned.ass = dir_ / "captions.ass";
  cp::MergedClip clip;
  clip.id = 7;
  clip.clips = {{2, 2}};
  const std::vector<cp::MergedClip> merged = {clip};
  const std::vector<cp::PlacedClip> placed = {{1, true, 0, 48000}, {2, true, 96000, 144000}};

  EXPECT_FALSE(
      ex::split_for_merged_clips(std::nullopt, merged, placed, 48000, dir_, "captions").main);
  const auto alone = ex::split_for_merged_clips(burned, {}, placed, 48000, dir_, "captions");
  EXPECT_EQ(alone.main->ass, burned.ass);
  EXPECT_TRUE(alone.merged.empty());

  const auto got =
      ex::split_for_merged_clips(burned, merged, placed, 48000, dir_ / "w", "captions");
  ASSERT_TRUE(got.main);
  EXPECT_EQ(got.main->ass, dir_ / "w" / "captions_rest.ass");
  const auto rest = support::read(got.main->ass);
  EXPECT_NE(rest.find("FIRST"), std::string::npos);
  EXPECT_EQ(rest.find("SECOND"), std::string::npos);
  ASSERT_EQ(got.merged.size(), 1u);
  EXPECT_EQ(got.merged[0].first, 7u);
  const auto own = support::read(got.merged[0].second.ass);
  EXPECT_NE(own.find("SECOND"), std::string::npos);
  EXPECT_EQ(own.find("FIRST"), std::string::npos);

  // A script that cannot be read: everything stays with the main render.
  burned.ass = dir_ / "gone.ass";
  const auto kept = ex::split_for_merged_clips(burned, merged, placed, 48000, dir_, "captions");
  EXPECT_EQ(kept.main->ass, burned.ass);
  EXPECT_TRUE(kept.merged.empty());
}

}  // namespace export_caption_split_test
