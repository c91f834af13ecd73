// The plate command: its input seek, and the real ffmpeg writing the kept
// frames of an edit, gap included, as BGRA on standard output.

#include <gtest/gtest.h>

#include "media_fixture.hpp"
#include "vx_media/index.hpp"
#include "vx_media/probe.hpp"
#include "vx_render/plate.hpp"

namespace plate_test {

namespace video = vx_render::video;
namespace mt = vx_media::testing;
namespace fs = std::filesystem;

vx_core::schema::plan::EditPlan plan_of(std::vector<vx_core::schema::plan::Keep> keeps) {
  vx_core::schema::plan::EditPlan plan;
  plan.fps = *vx_core::time::FrameRate::from_parts(30, 1);
  plan.source_rate = *vx_core::time::SampleRate::make(48000);
  plan.keeps = std::move(keeps);
  return plan;
}

std::optional<std::string> seek_of(const std::vector<std::string>& args) {
  const auto at = std::find(args.begin(), args.end(), "-ss");
  if (at == args.end()) return std::nullopt;
  return *(at + 1);
}

TEST(Plate, SeeksOnlyIntoAnEditWithoutGaps) {
  vx_core::schema::media::MediaInfo media;
  media.path = "/m/s.mp4";
  vx_core::schema::media::VideoInfo v;
  v.width = 1920;
  v.height = 1080;
  v.time_base = *vx_core::time::TimeBase::from_parts(1, 15360);
  media.video = v;
  auto plan = plan_of({{{0}, {96000}, 153600, 184320}});
  const video::OutFrame frame{std::nullopt, 1080, 1920};
  auto at = [&](std::uint64_t start) {
    auto p = video::plate_args(plan, media, 500, 30, 1, false, 0,
                               std::pair<std::uint64_t, std::uint64_t>{start, start + 10},
                               std::nullopt, frame, std::nullopt);
    EXPECT_TRUE(p);
    return seek_of(p->args);
  };
  EXPECT_EQ(at(30), "9.000000");
  EXPECT_EQ(at(0), std::nullopt);
  plan.gaps = {{1, 5, 8000}};  // a gap after the last keep
  EXPECT_EQ(at(30), std::nullopt);

  media.video.reset();
  auto none = video::plate_args(plan, media, 500, 30, 1, false, 0, std::nullopt, std::nullopt,
                                frame, std::nullopt);
  ASSERT_FALSE(none);
  EXPECT_EQ(none.error().message(), "[rendering] /m/s.mp4: this file has no video");
}

TEST(Plate, RealFramesOfTheEdit) {
  mt::TempDir dir;
  auto tools = mt::system_tools();
  const fs::path src = mt::make_media(
      dir / "s.mp4",
      {"-f", "lavfi", "-i", "color=c=black:s=64x48:r=30:d=4,geq=lum='16+N*4':cb=128:cr=128", "-c:v",
       "libx264", "-qp", "0", "-pix_fmt", "yuv420p"});
  auto media = vx_media::probe::probe(tools, src, nullptr);
  ASSERT_TRUE(media) << media.error().message();
  auto index = vx_media::index::build_frame_index(tools, src, media->video->index,
                                                  std::chrono::seconds(60), nullptr);
  ASSERT_TRUE(index);
  const auto& pts = index->pts();
  auto plan = plan_of({{{0}, {16000}, pts[5], pts[15]}, {{48000}, {64000}, pts[30], pts[40]}});
  plan.gaps = {{1, 4, 6400}};
  auto p = video::plate_args(plan, *media, 500, 30, 1, false, 0,
                             std::pair<std::uint64_t, std::uint64_t>{2, 22}, std::nullopt,
                             {std::nullopt, 32, 48}, std::nullopt);
  ASSERT_TRUE(p) << p.error().message();
  vx_media::sidecar::RunOptions o;
  o.stage = "plate";
  o.path = src;
  auto run = tools.run(vx_media::sidecar::Tool::Ffmpeg, p->args, std::move(o));
  ASSERT_TRUE(run) << run.error().message();
  const std::size_t frame = 32 * 48 * 4;
  ASSERT_EQ(run->stdout_bytes.size(), 20 * frame);
  // Output frames 2..21: kept source frames 7..14, four gap frames, 30..37.
  std::vector<int> want;
  for (int n = 7; n < 15; ++n) want.push_back(n);
  for (int i = 0; i < 4; ++i) want.push_back(-1);
  for (int n = 30; n < 38; ++n) want.push_back(n);
  for (std::size_t i = 0; i < want.size(); ++i) {
    // The green channel of a grey frame follows its luma.
    const int g = static_cast<unsigned char>(run->stdout_bytes[i * frame + 16 * 32 * 4 + 1]);
    if (want[i] < 0)
      EXPECT_LT(g, 5) << "frame " << i;
    else
      EXPECT_NEAR(g, (16 + want[i] * 4 - 16) * 255.0 / 219.0, 3) << "frame " << i;
  }
}

}  // namespace plate_test
