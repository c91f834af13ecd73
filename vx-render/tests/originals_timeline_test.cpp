// Times of a combined job moved onto the frame-numbered timeline of its
// joined original clips.

#include <gtest/gtest.h>

#include "vx_render/originals_timeline.hpp"

namespace originals_timeline_test {

namespace video = vx_render::video;

vx_core::schema::media::MediaInfo media(std::int64_t start_pts) {
  vx_core::schema::media::MediaInfo m;
  m.path = "/m/joined.mp4";
  vx_core::schema::media::VideoInfo v;
  v.time_base = *vx_core::time::TimeBase::from_parts(1, 15360);
  v.start_pts = start_pts;
  v.duration_ts = 153600;
  m.video = v;
  return m;
}

TEST(OriginalsTimeline, TicksBecomeFrameNumbersRoundedToEven) {
  vx_core::schema::plan::EditPlan plan;
  plan.keeps = {{{0}, {48000}, 15360, 30720}};
  plan.stills = {{768, 1024, "p.png", 0, 0, 2, 2, 0}};
  auto out = video::originals_timeline(media(0), plan, {15360, 256, 768}, 30, 1);
  ASSERT_TRUE(out) << out.error().message();
  EXPECT_EQ(out->times, (std::vector<std::int64_t>{30, 0, 2}));
  EXPECT_EQ(out->plan.keeps[0].v_in_pts, 30);
  EXPECT_EQ(out->plan.keeps[0].v_out_pts, 60);
  EXPECT_EQ(out->plan.stills[0].v_in_pts, 2);
  EXPECT_EQ(out->media.video->time_base.get(), vx_core::rational::Rational::make(1, 30).value());
  EXPECT_EQ(out->media.video->duration_ts, 300);

  auto shifted = video::originals_timeline(media(1024), plan, {1024}, 30, 1);
  ASSERT_TRUE(shifted);
  EXPECT_EQ(shifted->times, std::vector<std::int64_t>{0});
  EXPECT_EQ(shifted->media.video->start_pts, 0);
  EXPECT_TRUE(video::originals_timeline(media(0), plan, {}, 30, 1)->times.empty());
}

TEST(OriginalsTimeline, Refusals) {
  vx_core::schema::plan::EditPlan plan;
  auto zero = video::originals_timeline(media(0), plan, {15360}, 0, 1);
  ASSERT_FALSE(zero);
  EXPECT_TRUE(zero.error().message().starts_with("[rendering] /m/joined.mp4: "))
      << zero.error().message();
  auto none = media(0);
  none.video.reset();
  auto novideo = video::originals_timeline(none, plan, {}, 30, 1);
  ASSERT_FALSE(novideo);
  EXPECT_EQ(novideo.error().message(), "[rendering] /m/joined.mp4: this file has no video");
}

}  // namespace originals_timeline_test
