// Recordings joined into one video by the real ffmpeg: by stream copy when
// they share a format, fitted onto the canvas otherwise, a ranged recording
// keeping its picture and sound together.

#include <gtest/gtest.h>

#include <cmath>
#include <cstdlib>
#include <filesystem>
#include <string>

#include "record_support.hpp"
#include "speech_fixture.hpp"
#include "support.hpp"
#include "vx_pipeline/combine.hpp"
#include "vx_media/probe.hpp"
#include "vx_media/sidecar.hpp"

namespace combine_build_test {

namespace fs = std::filesystem;
namespace cb = vx_jobs::combine;
namespace fx = vx_acoustic::testing;

// Two seconds: the first black and silent, the second white with a tone.
void make_two_halves(const fs::path& out, std::string_view size = "64x48") {
  fx::must_run({"ffmpeg",
                "-nostdin",
                "-v",
                "error",
                "-y",
                "-f",
                "lavfi",
                "-i",
                "color=c=black:s=" + std::string(size) + ":r=25:d=2",
                "-f",
                "lavfi",
                "-i",
                "sine=f=1000:d=2:r=48000",
                "-vf",
                "drawbox=c=white:t=fill:enable='gte(t,1)'",
                "-af",
                "volume=volume=0:enable='lt(t,1)'",
                "-c:v",
                "libx264",
                "-preset",
                "ultrafast",
                "-g",
                "50",
                "-pix_fmt",
                "yuv420p",
                "-c:a",
                "pcm_s16le",
                out.string()});
}

cb::Recording recording(const fs::path& path, std::optional<cb::ClipRange> range = std::nullopt) {
  auto media = vx_media::probe::probe(support::media_tools(), path, nullptr);
  EXPECT_TRUE(media) << media.error().message();
  return {cb::ClipEntry{path, path.filename().string(), range}, *media};
}

// The mean grey of the picture at `at` seconds and the loudness (RMS of
// 16-bit samples) of the 0.4 s of sound from there.
std::pair<double, double> look_and_listen(const fs::path& video, double at) {
  vx_media::sidecar::RunOptions options;
  options.stage = "checking";
  auto picture =
      support::media_tools().run(vx_media::sidecar::Tool::Ffmpeg,
                                 {"-v", "error", "-ss", std::to_string(at), "-i", video.string(),
                                  "-frames:v", "1", "-f", "rawvideo", "-pix_fmt", "gray", "-"},
                                 options);
  auto sound =
      support::media_tools().run(vx_media::sidecar::Tool::Ffmpeg,
                                 {"-v", "error", "-ss", std::to_string(at), "-t", "0.4", "-i",
                                  video.string(), "-vn", "-f", "s16le", "-ac", "1", "-"},
                                 options);
  EXPECT_TRUE(picture && sound);
  if (!picture || !sound) return {0, 0};
  double grey = 0;
  for (unsigned char c : picture->stdout_bytes) grey += c;
  grey /= std::max<std::size_t>(picture->stdout_bytes.size(), 1);
  double power = 0;
  const auto& pcm = sound->stdout_bytes;
  std::size_t n = pcm.size() / 2;
  for (std::size_t i = 0; i < n; ++i) {
    auto s = static_cast<std::int16_t>(static_cast<unsigned char>(pcm[2 * i]) |
                                       (static_cast<unsigned char>(pcm[2 * i + 1]) << 8));
    power += static_cast<double>(s) * s;
  }
  return {grey, std::sqrt(power / std::max<std::size_t>(n, 1))};
}

TEST(CombineBuild, OneFormatIsStreamCopiedWhateverTheNames) {
  recs::TempDir dir;
  fs::path a = dir.path() / "take 'one'\\#1.mov";
  fs::path b = dir.path() / "take two, [b].mov";
  make_two_halves(a);
  make_two_halves(b);
  fs::path out = dir.path() / "joined" / "combined.mov";
  auto built =
      cb::build_in(support::media_tools(), {recording(a), recording(b)}, std::nullopt, out, {});
  ASSERT_TRUE(built) << built.error();
  EXPECT_EQ(built->mode, "copy");
  EXPECT_EQ(built->canvas, (cb::Canvas{64, 48, {25, 1}, 48000, 1}));
  ASSERT_EQ(built->clips.size(), 2u);
  EXPECT_EQ(built->clips[1].start_frame, 50);
  EXPECT_EQ(built->clips[1].start_sample, 96000);
  EXPECT_FALSE(fs::exists(dir.path() / "joined" / "combined.concat.txt"));
  auto joined = vx_media::probe::probe(support::media_tools(), out, nullptr);
  ASSERT_TRUE(joined) << joined.error().message();
  EXPECT_EQ(joined->audio.front().codec, "pcm_s24le");
  auto [grey, loud] = look_and_listen(out, 3.3);
  EXPECT_GT(grey, 200);
  EXPECT_GT(loud, 1000);
}

// The second recording is used from its second half only: its picture must
// start there too, white with the tone, not black from the file's start.
TEST(CombineBuild, ARangedRecordingKeepsPictureAndSoundTogether) {
  recs::TempDir dir;
  fs::path a = dir.path() / "a.mov";
  make_two_halves(a);
  fs::path out = dir.path() / "combined.mov";
  auto built = cb::build_in(support::media_tools(),
                            {recording(a), recording(a, cb::ClipRange{25, 25, 48000, 48000})},
                            std::nullopt, out, {});
  ASSERT_TRUE(built) << built.error();
  EXPECT_EQ(built->mode, "normalized");
  EXPECT_EQ(built->clips[1].start_frame, 50);
  auto [dark, quiet] = look_and_listen(out, 0.3);
  EXPECT_LT(dark, 40);
  EXPECT_LT(quiet, 100);
  auto [grey, loud] = look_and_listen(out, 2.3);
  EXPECT_GT(grey, 200);
  EXPECT_GT(loud, 1000);
}

// A portrait recording after a landscape one: both fitted onto the first
// one's canvas, cropped around the middle, and encoded as HEVC with every
// frame and sample where the record says.
TEST(CombineBuild, OtherShapesAreFittedOntoTheCanvas) {
  recs::TempDir dir;
  fs::path wide = dir.path() / "wide.mov";
  fs::path tall = dir.path() / "tall.mov";
  make_two_halves(wide);
  make_two_halves(tall, "48x64");
  fs::path out = dir.path() / "combined.mov";
  float last = 0;
  auto built = cb::build_in(support::media_tools(), {recording(wide), recording(tall)},
                            std::nullopt, out, [&](float f) { last = f; });
  ASSERT_TRUE(built) << built.error();
  EXPECT_EQ(built->mode, "normalized");
  EXPECT_EQ(built->canvas, (cb::Canvas{64, 48, {25, 1}, 48000, 1}));
  EXPECT_EQ(built->clips[0].scale, (std::array<std::uint32_t, 2>{64, 48}));
  EXPECT_EQ(built->clips[1].scale, (std::array<std::uint32_t, 2>{64, 86}));
  EXPECT_EQ(built->clips[1].crop, (std::array<std::uint32_t, 2>{0, 18}));
  EXPECT_EQ(built->clips[1].face, std::nullopt);
  EXPECT_GT(last, 0.9F);
  auto joined = vx_media::probe::probe(support::media_tools(), out, nullptr);
  ASSERT_TRUE(joined) << joined.error().message();
  ASSERT_TRUE(joined->video);
  EXPECT_EQ(joined->video->codec, "hevc");
  EXPECT_EQ(std::tuple(joined->video->width, joined->video->height), std::tuple(64u, 48u));
  EXPECT_EQ(joined->video->nb_frames, 100u);
  EXPECT_EQ(joined->video->color.primaries, "bt709");
  ASSERT_EQ(joined->audio.size(), 1u);
  EXPECT_EQ(joined->audio.front().codec, "pcm_s24le");
  auto originals = cb::originals_from(*built, built->canvas);
  ASSERT_TRUE(originals);
  EXPECT_EQ(originals->paths, (std::vector<fs::path>{wide, tall}));
  auto [grey, loud] = look_and_listen(out, 3.3);
  EXPECT_GT(grey, 200);
  EXPECT_GT(loud, 1000);
}

TEST(CombineBuild, CanvasArithmetic) {
  EXPECT_EQ(cb::nearest_standard_rate(2997, 100), (std::array<std::int64_t, 2>{30000, 1001}));
  // Halfway between 24000/1001 and 24: the earlier stays.
  double half = (24000.0 / 1001.0 + 24.0) / 2;
  EXPECT_EQ(cb::nearest_standard_rate(static_cast<std::int64_t>(half * 1e9), 1000000000),
            (std::array<std::int64_t, 2>{24000, 1001}));
  EXPECT_EQ(cb::nearest_standard_rate(50, 0), (std::array<std::int64_t, 2>{50, 1}));
  vx_core::schema::media::MediaInfo none;
  EXPECT_EQ(cb::frames_in(none, cb::Canvas{1, 1, {25, 1}, 48000, 1}), 1);
  none.duration_pts = 2'020'000;
  EXPECT_EQ(cb::frames_in(none, cb::Canvas{1, 1, {25, 1}, 48000, 1}), 51);
  EXPECT_EQ(cb::build_in(support::media_tools(), {}, std::nullopt, "/tmp/x.mov", {}).error(),
            "no clips to combine");
}

}  // namespace combine_build_test
