// Layer transitions drawn by the real ffmpeg from two small clips with
// alpha: the frames taken from each clip, the picture's length, its alpha,
// and a clip too short for the transition.

#include <gtest/gtest.h>

#include <fmt/format.h>

#include "media_fixture.hpp"
#include "vx_render/layer_transitions.hpp"

namespace layer_transitions_test {

namespace tr = vx_render::transitions;
namespace mt = vx_media::testing;
namespace fs = std::filesystem;
using tr::Kind;

// A 64×36 clip of `frames` frames with alpha: grey levels 20·n on the left
// half, fully transparent on the right half.
fs::path alpha_clip(const mt::TempDir& dir, const std::string& name, int frames) {
  return mt::make_media(
      dir / name,
      {"-f", "lavfi", "-i",
       fmt::format("color=c=black:s=64x36:r=30:d={:.4f},format=rgba,geq=r='20*N':g='20*N':b='20*"
                   "N':a='if(lt(X\\,32)\\,255\\,0)'",
                   frames / 30.0),
       "-frames:v", std::to_string(frames), "-c:v", "png", "-f", "mov"});
}

// Every frame of a file as RGBA bytes, one string per frame.
std::vector<std::string> rgba_frames(const mt::TempDir& dir, const fs::path& file) {
  const fs::path out = dir / "frames.rgba";
  fs::remove(out);
  EXPECT_EQ(mt::run_program({"/usr/bin/ffmpeg", "-v", "error", "-i", file.string(), "-fps_mode",
                             "passthrough", "-f", "rawvideo", "-pix_fmt", "rgba", out.string()}),
            0);
  const std::string bytes = mt::read_file(out);
  const std::size_t size = 64 * 36 * 4;
  std::vector<std::string> frames;
  for (std::size_t at = 0; at + size <= bytes.size(); at += size)
    frames.push_back(bytes.substr(at, size));
  EXPECT_EQ(bytes.size() % size, 0u);
  return frames;
}

std::array<int, 4> pixel(const std::string& frame, int x, int y) {
  const std::size_t o = (std::size_t(y) * 64 + x) * 4;
  return {static_cast<unsigned char>(frame[o]), static_cast<unsigned char>(frame[o + 1]),
          static_cast<unsigned char>(frame[o + 2]), static_cast<unsigned char>(frame[o + 3])};
}

TEST(LayerTransition, InputsPerDrawnFrame) {
  const std::vector<fs::path> a = {"/w/a_000.png", "/w/a_001.png"};
  const std::vector<fs::path> b = {"/w/b_000.png", "/w/b_001.png"};
  const auto two = tr::layer_graph({0, Kind::Dissolve, 2, 2}, a, b, 64, 36, 30, 1);
  EXPECT_EQ(two.inputs.size(), 16u);
  // The pair, then the current and the other picture.
  EXPECT_EQ(std::vector<fs::path>(two.inputs.begin() + 12, two.inputs.end()),
            (std::vector<fs::path>{a[1], b[1], b[1], a[1]}));
  const auto one = tr::layer_graph({0, Kind::Flash, 2, 2}, a, b, 64, 36, 30, 1);
  EXPECT_EQ(one.inputs.size(), 12u);
  EXPECT_NE(one.graph.find("[f0fp]nullsink;[f0ao2]null[f0na]"), std::string::npos);
  EXPECT_TRUE(two.graph.ends_with(
      "[o0][o1][o2][o3]concat=n=4:v=1:a=0,tpad=stop=1:stop_mode=clone,setpts=N*1/30/TB,scale=out_"
      "color_matrix=bt709:out_range=limited:flags=accurate_rnd+full_chroma_int,format=yuva444p10le,"
      "setparams=color_primaries=bt709:color_trc=bt709:colorspace=bt709:range=tv[v]"));
}

// Clip B's frames are taken after the first m; the picture holds m + o drawn
// frames and the last again; the items' transparency stays where neither
// clip shows.
TEST(LayerTransition, DrawsWithAlphaFromBothClips) {
  mt::TempDir dir;
  const auto tools = mt::system_tools();
  const fs::path a = alpha_clip(dir, "a.mov", 8);
  const fs::path b = alpha_clip(dir, "b.mov", 10);
  const fs::path out = dir / "out" / "dissolve.mov";
  fs::create_directories(out.parent_path());
  auto done =
      tr::layer_picture(tools, a, b, {0, Kind::Dissolve, 6, 3}, 64, 36, 30, 1, out, dir / "work");
  ASSERT_TRUE(done) << done.error().message();
  EXPECT_FALSE(fs::exists(dir / "work" / "layer_transition.part.mov"));
  const auto b0 = rgba_frames(dir, dir / "work" / "b_000.png");
  ASSERT_EQ(b0.size(), 1u);
  EXPECT_EQ(pixel(b0[0], 4, 4), (std::array<int, 4>{120, 120, 120, 255}));

  const auto frames = rgba_frames(dir, out);
  ASSERT_EQ(frames.size(), 10u);
  for (const auto& f : frames) {
    EXPECT_NEAR(pixel(f, 4, 4)[3], 255, 1);
    EXPECT_NEAR(pixel(f, 60, 30)[3], 0, 1);
  }
  // The first frame is mostly A's first frame (0), the last mostly B's
  // third frame (160).
  EXPECT_LT(pixel(frames[0], 4, 4)[0], 30);
  EXPECT_GT(pixel(frames[8], 4, 4)[0], 130);
  EXPECT_EQ(frames[8], frames[9]);

  // No frames asked for still draws one from each clip.
  auto least =
      tr::layer_picture(tools, a, b, {0, Kind::Dissolve, 0, 0}, 64, 36, 30, 1, out, dir / "work");
  ASSERT_TRUE(least) << least.error().message();
  EXPECT_EQ(rgba_frames(dir, out).size(), 3u);
}

// A flash whitens the picture but keeps exactly its transparency; a painted
// colour is opaque within the clips' union.
TEST(LayerTransition, FlashKeepsThePicturesAlpha) {
  mt::TempDir dir;
  const auto tools = mt::system_tools();
  const fs::path a = alpha_clip(dir, "a.mov", 4);
  const fs::path b = alpha_clip(dir, "b.mov", 4);
  const fs::path out = dir / "flash.mov";
  auto done =
      tr::layer_picture(tools, a, b, {0, Kind::Flash, 1, 1}, 64, 36, 30, 1, out, dir / "work");
  ASSERT_TRUE(done) << done.error().message();
  const auto frames = rgba_frames(dir, out);
  ASSERT_EQ(frames.size(), 3u);
  EXPECT_EQ(pixel(frames[0], 4, 4)[0], 255);
  EXPECT_EQ(pixel(frames[0], 4, 4)[3], 255);
  EXPECT_EQ(pixel(frames[0], 60, 4)[3], 0);

  // A circle paints its colour over the whole frame, opaque only where
  // either clip shows.
  const fs::path circle = dir / "circle.mov";
  auto painted =
      tr::layer_picture(tools, a, b, {0, Kind::Circle, 1, 1}, 64, 36, 30, 1, circle, dir / "work");
  ASSERT_TRUE(painted) << painted.error().message();
  const auto drawn = rgba_frames(dir, circle);
  ASSERT_EQ(drawn.size(), 3u);
  const auto left = pixel(drawn[0], 4, 4);
  EXPECT_NEAR(left[0], 30, 3);
  EXPECT_NEAR(left[1], 63, 3);
  EXPECT_NEAR(left[2], 140, 3);
  EXPECT_EQ(left[3], 255);
  EXPECT_EQ(pixel(drawn[0], 60, 4)[3], 0);
}

TEST(LayerTransition, AShortClipNamesTheMissingPicture) {
  mt::TempDir dir;
  const auto tools = mt::system_tools();
  const fs::path a = alpha_clip(dir, "a.mov", 8);
  const fs::path b = alpha_clip(dir, "b.mov", 7);
  auto short_b = tr::layer_picture(tools, a, b, {0, Kind::Wipe, 6, 3}, 64, 36, 30, 1,
                                   dir / "out.mov", dir / "work");
  ASSERT_FALSE(short_b);
  EXPECT_EQ(short_b.error().message(), "[rendering] " + (dir / "work" / "b_001.png").string() +
                                           ": output failed verification: 3 frames expected from " +
                                           b.string() +
                                           ". The partial file was deleted; nothing was written.");
  EXPECT_FALSE(fs::exists(dir / "out.mov"));
}

}  // namespace layer_transitions_test
