// The encoder choice for every output kind, its refusals and estimates.

#include <gtest/gtest.h>

#include "vx_render/encoder.hpp"

namespace encoder_test {

namespace video = vx_render::video;
using vx_core::schema::media::MediaInfo;
using vx_core::schema::media::VideoInfo;
using Args = std::vector<std::string>;

constexpr std::uint32_t kHevc = 1u << 16;
std::uint32_t kind(std::uint32_t k) {
  return k << 24;
}

VideoInfo source(std::string codec, std::optional<std::string> pix_fmt, std::uint32_t w = 1920,
                 std::uint32_t h = 1080, std::int64_t fps = 30) {
  VideoInfo v;
  v.codec = std::move(codec);
  v.pix_fmt = std::move(pix_fmt);
  v.width = w;
  v.height = h;
  v.avg_frame_rate = *vx_core::rational::Rational::make(fps, 1);
  return v;
}

MediaInfo media_of(std::uint64_t size = 100'000'000) {
  MediaInfo m;
  m.path = "/media/in.mov";
  m.size = size;
  return m;
}

TEST(Encoder, SocialRows) {
  const Args tags{"-color_primaries", "bt709", "-color_trc",   "bt709",
                  "-colorspace",      "bt709", "-color_range", "tv"};
  auto h264 = video::encoder(kind(0), source("h264", std::nullopt), media_of(), 10);
  Args args{"-c:v", "h264_videotoolbox", "-profile:v", "high",     "-pix_fmt", "yuv420p", "-b:v",
            "16M",  "-maxrate",          "24M",        "-bufsize", "32M"};
  args.insert(args.end(), tags.begin(), tags.end());
  EXPECT_EQ(*h264, (video::Encoder{args, "h264 1080\u00d71920 16 Mb/s", 3'000'000, "yuv420p"}));
  // Keeping HDR without HEVC is the plain H.264 row.
  EXPECT_EQ(*video::encoder(kind(1), source("hevc", "yuv420p10le"), media_of(), 10), *h264);

  auto sdr = video::encoder(kind(0) | kHevc, source("h264", "yuv420p"), media_of(), 10);
  EXPECT_EQ(sdr->label, "hevc 1080\u00d71920 10 Mb/s");
  EXPECT_EQ(
      Args(sdr->args.begin(), sdr->args.begin() + 16),
      (Args{"-c:v", "hevc_videotoolbox", "-tag:v", "hvc1", "-profile:v", "main", "-pix_fmt",
            "yuv420p", "-b:v", "10M", "-maxrate", "15M", "-bufsize", "20M", "-allow_sw", "1"}));

  VideoInfo hdr = source("hevc", "yuv420p10le");
  hdr.color = {"bt2020", "arib-std-b67", std::nullopt, "tv"};
  auto keep = video::encoder(kind(1) | kHevc, hdr, media_of(), 10);
  EXPECT_EQ(keep->args, (Args{"-c:v",
                              "hevc_videotoolbox",
                              "-tag:v",
                              "hvc1",
                              "-profile:v",
                              "main10",
                              "-pix_fmt",
                              "p010le",
                              "-b:v",
                              "12M",
                              "-maxrate",
                              "18M",
                              "-bufsize",
                              "24M",
                              "-allow_sw",
                              "1",
                              "-color_primaries",
                              "bt2020",
                              "-color_trc",
                              "arib-std-b67",
                              "-color_range",
                              "tv"}));
  EXPECT_EQ(keep->pix_fmt, "yuv420p10le");
  EXPECT_EQ(keep->label, "hevc 1080\u00d71920 10-bit HDR 12 Mb/s");
}

TEST(Encoder, ProResAndSourceCodec) {
  struct Case {
    const char* what;
    std::uint32_t kind;
    VideoInfo video;
    std::string label, pix_fmt;
    double bytes_per_second;
  } cases[] = {
      {"prores of 4:2:0", 2, source("h264", std::nullopt), "prores_ks profile 3", "yuv422p10le",
       1920.0 * 1080 * 30 * 3.6 / 8},
      {"prores of alpha 4:2:0", 2, source("h264", "yuva420p"), "prores_ks profile 4",
       "yuva444p10le", 1920.0 * 1080 * 30 * 5.3 / 8},
      {"prores HQ source", 3,
       [] {
         auto v = source("prores", "yuv422p10le");
         v.profile = "HQ";
         return v;
       }(),
       "prores_ks profile 3", "yuv422p10le", 1920.0 * 1080 * 30 * 3.6 / 8},
      {"prores 4444 XQ source", 3,
       [] {
         auto v = source("prores", "yuva444p10le");
         v.profile = "4444 XQ";
         return v;
       }(),
       "prores_ks profile 5", "yuva444p10le", 1920.0 * 1080 * 30 * 5.3 / 8},
      {"hevc without a bit rate", 3, source("hevc", "yuv420p"), "hevc_videotoolbox 108000 kb/s",
       "yuv420p", 108'000'000.0 / 8},
      {"10-bit hevc", 3, source("hevc", "yuv420p10le"), "hevc_videotoolbox 108000 kb/s",
       "yuv420p10le", 108'000'000.0 / 8},
      {"h264", 3, source("h264", "yuvj420p"), "h264_videotoolbox 108000 kb/s", "yuv420p",
       108'000'000.0 / 8},
  };
  for (const auto& c : cases) {
    auto e = video::encoder(kind(c.kind), c.video, media_of(), 10);
    ASSERT_TRUE(e) << c.what << ": " << e.error().message();
    EXPECT_EQ(e->label, c.label) << c.what;
    EXPECT_EQ(e->pix_fmt, c.pix_fmt) << c.what;
    EXPECT_NEAR(e->bytes_per_second, c.bytes_per_second, 1e-6) << c.what;
  }
  auto deep = video::encoder(kind(3), source("hevc", "yuv420p10le"), media_of(), 10);
  EXPECT_EQ(deep->args, (Args{"-c:v", "hevc_videotoolbox", "-tag:v", "hvc1", "-profile:v", "main10",
                              "-pix_fmt", "p010le", "-b:v", "108000000", "-allow_sw", "1"}));
  VideoInfo known = source("h264", "yuv420p");
  known.bit_rate = 8'000'001;
  EXPECT_EQ(video::encoder(kind(3), known, media_of(), 10)->args,
            (Args{"-c:v", "h264_videotoolbox", "-profile:v", "high", "-pix_fmt", "nv12", "-b:v",
                  "12000001", "-allow_sw", "1"}));
  EXPECT_EQ(
      std::get<0>(video::prores_args(0)),
      (Args{"-c:v", "prores_ks", "-profile:v", "0", "-vendor", "apl0", "-pix_fmt", "yuv422p10le"}));
}

TEST(Encoder, EveryProResProfileNameKeepsItsProfile) {
  struct Case {
    std::optional<std::string> name;
    int profile;
  } cases[] = {{"Proxy", 0},
               {"LT", 1},
               {"Standard", 2},
               {"HQ", 3},
               {"4444", 4},
               {"4444 XQ", 5},
               {"XQ", 5},
               // Names are matched exactly; anything else re-encodes as HQ.
               {std::nullopt, 3},
               {"proxy", 3},
               {"4444XQ", 3},
               {"", 3}};
  for (const auto& c : cases) {
    auto v = source("prores", "yuv422p10le");
    v.profile = c.name;
    const auto what = c.name.value_or("no profile");
    auto e = video::encoder(kind(3), v, media_of(), 10);
    ASSERT_TRUE(e) << what << ": " << e.error().message();
    const bool alpha = c.profile >= 4;
    const std::string pix_fmt = alpha ? "yuva444p10le" : "yuv422p10le";
    EXPECT_EQ(e->args, (Args{"-c:v", "prores_ks", "-profile:v", std::to_string(c.profile),
                             "-vendor", "apl0", "-pix_fmt", pix_fmt}))
        << what;
    EXPECT_EQ(e->label, "prores_ks profile " + std::to_string(c.profile)) << what;
    EXPECT_EQ(e->pix_fmt, pix_fmt) << what;
    EXPECT_NEAR(e->bytes_per_second, 1920.0 * 1080 * 30 * (alpha ? 5.3 : 3.6) / 8, 1e-6) << what;
  }
}

TEST(Encoder, SourceCodecRefusals) {
  struct Case {
    VideoInfo video;
    std::string message;
  } cases[] = {
      {source("hevc", "yuv420p12le"),
       "[rendering] /media/in.mov: This hevc source is yuv420p12le; the hardware encoder can't "
       "keep that chroma or bit depth. Export ProRes (mode I) instead: it keeps 10-bit 4:2:2 or "
       "4:4:4."},
      {source("h264", "yuva420p"),
       "[rendering] /media/in.mov: This h264 source is yuva420p; the hardware encoder can't keep "
       "that chroma or bit depth. Export ProRes (mode I) instead: it keeps 10-bit 4:2:2 or 4:4:4."},
      {source("h264", "yuv420p10le"),
       "[rendering] /media/in.mov: This H.264 source is 10-bit (yuv420p10le); the hardware H.264 "
       "encoder is 8-bit only. Export ProRes (mode I) instead: it keeps 10-bit 4:2:2 or 4:4:4."},
      {source("vp9", "yuv420p"),
       "[rendering] /media/in.mov: mode H re-encodes in the source codec, which supports H.264, "
       "HEVC and ProRes sources here; this file is vp9. Export ProRes (mode I) instead."},
  };
  for (const auto& c : cases) {
    auto e = video::encoder(kind(3), c.video, media_of(), 10);
    ASSERT_FALSE(e) << c.message;
    EXPECT_EQ(e.error().message(), c.message);
  }
}

TEST(Encoder, PreviewBitRateFollowsThePicture) {
  struct Case {
    std::uint32_t w, h;
    std::int64_t fps;
    const char* rate;
  } cases[] = {{3840, 2160, 60, "12442k"}, {320, 240, 30, "4000k"}, {1080, 1920, 500, "16000k"}};
  for (const auto& c : cases) {
    auto e = video::encoder(kind(5), source("h264", "yuv420p", c.w, c.h, c.fps), media_of(), 10);
    EXPECT_EQ(e->args[7], c.rate);
    EXPECT_EQ(Args(e->args.begin() + 8, e->args.begin() + 12), (Args{"-bf", "0", "-g", "15"}));
    EXPECT_EQ(e->label, std::string("h264 1080p preview ") + c.rate + "b/s");
    EXPECT_EQ(e->bytes_per_second, 562'500);
  }
}

}  // namespace encoder_test
