// Rendered video exports: why a smart render is refused, the verified
// outcome's summary, each kind's render choice, and real renders that fail
// for want of sound or because they were cancelled.

#include <gtest/gtest.h>

#include <algorithm>

#include "decoded_pixel.hpp"
#include "speech_fixture.hpp"
#include "support.hpp"
#include "vx_export/export_video.hpp"
#include "vx_media/index.hpp"
#include "vx_media/probe.hpp"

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

namespace export_video_files {

namespace fs = std::filesystem;
namespace ex = vx_jobs::export_;
using ex::ExportKind;

// Two seconds of a generated picture with a tone, and what the rendered
// kinds need of it.
class ExportVideoFiles : public support::TempDir {
 protected:
  vx_media::sidecar::Sidecar tools_ = support::media_tools();
  ex::VideoInputs inputs(std::vector<ExportKind> kinds,
                         const std::string& picture = "testsrc2=size=160x90:rate=25:duration=2") {
    const fs::path source = dir_ / "talk.mp4";
    vx_acoustic::testing::must_run({"ffmpeg",
                                    "-nostdin",
                                    "-v",
                                    "error",
                                    "-y",
                                    "-f",
                                    "lavfi",
                                    "-i",
                                    picture,
                                    "-f",
                                    "lavfi",
                                    "-i",
                                    "sine=f=440:r=48000:d=2",
                                    "-c:v",
                                    "libx264",
                                    "-preset",
                                    "ultrafast",
                                    "-pix_fmt",
                                    "yuv420p",
                                    "-c:a",
                                    "aac",
                                    "-shortest",
                                    source.string()});
    auto media = vx_media::probe::probe(tools_, source, nullptr);
    EXPECT_TRUE(media) << media.error().message();
    auto index = vx_media::index::build_frame_index(tools_, source, media->video->index,
                                                    std::chrono::seconds(60), nullptr);
    EXPECT_TRUE(index) << index.error().message();
    ex::VideoInputs in;
    in.audio.runner = &tools_;
    in.audio.media = *media;
    in.audio.plan.source_rate = *vx_core::time::SampleRate::make(48000);
    in.audio.plan.fps = *vx_core::time::FrameRate::from_parts(25, 1);
    in.audio.plan.keeps = {{{0}, {48000}, index->pts()[0], index->pts()[25]}};
    in.audio.params = vx_core::profile::Profile::default_profile().audio;
    in.request.title = "Talk";
    in.request.kinds = std::move(kinds);
    in.request.folder = dir_ / "out";
    in.request.width = 90;
    in.request.height = 160;
    in.work = dir_ / "work";
    in.frames = [pts = index->pts()]() -> std::expected<std::vector<std::int64_t>, std::string> {
      return pts;
    };
    fs::create_directories(in.request.folder);
    return in;
  }
};

TEST_F(ExportVideoFiles, WithoutItsSoundNoKindIsRendered) {
  auto in = inputs({ExportKind::Prores, ExportKind::Social});
  in.audio.media.audio.clear();
  ex::VideoExports videos(std::move(in));
  for (ExportKind kind : {ExportKind::Prores, ExportKind::Social}) {
    auto o = videos.make(kind, nullptr);
    EXPECT_FALSE(o.ok);
    EXPECT_EQ(o.message, "Couldn't build the audio: no audio stream");
    EXPECT_FALSE(o.path);
  }
  EXPECT_TRUE(fs::is_empty(dir_ / "out"));
}

TEST_F(ExportVideoFiles, ACancelledRenderFailsItsKindAndLeavesNoFile) {
  auto in = inputs({ExportKind::Social, ExportKind::Prores});
  vx_media::sidecar::CancelToken cancel;
  in.audio.cancel = &cancel;
  ex::VideoExports videos(std::move(in));
  auto stopped = videos.make(ExportKind::Social, [&](double) { cancel.cancel(); });
  EXPECT_FALSE(stopped.ok);
  EXPECT_TRUE(stopped.message.starts_with("[rendering]")) << stopped.message;
  EXPECT_TRUE(fs::is_empty(dir_ / "out"));
}

// White for two frames, black for two: over six flashes a second. Only the
// social file of a job whose animations may flash is checked.
TEST_F(ExportVideoFiles, AFlashingSocialFileCarriesTheFlashWarnings) {
  const std::string flicker =
      "color=c=black:size=160x90:rate=25:duration=2,format=yuv420p,"
      "geq=lum='if(lt(mod(N\\,4)\\,2)\\,235\\,16)':cb=128:cr=128";
  const auto flashing = [](const std::vector<std::string>& warnings) {
    return std::count_if(warnings.begin(), warnings.end(), [](const std::string& w) {
      return w.starts_with("Possible flashing at 0:00.2");
    });
  };
  for (bool may_flash : {true, false}) {
    auto in = inputs({ExportKind::Social, ExportKind::Prores}, flicker);
    in.may_flash = may_flash;
    ex::VideoExports videos(std::move(in));
    auto social = videos.make(ExportKind::Social, nullptr);
    ASSERT_TRUE(social.ok) << social.message;
    EXPECT_EQ(flashing(social.warnings), may_flash ? 13 : 0);
    auto prores = videos.make(ExportKind::Prores, nullptr);
    ASSERT_TRUE(prores.ok) << prores.message;
    EXPECT_EQ(flashing(prores.warnings), 0);
    fs::remove_all(dir_ / "out");
    fs::remove_all(dir_ / "work");
  }
}

// The one-second clip doubled in size for its first half: the social video
// shows the white square in the middle of the frame twice as wide then, as
// it was after; the ProRes file keeps the picture as it is and says so, and
// a smart render is refused.
TEST_F(ExportVideoFiles, TheMainClipsScaleShowsInTheSocialVideo) {
  auto in = inputs({ExportKind::Social, ExportKind::Prores, ExportKind::Smart},
                   "color=c=black:s=160x90:r=25:d=2,drawbox=x=75:y=40:w=10:h=10:c=white:t=fill");
  std::vector<vx_jobs::animate::TimedState> states;
  for (int f = 0; f < 12; ++f) {
    vx_animate::AnimState st;
    st.scale_x = st.scale_y = 2;
    states.emplace_back(f / 25.0, st);
  }
  in.main_states = std::make_shared<const std::vector<vx_jobs::animate::TimedState>>(states);
  ex::VideoExports videos(std::move(in));
  const auto social = videos.make(ExportKind::Social, nullptr);
  ASSERT_TRUE(social.ok && social.path) << social.message;
  EXPECT_TRUE(social.warnings.empty());
  // The square is about 18 pixels wide on the 90-pixel frame, 36 when doubled.
  const auto white = [](const decoded_pixel::Rgb& c) { return c[0] > 180 && c[1] > 180; };
  for (double t : {0.1, 0.3, 0.8})
    EXPECT_TRUE(white(decoded_pixel::at(tools_, *social.path, t, 44, 79))) << t;
  for (double t : {0.1, 0.3})
    EXPECT_TRUE(white(decoded_pixel::at(tools_, *social.path, t, 58, 79))) << t;
  for (double t : {0.6, 0.8})
    EXPECT_FALSE(white(decoded_pixel::at(tools_, *social.path, t, 58, 79))) << t;

  const auto prores = videos.make(ExportKind::Prores, nullptr);
  ASSERT_TRUE(prores.ok) << prores.message;
  EXPECT_EQ(prores.warnings, std::vector<std::string>{std::string(ex::kAnimatedFullFrame)});
  const auto smart = videos.make(ExportKind::Smart, nullptr);
  ASSERT_TRUE(smart.ok) << smart.message;
  EXPECT_TRUE(
      smart.message.starts_with("Smart render didn't verify (the clips are animated, so "
                                "the source can't be copied as it is)."))
      << smart.message;
}

}  // namespace export_video_files

}  // namespace export_video_test
