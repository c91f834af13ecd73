#include <gtest/gtest.h>

#include "media_fixture.hpp"
#include "vx_media/decode.hpp"
#include "vx_media/probe.hpp"

namespace probe_test {

namespace mt = vx_media::testing;
namespace probe = vx_media::probe;
namespace decode = vx_media::decode;
namespace sidecar = vx_media::sidecar;
using vx_core::rational::Rational;
using vx_core::schema::media::Hdr;
using vx_media::MediaError;
using vx_media::testing::make_media;
using vx_media::testing::TempDir;

const std::vector<std::string> kTinyVideo = {
    "-f", "lavfi", "-i", "testsrc=d=1:r=25:s=64x48", "-c:v", "libx264", "-pix_fmt", "yuv420p"};

std::vector<std::string> plus(std::vector<std::string> a, std::vector<std::string> b) {
  a.insert(a.end(), b.begin(), b.end());
  return a;
}

TEST(Probe, RealFilesOfEveryShape) {
  TempDir dir;
  auto tools = mt::system_tools();
  auto cover = make_media(dir / "cover.jpg",
                          {"-f", "lavfi", "-i", "color=red:s=32x32:d=1", "-frames:v", "1"});
  auto video_only = make_media(dir / "v.mp4", kTinyVideo);
  auto audio_only = make_media(dir / "a.wav", {"-f", "lavfi", "-i", "sine=d=1"});
  auto mp3 = make_media(dir / "song.mp3", {"-f", "lavfi", "-i", "sine=d=1", "-i", cover.string(),
                                           "-map", "0", "-map", "1", "-c:a", "libmp3lame", "-c:v",
                                           "copy", "-disposition:v", "attached_pic"});
  auto m4a = make_media(dir / "song.m4a",
                        {"-f", "lavfi", "-i", "sine=d=1", "-i", cover.string(), "-map", "0", "-map",
                         "1", "-c:a", "aac", "-c:v", "copy", "-disposition:v", "attached_pic"});
  auto two = make_media(dir / "two.mkv",
                        {"-f", "lavfi", "-i", "testsrc=d=1:r=10:s=64x48", "-f", "lavfi", "-i",
                         "testsrc2=d=1:r=25:s=32x24", "-map", "0", "-map", "1", "-c:v", "libx264"});
  auto hdr =
      make_media(dir / "pq.mp4", plus(kTinyVideo, {"-color_trc", "smpte2084", "-color_primaries",
                                                   "bt2020", "-colorspace", "bt2020nc"}));
  auto hlg = make_media(dir / "hlg.mp4", plus(kTinyVideo, {"-color_trc", "arib-std-b67"}));
  auto rotated = make_media(
      dir / "rot.mp4", {"-i", video_only.string(), "-c", "copy", "-metadata:s:v:0", "rotate=90"});
  auto mkv_opus =
      make_media(dir / "o.mkv", {"-f", "lavfi", "-i", "testsrc=d=1:r=25:s=64x48", "-f", "lavfi",
                                 "-i", "sine=d=1", "-c:v", "libx264", "-c:a", "libopus"});

  auto v = probe::probe(tools, video_only, nullptr);
  ASSERT_TRUE(v) << v.error().message();
  EXPECT_EQ(v->path, video_only);
  EXPECT_EQ(v->blake3, probe::hash_file(video_only)->blake3);
  EXPECT_EQ(v->size, std::filesystem::file_size(video_only));
  EXPECT_EQ(v->container, "mov,mp4,m4a,3gp,3g2,mj2");
  ASSERT_TRUE(v->video);
  EXPECT_EQ(v->video->codec, "h264");
  EXPECT_EQ(v->video->width, 64u);
  EXPECT_EQ(v->video->avg_frame_rate, Rational::integer(25));
  EXPECT_FALSE(v->video->is_vfr);
  EXPECT_EQ(v->video->pix_fmt, "yuv420p");
  EXPECT_EQ(v->video->hdr, Hdr::Sdr);
  EXPECT_TRUE(v->audio.empty());
  EXPECT_EQ(v->duration_pts, 1000000);

  auto a = probe::probe(tools, audio_only, nullptr);
  ASSERT_TRUE(a) << a.error().message();
  EXPECT_FALSE(a->video);
  ASSERT_EQ(a->audio.size(), 1u);
  EXPECT_EQ(a->audio[0].codec, "pcm_s16le");
  EXPECT_EQ(a->audio[0].sample_rate.get(), 44100u);
  EXPECT_EQ(decode::declared_samples(a->audio[0]), 44100);

  for (const auto& song : {mp3, m4a}) {
    auto s = probe::probe(tools, song, nullptr);
    ASSERT_TRUE(s) << s.error().message();
    EXPECT_FALSE(s->video) << song;
    EXPECT_EQ(s->audio.size(), 1u) << song;
  }

  auto t = probe::probe(tools, two, nullptr);
  ASSERT_TRUE(t && t->video);
  EXPECT_EQ(t->video->index, 0u);
  EXPECT_EQ(t->video->width, 64u);

  EXPECT_EQ(probe::probe(tools, hdr, nullptr)->video->hdr, Hdr::Pq);
  EXPECT_EQ(probe::probe(tools, hdr, nullptr)->video->color.transfer, "smpte2084");
  EXPECT_EQ(probe::probe(tools, hlg, nullptr)->video->hdr, Hdr::Hlg);
  EXPECT_EQ(probe::probe(tools, rotated, nullptr)->video->rotation_deg, 90);

  // Matroska keeps no per-stream tick count; the DURATION tag gives it.
  auto o = probe::probe(tools, mkv_opus, nullptr);
  ASSERT_TRUE(o) << o.error().message();
  ASSERT_EQ(o->audio.size(), 1u);
  EXPECT_EQ(o->audio[0].codec, "opus");
  ASSERT_TRUE(o->audio[0].duration_ts);
  EXPECT_NEAR(static_cast<double>(*o->audio[0].duration_ts), 1000.0, 30.0);
}

TEST(Probe, FailuresKeepTheirOrder) {
  TempDir dir;
  auto tools = mt::system_tools();
  auto missing = probe::probe(tools, dir / "none.mov", nullptr);
  ASSERT_FALSE(missing);
  EXPECT_TRUE(missing.error().is<MediaError::Io>());

  mt::write_file(dir / "text.mov", "not a video at all");
  auto text = probe::probe(tools, dir / "text.mov", nullptr);
  ASSERT_FALSE(text);
  auto* failed = text.error().get_if<MediaError::Failed>();
  ASSERT_TRUE(failed) << text.error().message();
  EXPECT_NE(failed->stderr_tail.find("Invalid data found"), std::string::npos);

  sidecar::CancelToken token;
  token.cancel();
  auto video = make_media(dir / "v.mp4", kTinyVideo);
  EXPECT_TRUE(probe::probe(tools, video, &token).error().is<MediaError::Cancelled>());

  std::filesystem::create_symlink(video, dir / "link.mp4");
  EXPECT_TRUE(probe::probe(tools, dir / "link.mp4", nullptr).error().is<MediaError::Refused>());
}

TEST(ProbePriming, EncoderDelayOfTheFirstPacket) {
  TempDir dir;
  auto tools = mt::system_tools();
  auto aac = make_media(dir / "a.m4a", {"-f", "lavfi", "-i", "sine=d=1", "-c:a", "aac"});
  auto opus = make_media(dir / "o.ogg", {"-f", "lavfi", "-i", "sine=d=1", "-c:a", "libopus"});
  auto wav = make_media(dir / "w.wav", {"-f", "lavfi", "-i", "sine=d=1"});
  decode::AudioInfo a;
  a.index = 0;
  EXPECT_EQ(*decode::probe_priming(tools, aac, a, nullptr), 1024);
  EXPECT_EQ(*decode::probe_priming(tools, opus, a, nullptr), 312);
  EXPECT_EQ(*decode::probe_priming(tools, wav, a, nullptr), std::nullopt);

  a.index = decode::kSilentIndex;
  a.codec = "silence";
  EXPECT_EQ(*decode::probe_priming(sidecar::Sidecar("/no", "/no"), aac, a, nullptr), 0);

  struct Case {
    const char* json;
    std::optional<std::int64_t> priming;
  } cases[] = {
      {R"({"packets": [{"side_data_list": [{"side_data_type": "Skip Samples", "skip_samples": 0}]}]})",
       std::nullopt},
      {R"({"packets": [{"side_data_list": [{"side_data_type": "Skip Samples", "skip_samples": -5}]}]})",
       std::nullopt},
      {R"({"packets": [{"side_data_list": [{"side_data_type": "Other"}]}, {"side_data_list": [{"side_data_type": "Skip Samples", "skip_samples": 9}]}]})",
       std::nullopt},
      {R"({"packets": [{"pts": 0}]})", std::nullopt},
      {R"({})", std::nullopt},
  };
  a.index = 0;
  a.codec = "aac";
  for (const auto& c : cases) {
    mt::write_file(dir / "out.json", c.json);
    auto tool = mt::write_script(dir / "tool", "cat " + (dir / "out.json").string());
    auto r = decode::probe_priming(mt::fake_tools(tool), "/a.m4a", a, nullptr);
    ASSERT_TRUE(r) << c.json << ": " << r.error().message();
    EXPECT_EQ(*r, c.priming) << c.json;
  }
  auto empty = mt::write_script(dir / "empty", "exit 0");
  auto bad = decode::probe_priming(mt::fake_tools(empty), "/a.m4a", a, nullptr);
  ASSERT_FALSE(bad);
  EXPECT_TRUE(
      bad.error().message().starts_with("[probing] /a.m4a: could not parse ffprobe packet JSON: "))
      << bad.error().message();
}

}  // namespace probe_test
