// The flash check on videos made by the real ffmpeg: a 10 Hz flicker warns
// with its times, count and place; a calm or unreadable file does not; an
// ffmpeg that cannot start is the check's only failure.

#include <gtest/gtest.h>

#include <fstream>
#include <string>
#include <vector>

#include "media_tools.hpp"
#include "support.hpp"
#include "vx_animate/flash.hpp"
#include "vx_layers/animate.hpp"
#include "vx_layers/animate_flash.hpp"

namespace animate_flash_test {

namespace fs = std::filesystem;
using namespace vx_jobs::animate;

class FlashCheck : public support::TempDir {
 protected:
  // 3 s at 30 fps; the picture is white for three frames, black for three.
  fs::path flicker() {
    const fs::path out = dir_ / "flicker.mp4";
    media_tools::make(out, {"-f", "lavfi", "-i",
                            "color=c=black:s=320x180:r=30:d=3,format=yuv420p,"
                            "geq=lum='if(lt(mod(N\\,6)\\,3)\\,235\\,16)':cb=128:cr=128",
                            "-c:v", "libx264", "-pix_fmt", "yuv420p"});
    return out;
  }
};

TEST(FlashSize, KeepsTheAspectRatioAtAnEvenHeight) {
  const struct {
    std::uint32_t w, h;
    FlashSize size;
  } cases[] = {
      {1920, 1080, {96, 54}}, {1080, 1920, {96, 170}}, {0, 0, {96, 2}}, {4000, 10, {96, 2}}};
  for (const auto& c : cases) EXPECT_EQ(flash_size(c.w, c.h), c.size) << c.w << "x" << c.h;
}

TEST_F(FlashCheck, AFlickeringVideoWarnsInEveryRegion) {
  auto texts = flash_check(media_tools::tools(), flicker(), 320, 180, 30, 1);
  ASSERT_TRUE(texts) << texts.error();
  // The first frame sets the reference; off at frame 3 and on again at
  // frame 6 (0.2 s) is the first flash, frame 84 (2.8 s) the last.
  ASSERT_EQ(texts->size(), 13u);
  EXPECT_EQ(texts->front(),
            "Possible flashing at 0:00.2–0:02.8: 5 bright flashes in one second (top left), over "
            "the safe 3. Some viewers can have seizures; slow the animation down or use another.");
  EXPECT_NE(texts->at(4).find("(middle centre)"), std::string::npos);
  EXPECT_NE(texts->at(12).find("(middle centre)"), std::string::npos);
  // Frame times follow the rate given: at 60 fps the same frames span 1.5 s.
  auto fast = flash_check(media_tools::tools(), flicker(), 320, 180, 60, 1);
  ASSERT_TRUE(fast);
  ASSERT_FALSE(fast->empty());
  EXPECT_NE(fast->front().find("at 0:00.1–0:01.4: "), std::string::npos) << fast->front();
}

TEST_F(FlashCheck, CalmOrUnreadableVideosGiveNoWarnings) {
  const fs::path calm = dir_ / "calm.mp4";
  media_tools::make(calm, {"-f", "lavfi", "-i", "color=c=gray:s=320x180:r=30:d=2,fade=in:d=2",
                           "-c:v", "libx264", "-pix_fmt", "yuv420p"});
  const fs::path broken = dir_ / "broken.mp4";
  std::ofstream(broken) << "not a video at all";
  for (const fs::path& file : {calm, broken, dir_ / "missing.mp4"}) {
    auto texts = flash_check(media_tools::tools(), file, 320, 180, 30, 1);
    ASSERT_TRUE(texts) << file << ": " << texts.error();
    EXPECT_TRUE(texts->empty()) << file;
  }
}

TEST_F(FlashCheck, AnFfmpegThatCannotStartIsTheError) {
  const vx_media::sidecar::Sidecar absent(dir_ / "no-ffmpeg", dir_ / "no-ffprobe");
  auto texts = flash_check(absent, dir_ / "any.mp4", 1920, 1080, 30, 1);
  ASSERT_FALSE(texts);
  EXPECT_EQ(texts.error(), "checking for flashes: No such file or directory (os error 2)");
}

// Where a warning's region stands, in words: its left and top edges read
// through thirds shifted a quarter cell towards the start.
TEST(FlashText, PlaceWordsAndTimes) {
  const struct {
    double at;
    const char* across;
    const char* down;
  } cases[] = {{0, "left", "top"},         {1 / 6.0, "left", "top"},      {0.2, "left", "top"},
               {0.25, "centre", "middle"}, {1 / 3.0, "centre", "middle"}, {0.5, "centre", "middle"},
               {0.6, "right", "bottom"},   {2 / 3.0, "right", "bottom"}};
  for (const auto& c : cases) {
    const auto across = flash_messages({{"general", 65.2, 70, 4, c.at, 0}});
    EXPECT_NE(across[0].find(std::string("(top ") + c.across + ")"), std::string::npos)
        << c.at << ": " << across[0];
    const auto down = flash_messages({{"red", 65.2, 70, 4, 0, c.at}});
    EXPECT_NE(down[0].find(std::string("(") + c.down + " left)"), std::string::npos)
        << c.at << ": " << down[0];
    EXPECT_NE(down[0].find("at 1:05.2–1:10.0: 4 red flashes"), std::string::npos) << down[0];
  }
}

}  // namespace animate_flash_test
