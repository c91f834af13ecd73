// Preview copies, strips and thumbnails: bit rates by the table, HDR through
// the tone-mapping table, and the arguments run by the real ffmpeg.

#include <gtest/gtest.h>

#include <algorithm>

#include "media_fixture.hpp"
#include "vx_media/probe.hpp"
#include "vx_render/preview.hpp"

namespace preview_test {

namespace pv = vx_render::preview;
namespace mt = vx_media::testing;
namespace fs = std::filesystem;
using vx_core::schema::media::Hdr;
using vx_core::schema::media::MediaInfo;
using vx_core::schema::media::VideoInfo;

VideoInfo video(std::uint32_t w, std::uint32_t h, std::optional<std::int64_t> fps) {
  VideoInfo v;
  v.width = w;
  v.height = h;
  if (fps) v.avg_frame_rate = *vx_core::rational::Rational::make(*fps, 1);
  v.time_base = *vx_core::time::TimeBase::from_parts(1, 15360);
  return v;
}

bool has(const std::vector<std::string>& args, const std::string& part) {
  return std::ranges::any_of(args,
                             [&](const auto& a) { return a.find(part) != std::string::npos; });
}

TEST(PreviewArgs, BitRates) {
  const struct {
    VideoInfo v;
    std::uint32_t side;
    double bpp, lo, hi;
    std::string text;
  } cases[] = {
      {video(3840, 2160, 30), 1080, 0.1, 4e6, 16e6, "6221k"},  // as 1920×1080
      {video(1080, 1920, 30), 1080, 0.1, 4e6, 16e6, "6221k"},
      {video(1080, 1920, std::nullopt), 1080, 0.1, 4e6, 16e6, "6221k"},  // counts as 30
      {video(1920, 1080, 240), 1080, 0.1, 4e6, 16e6, "16000k"},          // 120, then the top
      {video(640, 360, 30), 1080, 0.1, 4e6, 16e6, "4000k"},              // not enlarged; floor
      {video(1920, 1080, 30), 540, 0.12, 2e6, 6e6, "2000k"},
      {video(1920, 1080, 60), 540, 0.12, 2e6, 6e6, "3732k"},
  };
  for (const auto& c : cases)
    EXPECT_EQ(pv::bitrate(c.v, c.side, c.bpp, c.lo, c.hi), c.text) << c.v.width << " " << c.side;
}

TEST(PreviewArgs, RefusalsAndColour) {
  MediaInfo none;
  EXPECT_EQ(pv::copy_args("/a", "/b", none, {}).error(), "this file has no picture to preview");
  EXPECT_EQ(pv::strip_args("/a", "/b", none, 500, 128, 4, 1).error(), "no picture");
  EXPECT_EQ(pv::thumbnail_args("/a", "/b", none, "0.50", 320).error(), "no picture");

  MediaInfo m;
  m.video = video(1920, 1080, 30);
  m.video->color.range = "pc";
  m.video->color.matrix = "smpte170m";
  auto full = pv::thumbnail_args("/a", "/b", m, "0.50", 320);
  ASSERT_TRUE(full);
  EXPECT_TRUE(has(*full,
                  "scale=320:320:force_original_aspect_ratio=decrease,scale=in_color_matrix="
                  "bt601:in_range=full:out_color_matrix=bt601:out_range=full,format=yuvj420p"));
  m.video->color = {};
  EXPECT_TRUE(
      has(*pv::thumbnail_args("/a", "/b", m, "0", 320), "in_color_matrix=bt709:in_range=limited"));

  // HLG by transfer and Dolby Vision by kind share one table; PQ has its own.
  MediaInfo hlg = m, dv = m, pq = m;
  hlg.video->color.transfer = "arib-std-b67";
  dv.video->hdr = Hdr::DolbyVision;
  pq.video->hdr = Hdr::Pq;
  const auto lut_of = [](const std::vector<std::string>& a) {
    for (const auto& s : a)
      if (auto at = s.find("lut3d=file='"); at != std::string::npos)
        return s.substr(at, s.find('\'', at + 12) - at);
    return std::string{};
  };
  auto h = pv::copy_args("/a", "/b", hlg, {});
  auto d = pv::copy_args("/a", "/b", dv, {});
  auto p = pv::copy_args("/a", "/b", pq, {});
  ASSERT_TRUE(h && d && p);
  EXPECT_FALSE(lut_of(*h).empty());
  EXPECT_EQ(lut_of(*h), lut_of(*d));
  EXPECT_NE(lut_of(*h), lut_of(*p));
  EXPECT_TRUE(has(*h, "setparams=color_primaries=bt709"));
  EXPECT_TRUE(has(*pv::strip_args("/a", "/b", pq, 500, 128, 4, 1), "out_color_matrix=bt601"));
}

TEST(PreviewArgs, RunByTheRealFfmpeg) {
  mt::TempDir dir;
  const auto tools = mt::system_tools();
  const auto opus =
      mt::make_media(dir / "talk.mkv", {"-f", "lavfi", "-i", "testsrc2=s=320x240:r=30:d=2", "-f",
                                        "lavfi", "-i", "sine=f=440:r=48000:d=2", "-c:a", "libopus",
                                        "-pix_fmt", "yuv420p", "-shortest"});
  const auto aac =
      mt::make_media(dir / "talk.mp4",
                     {"-f", "lavfi", "-i", "testsrc2=s=320x240:r=30:d=2", "-f", "lavfi", "-i",
                      "sine=f=440:r=48000:d=2", "-c:a", "aac", "-pix_fmt", "yuv420p", "-shortest"});
  for (const auto& [src, copied] : {std::pair{opus, false}, std::pair{aac, true}}) {
    auto media = vx_media::probe::probe(tools, src, nullptr);
    ASSERT_TRUE(media) << media.error().message();
    const fs::path out = dir / (src.stem().string() + src.extension().string() + ".preview.mp4");
    auto args = pv::copy_args(src, out, *media, {0.12, 2e6, 6e6, 540, 30});
    ASSERT_TRUE(args);
    const bool copy =
        std::ranges::search(*args, std::vector<std::string>{"-c:a", "copy"}).size() > 0;
    EXPECT_EQ(copy, copied) << src;
    auto run = tools.run(vx_media::sidecar::Tool::Ffmpeg, *args, {});
    ASSERT_TRUE(run) << run.error().message();
    auto made = vx_media::probe::probe(tools, out, nullptr);
    ASSERT_TRUE(made) << made.error().message();
    EXPECT_EQ(made->video->codec, "h264");
    EXPECT_EQ(made->video->height, 240u);  // a small source is not enlarged
    ASSERT_EQ(made->audio.size(), 1u);
    EXPECT_EQ(made->audio[0].codec, "aac");
  }

  auto media = vx_media::probe::probe(tools, aac, nullptr);
  ASSERT_TRUE(media);
  const fs::path strip = dir / "strip.jpg";
  auto s = pv::strip_args(aac, strip, *media, 500, 128, 4, 1);
  ASSERT_TRUE(s);
  ASSERT_TRUE(tools.run(vx_media::sidecar::Tool::Ffmpeg, *s, {}));
  auto tile = vx_media::probe::probe(tools, strip, nullptr);
  ASSERT_TRUE(tile) << tile.error().message();
  EXPECT_EQ(tile->video->width, 4u * 170);
  EXPECT_EQ(tile->video->height, 128u);

  const fs::path thumb = dir / "thumb.jpg";
  auto t = pv::thumbnail_args(aac, thumb, *media, "0.50", 160);
  ASSERT_TRUE(t);
  ASSERT_TRUE(tools.run(vx_media::sidecar::Tool::Ffmpeg, *t, {}));
  auto one = vx_media::probe::probe(tools, thumb, nullptr);
  ASSERT_TRUE(one);
  EXPECT_EQ(one->video->width, 160u);
  EXPECT_EQ(one->video->height, 120u);
}

}  // namespace preview_test
