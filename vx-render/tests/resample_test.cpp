// Audio at 48 kHz for the social kinds and the preview, with its exact count.

#include <gtest/gtest.h>

#include "media_fixture.hpp"
#include "vx_render/resample.hpp"

namespace resample_test {

namespace video = vx_render::video;
namespace mt = vx_media::testing;

std::filesystem::path tone(const mt::TempDir& dir, const std::string& name, int rate, int channels,
                           double seconds) {
  return mt::make_media(
      dir / name, {"-f", "lavfi", "-i",
                   "sine=f=300:r=" + std::to_string(rate) + ":d=" + std::to_string(seconds), "-ac",
                   std::to_string(channels), "-c:a", "pcm_s16le"});
}

TEST(Resample48k, CountsFromTheFileOnDisk) {
  mt::TempDir dir;
  struct Case {
    int rate, channels;
    double seconds;
    std::int64_t samples;
  } cases[] = {{44100, 2, 1.0, 48000}, {22050, 1, 0.5, 24000}, {32000, 6, 0.25, 12000}};
  for (const auto& c : cases) {
    auto in = tone(dir, "in" + std::to_string(c.rate) + ".wav", c.rate, c.channels, c.seconds);
    auto out =
        video::resample_48k(mt::system_tools(), in, dir.path(), c.rate, 1, dir / "media.mp4");
    ASSERT_TRUE(out) << out.error().message();
    EXPECT_EQ(out->first, dir / "final_audio_48k.wav");
    EXPECT_EQ(out->second, c.samples) << c.rate;
  }
}

TEST(Resample48k, NoRunForFortyEightKilohertzOrABadHeader) {
  mt::TempDir dir;
  auto marker = dir / "ran";
  auto tools = mt::fake_tools(mt::write_script(dir / "tool", "touch '" + marker.string() + "'"));
  auto same = video::resample_48k(tools, dir / "edit.wav", dir.path(), 48000, 1234, dir / "m.mp4");
  ASSERT_TRUE(same);
  EXPECT_EQ(*same, (std::pair<std::filesystem::path, std::int64_t>{dir / "edit.wav", 1234}));

  // A header that claims no channels is refused before anything runs.
  std::string header = mt::read_file(tone(dir, "zero.wav", 44100, 1, 0.1));
  header[22] = header[23] = 0;
  mt::write_file(dir / "zero.wav", header);
  auto zero = video::resample_48k(tools, dir / "zero.wav", dir.path(), 44100, 10, dir / "m.mp4");
  ASSERT_FALSE(zero);
  EXPECT_EQ(zero.error().message(), "[rendering] " + (dir / "zero.wav").string() +
                                        ": the audio's WAV header gives no channels");
  EXPECT_FALSE(std::filesystem::exists(marker));
}

TEST(Resample48k, ToolFailureIsTheMediaError) {
  mt::TempDir dir;
  mt::write_file(dir / "noise.wav", std::string(100, 'x'));
  auto r = video::resample_48k(mt::system_tools(), dir / "noise.wav", dir.path(), 44100, 10,
                               dir / "media.mp4");
  ASSERT_FALSE(r);
  ASSERT_TRUE(r.error().get_if<vx_render::RenderError::Media>());
  EXPECT_TRUE(r.error().message().starts_with("[rendering] " + (dir / "media.mp4").string()))
      << r.error().message();
}

}  // namespace resample_test
