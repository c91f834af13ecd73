// The source chain of every render graph: which frames are kept, where they
// land on the output timeline, the gaps between them, and the pictures drawn
// before the selection.

#include <gtest/gtest.h>

#include "vx_render/filters.hpp"
#include "vx_render/kept_frames.hpp"

namespace kept_frames_test {

namespace video = vx_render::video;
using vx_core::schema::plan::EditPlan;
using vx_core::schema::plan::Keep;

video::VideoInfo source(std::int64_t start_pts = 0) {
  video::VideoInfo v;
  v.width = 64;
  v.height = 48;
  v.pix_fmt = "yuv420p";
  v.time_base = *vx_core::time::TimeBase::from_parts(1, 15360);
  v.start_pts = start_pts;
  return v;
}

EditPlan plan(std::vector<std::pair<std::int64_t, std::int64_t>> keeps,
              std::vector<vx_core::schema::plan::Gap> gaps = {}) {
  EditPlan p;
  p.fps = *vx_core::time::FrameRate::from_parts(30, 1);
  p.source_rate = *vx_core::time::SampleRate::make(48000);
  for (auto [in, out] : keeps) p.keeps.push_back(Keep{{}, {}, in, out});
  p.gaps = std::move(gaps);
  return p;
}

TEST(KeptFrames, MonotonicPlansSelectAndRetimeInOneStream) {
  const auto v = source();
  struct Case {
    EditPlan plan;
    std::string graph;
  } cases[] = {
      {plan({}), "[0:v]select='0',setpts='PTS-(0)'[v]"},
      {plan({{1000, 4000}}), "[0:v]select='between(pts,1000,3999)',setpts='PTS-(1000)'[v]"},
      // Touching keeps stay one stream.
      {plan({{0, 3000}, {3000, 6000}}),
       "[0:v]select='(between(pts,0,2999)+between(pts,3000,5999))',setpts='PTS-((0+0*gte(PTS,"
       "3000)))'[v]"},
      {plan({{0, 3000}, {6000, 9000}}, {{1, 10, 16000}}),
       "[0:v]select='(between(pts,0,2999)+between(pts,6000,8999))',setpts='PTS-((0+-2120*gte(PTS,"
       "6000)))'[kept];" +
           video::gap_chain("gap0", v, 30, 1, 3000, 10) +
           ";[kept][gap0]interleave=n=2,settb=1/15360[v]"},
  };
  for (const auto& c : cases) EXPECT_EQ(video::kept_frames_chain(c.plan, v, std::nullopt), c.graph);
}

TEST(KeptFrames, KeepsThatGoBackInTimeReadRunsOfTheirOwn) {
  const auto v = source();
  const auto p = plan({{5000, 8000}, {1000, 4000}});
  const std::string split =
      "[0:v]split=2[rsrc0][rsrc1];"
      "[rsrc0]trim=end_pts=8000,select='between(pts,5000,7999)',setpts='PTS-(5000)'[run0];"
      "[rsrc1]trim=end_pts=4000,select='between(pts,1000,3999)',setpts='PTS-(-2000)'[run1];"
      "[run0][run1]interleave=n=2,settb=1/15360[v]";
  EXPECT_EQ(video::kept_frames_chain(p, v, std::nullopt), split);

  // With the file at hand the second run opens it again, seeking near it.
  const auto p2 = plan({{200000, 203000}, {100000, 104000}});
  const std::string reopened = video::kept_frames_chain(p2, v, std::filesystem::path("/m/a b.mp4"));
  EXPECT_TRUE(reopened.starts_with(
      "movie=filename='/m/a\\ b.mp4':seek_point=4.510417:streams=dv[rsrc1];[0:v]trim=end_pts="
      "203000,"))
      << reopened;
  EXPECT_NE(reopened.find("[rsrc1]trim=end_pts=104000,"), std::string::npos);
}

TEST(KeptFrames, OutputTimesMatchTheChainFrameForFrame) {
  const auto v = source();
  // Frames every 512 ticks; keep frames 0..5 and 12..17 with two gap frames
  // between and one after.
  std::vector<std::int64_t> frames;
  for (int i = 0; i < 30; ++i) frames.push_back(i * 512);
  const auto p = plan({{0, 3072}, {6144, 9216}}, {{1, 2, 3200}, {2, 1, 1600}});
  const std::vector<std::int64_t> expected{0,    512,  1024, 1536, 2048, 2560,  // keep 0
                                           3072, 3584,                          // gap
                                           4096, 4608, 5120, 5632, 6144, 6656,  // keep 1
                                           7168};
  EXPECT_EQ(video::output_frame_times(p, v, frames), expected);
}

TEST(KeptFrames, ReadingStartsTwoSecondsBeforeALateFirstKeep) {
  struct Case {
    std::int64_t first;  // seconds into the stream
    std::optional<double> seek;
  } cases[] = {{8, 6.0}, {7, std::nullopt}, {0, std::nullopt}};
  for (const auto& c : cases) {
    const auto v = source(1024);
    const auto p = plan({{1024 + c.first * 15360, 1024 + (c.first + 1) * 15360}});
    EXPECT_EQ(video::seek_seconds(p, v), c.seek) << c.first;
    EXPECT_DOUBLE_EQ(*video::read_for(p, v), double(c.first) + 3.0 - c.seek.value_or(0.0));
  }
  EXPECT_EQ(video::read_for(plan({}), source()), std::nullopt);
  // A gap before the first keep reads from the start.
  EXPECT_EQ(video::seek_seconds(plan({{15360 * 9, 15360 * 10}}, {{0, 3, 4800}}), source()),
            std::nullopt);
}

TEST(KeptFrames, StillPicturesDrawOnTheSourceTimeline) {
  auto v = source();
  auto p = plan({{0, 46080}});
  vx_core::schema::plan::StillPicture s;
  s.v_in_pts = 15360;
  s.v_out_pts = 30720;
  s.image = "/p/photo.png";
  s.cx = 32;
  s.cy = 24;
  s.w = 20;
  s.h = 10;
  s.rotation_mdeg = 90000;
  p.stills.push_back(s);
  const auto [chain, label] = video::pictures_chain(p, v, "[0:v]", "still0_");
  EXPECT_EQ(label, "[still0_0]");
  EXPECT_EQ(chain,
            "[0:v]drawbox=x=0:y=0:w=iw:h=ih:color=black:t=fill:enable='between(t,0.983333,1."
            "983333)'[still0_b0];movie=filename='/p/photo.png',format=rgba,scale=20:10:flags="
            "lanczos,rotate=1.570796327:ow=rotw(1.570796327):oh=roth(1.570796327):c=none,scale=out_"
            "color_matrix=bt709:out_range=tv,format=yuva444p[still0_p0];[still0_b0][still0_p0]"
            "overlay=x=32-overlay_w/2:y=24-overlay_h/2:eof_action=repeat:enable='between(t,0."
            "983333,1.983333)'[still0_0];");
  p.stills[0].rotation_mdeg = 360000;
  EXPECT_EQ(video::pictures_chain(p, v, "[0:v]", "still").first.find("rotate"), std::string::npos);

  // A merged clip starting within half a frame seeks to 0; a rotated source
  // pads to its upright size.
  p.stills.clear();
  vx_core::schema::plan::MergedPicture m;
  m.v_in_pts = 15360;
  m.v_out_pts = 30720;
  m.video = "/p/clip.mp4";
  m.from = 100;  // samples
  m.w = 32;
  m.h = 24;
  p.pictures.push_back(m);
  v.rotation_deg = 90;
  const auto [merged, mlabel] = video::pictures_chain(p, v, "[0:v]", "still0_");
  EXPECT_EQ(mlabel, "[still0_m0]");
  EXPECT_TRUE(merged.starts_with("movie=filename='/p/clip.mp4':seek_point=0.000000,"));
  EXPECT_NE(merged.find("pad=48:64:0:0:color=black@0,transpose=clock,"), std::string::npos);
  EXPECT_TRUE(
      merged.ends_with("[0:v][still0_mp0]overlay=x=0:y=0:eof_action=repeat:format=yuv420:"
                       "enable='between(t,0.983333,1.983333)'[still0_m0];"));
}

}  // namespace kept_frames_test
