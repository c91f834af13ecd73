// The source record of a file laid on a row, made from real files by the
// real media tools, and the files it refuses before anything opens them.

#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>
#include <string>

#include "media_tools.hpp"
#include "record_support.hpp"
#include "speech_fixture.hpp"
#include "vx_jobs/layers.hpp"
#include "vx_media/sidecar.hpp"

namespace layers_source_test {

namespace fs = std::filesystem;
namespace fx = vx_acoustic::testing;
namespace ly = vx_jobs::layers;
using vx_media::sidecar::Sidecar;

using media_tools::make;
using media_tools::tools;

TEST(LayerSource, MadeFromVideosAndPictures) {
  recs::TempDir dir;
  const fs::path upright = dir.path() / "upright.mp4";
  make(upright, {"-f", "lavfi", "-i", "testsrc=s=320x240:r=25:d=1", "-f", "lavfi", "-i",
                 "sine=f=440:d=1", "-c:v", "libx264", "-preset", "ultrafast", "-pix_fmt", "yuv420p",
                 "-c:a", "aac", "-shortest"});
  // Only a stream copy keeps the rotation tag as a display matrix.
  const fs::path turned = dir.path() / "turned.mp4";
  make(turned, {"-i", upright.string(), "-c", "copy", "-metadata:s:v:0", "rotate=90"});
  const fs::path still = dir.path() / "still.png";
  make(still, {"-f", "lavfi", "-i", "color=c=red:s=64x32", "-frames:v", "1", "-pix_fmt", "rgb24"});

  auto video = ly::probe_source(tools(), turned, nullptr);
  ASSERT_TRUE(video) << video.error();
  EXPECT_EQ(video->path, turned);
  EXPECT_EQ(video->size, fs::file_size(turned));
  EXPECT_NEAR(video->duration_s, 1.0, 0.1);
  EXPECT_EQ(video->width, 240u);  // a quarter turn: as shown
  EXPECT_EQ(video->height, 320u);
  EXPECT_TRUE(video->has_audio);
  EXPECT_NE(video->matrix, std::optional<std::string>("rgb"));

  auto picture = ly::probe_source(tools(), still, nullptr);
  ASSERT_TRUE(picture) << picture.error();
  EXPECT_EQ(*picture, (ly::Source{still, fs::file_size(still), 0, 64, 32, false, "rgb"}));
}

TEST(LayerSource, RefusesWhatIsNotAPictureFile) {
  recs::TempDir dir;
  const fs::path sound = dir.path() / "tone.wav";
  make(sound, {"-f", "lavfi", "-i", "sine=f=440:d=0.2"});
  const fs::path link = dir.path() / "link.wav";
  fs::create_symlink(sound, link);
  fs::create_directory(dir.path() / "folder.mov");
  const std::string base = dir.path().string();
  struct Case {
    fs::path path;
    std::string contains;
  } cases[] = {
      {sound, base + "/tone.wav has no picture"},
      {link, "an input may not be a symbolic link"},
      {"tone.wav", "an input must be an absolute path"},
      {dir.path() / "folder.mov", base + "/folder.mov isn't a file"},
      {dir.path() / "gone.mov", base + "/gone.mov: No such file or directory"},
  };
  for (const auto& c : cases) {
    auto got = ly::probe_source(tools(), c.path, nullptr);
    ASSERT_FALSE(got) << c.path;
    EXPECT_NE(got.error().find(c.contains), std::string::npos) << got.error();
  }
}

}  // namespace layers_source_test
