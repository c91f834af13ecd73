// The moving caption strip drawn frame by frame through the real ffmpeg and
// read back from the stored alpha video.

#include <gtest/gtest.h>

#include <fstream>

#include "support.hpp"
#include "vx_layers/animate_keyed.hpp"

namespace animate_keyed_test {

namespace fs = std::filesystem;
namespace an = vx_jobs::animate;
namespace sc = vx_media::sidecar;

struct CaptionsKeyed : support::TempDir {
  void SetUp() override {
    support::TempDir::SetUp();
    ctx.sidecar = &tools;
    ctx.dir = dir_;
    ctx.width = 64;
    ctx.height = 36;
    ctx.fps = {10, 1};
    ctx.grid_rate = 48000;
  }

  // Every frame of the stored video as RGBA bytes.
  std::vector<std::string> frames(const fs::path& file) {
    sc::RunOptions options;
    options.stage = "reading frames";
    auto read = tools.run(
        sc::Tool::Ffmpeg,
        {"-v", "error", "-i", file.string(), "-f", "rawvideo", "-pix_fmt", "rgba", "-"}, options);
    EXPECT_TRUE(read) << (read ? "" : read.error().message());
    std::vector<std::string> out;
    const std::size_t size = 64 * 36 * 4;
    for (std::size_t at = 0; read && at + size <= read->stdout_bytes.size(); at += size)
      out.push_back(read->stdout_bytes.substr(at, size));
    return out;
  }
  static std::array<int, 4> at(const std::string& frame, int x, int y) {
    const auto* p = reinterpret_cast<const unsigned char*>(frame.data()) + (y * 64 + x) * 4;
    return {p[0], p[1], p[2], p[3]};
  }

  sc::Sidecar tools = support::media_tools();
  an::KeyedCtx ctx;
  // Five frames of a red strip 16 by 8.
  std::vector<std::string> strip{
      "-nostdin",  "-v", "error", "-f",       "lavfi",    "-i",   "color=c=red:s=16x8:r=10",
      "-frames:v", "5",  "-f",    "rawvideo", "-pix_fmt", "rgba", "pipe:1"};
};

// The strip moves from the left to the right over five frames; the sixth
// frame, which the strip does not give, is clear. A second call with the
// same inputs uses the stored file.
TEST_F(CaptionsKeyed, TheStripIsPlacedAtEachFramesGeometry) {
  std::vector<vx_motion::animate::ItemGeometry> places;
  for (int i = 0; i < 6; ++i) places.push_back({10.0 + 10 * i, 18, 16, 8, 0, 1});
  auto made = an::captions_keyed(ctx, strip, 16, 8, places, 0.6);
  ASSERT_TRUE(made) << made.error();
  EXPECT_DOUBLE_EQ(made->start_s, 0);
  EXPECT_DOUBLE_EQ(made->end_s, 0.6);
  EXPECT_DOUBLE_EQ(made->w, 64);
  const auto* source = std::get_if<vx_render::layers::VideoSource>(&made->source);
  ASSERT_TRUE(source);
  EXPECT_EQ(source->path.parent_path(), dir_ / "animate");
  EXPECT_TRUE(source->path.filename().string().starts_with("captions-"));

  const auto got = frames(source->path);
  ASSERT_EQ(got.size(), 6u);
  for (int i = 0; i < 5; ++i) {
    SCOPED_TRACE(i);
    const auto here = at(got[i], 10 + 10 * i, 18);
    EXPECT_GT(here[3], 240);
    EXPECT_GT(here[0], 200);
    EXPECT_LT(here[1], 60);
    EXPECT_EQ(at(got[i], 10 + 10 * ((i + 3) % 5), 18)[3], 0);
  }
  for (int x = 0; x < 64; x += 4) EXPECT_EQ(at(got[5], x, 18)[3], 0);

  const auto written = fs::last_write_time(source->path);
  auto again = an::captions_keyed(ctx, strip, 16, 8, places, 0.6);
  ASSERT_TRUE(again) << again.error();
  EXPECT_EQ(std::get<vx_render::layers::VideoSource>(again->source).path, source->path);
  EXPECT_EQ(fs::last_write_time(source->path), written);
}

TEST_F(CaptionsKeyed, AFolderThatCannotBeMadeIsTheError) {
  std::ofstream(dir_ / "animate") << "in the way";
  auto made = an::captions_keyed(ctx, strip, 16, 8, {{10, 18, 16, 8, 0, 1}}, 0.1);
  ASSERT_FALSE(made);
  EXPECT_TRUE(made.error().starts_with("the animation folder: ")) << made.error();
}

}  // namespace animate_keyed_test
