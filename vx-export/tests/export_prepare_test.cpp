// What an export works out before its outputs: the main clip's place for
// other editors, the caption pictures' size and count, and the editor
// warnings about merged clips and transitions.

#include <gtest/gtest.h>

#include "vx_export/export_prepare.hpp"

namespace export_prepare_test {

namespace ex = vx_jobs::export_;

TEST(ExportPrepare, TheMainClipSitsOnTheOutputFrameWhereTheCropKeepsIt) {
  ex::ExportRequest request;  // 1080 × 1920
  struct Case {
    std::optional<ex::SourceSize> source;
    std::uint16_t crop_x;
    std::optional<std::uint16_t> crop_y;
    ex::EditorFrame want;
  };
  const Case cases[] = {
      {std::nullopt, 0, std::nullopt, {1, 0, 0}},
      // A landscape source keeps its left edge at crop 0, its middle at 500.
      {ex::SourceSize{1920, 1080, 0}, 0, std::nullopt, {1, -0.341796875, 0}},
      {ex::SourceSize{1920, 1080, 0}, 500, std::nullopt, {1, 0, 0}},
      // Turned on its side it fills the frame.
      {ex::SourceSize{1920, 1080, 90}, 0, std::nullopt, {1, 0, 0}},
      // A taller source is cut from the top at 0 and counts 1500 as 1000.
      {ex::SourceSize{1080, 2400, 0}, 0, 0, {1, 0, -0.1}},
      {ex::SourceSize{1080, 2400, 0}, 0, 1500, {1, 0, 0.1}},
  };
  for (const Case& c : cases) {
    request.social_crop_permille = c.crop_x;
    request.crop_y_permille = c.crop_y;
    auto got = ex::editor_main_frame(c.source, request);
    EXPECT_DOUBLE_EQ(got.scale, c.want.scale);
    EXPECT_NEAR(got.x, c.want.x, 1e-12);
    EXPECT_NEAR(got.y, c.want.y, 1e-12);
  }
}

TEST(ExportPrepare, CaptionPicturesAreEvenAndInTheOutputsShape) {
  EXPECT_EQ(ex::caption_picture_size(541, 1080, 1920), (ex::PictureSize{542, 964}));
  EXPECT_EQ(ex::caption_picture_size(540, 1080, 1920), (ex::PictureSize{540, 960}));
  EXPECT_EQ(ex::caption_picture_size(4000, 1080, 1920), (ex::PictureSize{1080, 1920}));
  EXPECT_EQ(ex::caption_picture_size(0, 1080, 1920), (ex::PictureSize{2, 4}));

  vx_core::schema::plan::EditPlan plan;
  plan.source_rate = *vx_core::time::SampleRate::make(48000);
  plan.fps = *vx_core::time::FrameRate::from_parts(30000, 1001);
  plan.keeps = {{{0}, {48000}, 0, 0}};
  EXPECT_EQ(ex::output_frames(plan), 30u);  // 29.97 frames, rounded up
  plan.keeps.clear();
  EXPECT_EQ(ex::output_frames(plan), 0u);
}

TEST(ExportPrepare, EditorWarningsCountWhatTheEditorCantKeep) {
  EXPECT_EQ(ex::merged_clips_warning(1),
            "1 merged clip went in as one picture (the track \"Merged clips\"): the editor can't "
            "keep a clip merged. Unmerge in the app to edit what's inside there.");
  EXPECT_TRUE(ex::merged_clips_warning(3).starts_with("3 merged clips went"));
  EXPECT_EQ(ex::transitions_warning(2),
            "2 transitions between layer items are in the video exports only: the editor "
            "timeline has the items as they are, without them.");
  EXPECT_EQ(ex::transitions_warning(1),
            "1 transition between layer items is in the video exports only: the editor timeline "
            "has the items as they are, without it.");
}

}  // namespace export_prepare_test
