// The rules of rendered video exports that need no render: why a smart
// render is refused, the verified outcome's summary and each kind's render
// choice.

#include <gtest/gtest.h>

#include "vx_jobs/export_video.hpp"

namespace export_video_test {

namespace ex = vx_jobs::export_;
namespace video = vx_render::video;
using ex::ExportKind;
using vx_core::schema::plan::Keep;

TEST(ExportVideo, ASmartRenderIsRefusedForTheFirstReasonThatApplies) {
  const std::vector<Keep> in_order = {{{0}, {100}, 0, 0}, {{200}, {300}, 0, 0}};
  const std::vector<Keep> reordered = {{{200}, {300}, 0, 0}, {{0}, {100}, 0, 0}};
  struct Case {
    ex::SmartCheck check;
    const std::vector<Keep>* keeps;
    std::optional<std::string> reason;
  };
  const Case cases[] = {
      {{}, &in_order, std::nullopt},
      {{true, true, true, true, true, true},
       &reordered,
       "this project is made of several videos, so there's no single source to copy"},
      {{false, true, true, false, false, false},
       &in_order,
       "the timeline layers are drawn over the picture, so nothing can be copied"},
      {{false, false, true, true, false, false},
       &in_order,
       "merged clips or photos are drawn on the picture, so the source can't be copied as it is"},
      {{false, false, false, true, true, false},
       &in_order,
       "the clips have colour adjustments, so the source can't be copied as it is"},
      {{false, false, false, false, true, true},
       &in_order,
       "portrait blur is drawn on the picture, so the source can't be copied as it is"},
      {{false, false, false, false, false, true},
       &reordered,
       "the clips are animated, so the source can't be copied as it is"},
      {{},
       &reordered,
       "the clips are in a new order, so the source can't be copied straight through"},
  };
  for (const Case& c : cases) EXPECT_EQ(ex::smart_refusal(c.check, *c.keeps), c.reason);
}

TEST(ExportVideo, AVerifiedRenderSaysWhatWasMadeAndHowManyFramesHeld) {
  video::Rendered r{"/out/a.mov", "ProRes 422 HQ", {"a note"}, 1234, 0};
  auto o = ex::verified_outcome(ExportKind::Smart, r, "Before: ", ExportKind::Smart);
  EXPECT_TRUE(o.ok);
  EXPECT_EQ(o.path, std::filesystem::path("/out/a.mov"));
  EXPECT_EQ(o.message, "Before: ProRes 422 HQ \xC2\xB7 1234 frames, verified.");
  EXPECT_EQ(o.warnings, std::vector<std::string>{"a note"});
  EXPECT_EQ(o.fallback_for, ExportKind::Smart);
}

TEST(ExportVideo, EachKindRendersAsItsOwnChoice) {
  ex::ExportRequest request;
  request.social_crop_permille = 1400;
  request.keep_hdr = true;
  struct Case {
    ExportKind kind;
    bool look;
    video::Choice want;
  };
  const Case cases[] = {
      {ExportKind::Prores, false, {1000, false, video::RenderKind::ProRes}},
      {ExportKind::Smart, false, {1000, false, video::RenderKind::ProRes}},
      {ExportKind::SourceCodec, false, {1000, false, video::RenderKind::SourceCodec}},
      {ExportKind::Social, false, {1000, false, video::RenderKind::Social}},
      {ExportKind::SocialHevc, false, {1000, true, video::RenderKind::SocialHdr}},
      {ExportKind::SocialHevc, true, {1000, true, video::RenderKind::Social}},
  };
  for (const Case& c : cases) {
    auto got = video::unpack_choice(ex::render_choice(c.kind, request, c.look));
    EXPECT_EQ(got.kind, c.want.kind);
    EXPECT_EQ(got.hevc, c.want.hevc);
    EXPECT_EQ(got.crop_permille, c.want.crop_permille);
  }
  request.keep_hdr = false;
  EXPECT_EQ(video::unpack_choice(ex::render_choice(ExportKind::SocialHevc, request, false)).kind,
            video::RenderKind::Social);
}

}  // namespace export_video_test
