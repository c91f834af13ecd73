// A clip graded through the colour-grade chain with a baked table, encoded by
// the social encoder choice on this machine's ffmpeg, muxed with its audio at
// 48 kHz and passed through the output check.

#include <gtest/gtest.h>

#include "media_fixture.hpp"
#include "vx_color/lut.hpp"
#include "vx_render/color_chain.hpp"
#include "vx_render/encoder.hpp"
#include "vx_render/resample.hpp"
#include "vx_render/verify.hpp"

namespace graded_render_test {

namespace video = vx_render::video;
namespace mt = vx_media::testing;
using vx_media::sidecar::Tool;

// Mean red minus mean blue of each decoded frame.
std::vector<double> warmth(const std::filesystem::path& file) {
  vx_media::sidecar::RunOptions o;
  o.stage = "testing";
  auto out = mt::system_tools().run(
      Tool::Ffmpeg,
      {"-v", "error", "-i", file.string(), "-f", "rawvideo", "-pix_fmt", "rgb24", "-"}, o);
  EXPECT_TRUE(out) << out.error().message();
  std::vector<double> per_frame;
  const std::size_t frame = 320 * 240 * 3;
  for (std::size_t at = 0; out && at + frame <= out->stdout_bytes.size(); at += frame) {
    double sum = 0;
    for (std::size_t i = at; i < at + frame; i += 3)
      sum += static_cast<unsigned char>(out->stdout_bytes[i]) -
             static_cast<unsigned char>(out->stdout_bytes[i + 2]);
    per_frame.push_back(sum / (320 * 240));
  }
  return per_frame;
}

TEST(GradedRender, RendersVerifiesAndPlaysBack) {
  mt::TempDir dir;
  auto tools = mt::system_tools();
  auto source = mt::make_media(dir / "source.mp4",
                               {"-f", "lavfi", "-i", "color=c=0x808080:s=320x240:r=30:d=2", "-c:v",
                                "libx264", "-pix_fmt", "yuv420p"});
  auto speech = mt::make_media(dir / "edit.wav", {"-f", "lavfi", "-i", "sine=f=300:r=44100:d=2",
                                                  "-ac", "2", "-c:a", "pcm_s16le"});
  auto audio = video::resample_48k(tools, speech, dir.path(), 44100, 88200, source);
  ASSERT_TRUE(audio) << audio.error().message();
  ASSERT_EQ(audio->second, 96000);

  vx_color::Params warm;
  warm.temperature = 60;
  warm.exposure = 0.3;
  auto cube = vx_color::ensure_cube(dir / "cache's:root", warm, 65);
  ASSERT_TRUE(cube) << cube.error().text();

  // The grade covers the first second only.
  auto graph_file = dir / "filtergraph.txt";
  mt::write_file(graph_file,
                 "[0:v]" + video::color_chain({{*cube, {0, 1}}}, "bt709", "limited") +
                     "scale=out_color_matrix=bt709:out_range=limited,format=yuv420p[v]");

  vx_core::schema::media::VideoInfo v;
  v.codec = "h264";
  v.pix_fmt = "yuv420p";
  v.width = 320;
  v.height = 240;
  vx_core::schema::media::MediaInfo m;
  m.path = source;
  auto enc = video::encoder(0, v, m, 2);
  ASSERT_TRUE(enc);
  ASSERT_EQ(enc->args[1], "h264_videotoolbox");

  auto out = dir / "graded.mp4";
  std::vector<std::string> args{"-v",
                                "error",
                                "-noautorotate",
                                "-i",
                                source.string(),
                                "-i",
                                audio->first.string(),
                                "-/filter_complex",
                                graph_file.string(),
                                "-map",
                                "[v]",
                                "-map",
                                "1:a",
                                "-c:a",
                                "aac",
                                "-b:a",
                                "192k",
                                "-movie_timescale",
                                "48000"};
  args.insert(args.end(), enc->args.begin(), enc->args.end());
  args.push_back(out.string());
  vx_media::sidecar::RunOptions o;
  o.stage = "rendering";
  o.path = source;
  o.filter_files = {*cube};
  o.timeout = std::chrono::seconds(300);
  auto run = tools.run(Tool::Ffmpeg, args, o);
  ASSERT_TRUE(run) << run.error().message();

  video::OutputExpectation expect;
  expect.audio_codec = "aac";
  expect.primaries = expect.transfer = expect.matrix = "bt709";
  expect.range = "tv";
  expect.pix_fmt = enc->pix_fmt;
  expect.frames = 60;
  expect.audio_samples = 96000;
  expect.check_size = true;
  expect.width = 320;
  expect.height = 240;
  expect.mp4_audio = true;
  auto verified = video::verify(tools, out, expect);
  EXPECT_TRUE(verified) << verified.error();

  auto w = warmth(out);
  ASSERT_EQ(w.size(), 60u);
  EXPECT_GT(w[5], 10);       // graded: red above blue
  EXPECT_NEAR(w[50], 0, 2);  // after its span: grey again
}

}  // namespace graded_render_test
