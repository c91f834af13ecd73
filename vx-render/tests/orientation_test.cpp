// Orientation chains, HDR-to-SDR notes, matrix names and side-data removal.

#include <gtest/gtest.h>

#include "media_fixture.hpp"
#include "vx_media/probe.hpp"
#include "vx_render/orientation.hpp"

namespace orientation_test {

namespace video = vx_render::video;
using vx_core::schema::media::Hdr;
using vx_core::schema::media::VideoInfo;

video::ToneMapping tables(std::string name) {
  video::ToneMapping t;
  t.ensure_lut = [name](bool pq) -> std::expected<std::filesystem::path, std::error_code> {
    if (name.empty()) return std::unexpected(std::make_error_code(std::errc::no_space_on_device));
    return std::filesystem::path("/cache") / (name + (pq ? "-pq" : "-hlg"));
  };
  t.sdr_rgb_filter = [](const VideoInfo&, const std::filesystem::path& p) {
    return "tone(" + p.filename().string() + ")";
  };
  return t;
}

VideoInfo source(int rotation, Hdr hdr = Hdr::Sdr, std::optional<std::string> matrix = "bt709") {
  VideoInfo v;
  v.rotation_deg = rotation;
  v.hdr = hdr;
  v.color.matrix = std::move(matrix);
  return v;
}

TEST(OrientationChain, RotationMatrixAndTone) {
  struct Case {
    const char* what;
    VideoInfo video;
    bool hdr, keep, quiet;
    std::string lut;
    std::string chain, scale;
    std::string note;
  } cases[] = {
      {"rotated sdr", source(90), false, false, false, "x", "[cat]transpose=cclock,", "", ""},
      {"upside down", source(180), false, false, false, "x", "[cat]hflip,vflip,", "", ""},
      {"270", source(270, Hdr::Sdr, "smpte170m"), false, false, false, "x", "[cat]transpose=clock,",
       ":in_color_matrix=bt601:out_color_matrix=bt709", ""},
      {"odd angle", source(45, Hdr::Sdr, "fcc"), false, false, false, "x", "[cat]",
       ":in_color_matrix=fcc:out_color_matrix=bt709", ""},
      {"measured hlg", source(0, Hdr::Hlg, "bt2020nc"), true, false, false, "apple_x",
       "[cat]tone(apple_x-hlg),scale=out_color_matrix=bt709:out_range=limited,format=yuv420p,"
       "setparams=color_primaries=bt709:color_trc=bt709:colorspace=bt709:range=tv,",
       "",
       "This HLG HDR video was converted to SDR for the social preset, the way Photos and "
       "QuickTime "
       "show it in SDR."},
      {"computed pq", source(0, Hdr::Pq), true, false, false, "x",
       "[cat]tone(x-pq),scale=out_color_matrix=bt709:out_range=limited,format=yuv420p,"
       "setparams=color_primaries=bt709:color_trc=bt709:colorspace=bt709:range=tv,",
       "",
       "This PQ HDR video was converted to SDR for the social preset; colors will look different "
       "from the original."},
      {"preview is quiet", source(0, Hdr::DolbyVision, "smpte240m"), true, false, true, "x",
       "[cat]tone(x-hlg),scale=out_color_matrix=bt709:out_range=limited,format=yuv420p,"
       "setparams=color_primaries=bt709:color_trc=bt709:colorspace=bt709:range=tv,",
       "", ""},
      {"keeps hdr", source(0, Hdr::Pq, "bt470bg"), true, true, false, "x", "[cat]", "", ""},
  };
  for (const auto& c : cases) {
    std::vector<std::string> notes;
    auto o = video::orientation_chain(c.video, c.hdr, c.keep, c.quiet, notes, tables(c.lut));
    ASSERT_TRUE(o) << c.what;
    EXPECT_EQ(o->chain, c.chain) << c.what;
    EXPECT_EQ(o->scale_options, c.scale) << c.what;
    EXPECT_EQ(notes, c.note.empty() ? std::vector<std::string>{} : std::vector{c.note}) << c.what;
  }
}

TEST(OrientationChain, ToneTableFailureStopsTheRender) {
  std::vector<std::string> notes;
  auto o = video::orientation_chain(source(0, Hdr::Pq), true, false, false, notes, tables(""));
  ASSERT_FALSE(o);
  EXPECT_EQ(o.error().message(), "[rendering] writing the tone-mapping LUT: " +
                                     std::filesystem::temp_directory_path().string() +
                                     ": No space left on device (os error 28)");
  EXPECT_TRUE(notes.empty());
}

TEST(TransferIsPq, TransferBeforeKind) {
  VideoInfo v = source(0, Hdr::Hlg);
  v.color.transfer = "smpte2084";
  EXPECT_TRUE(video::transfer_is_pq(v));
  v = source(0, Hdr::Pq);
  v.color.transfer = "arib-std-b67";
  EXPECT_FALSE(video::transfer_is_pq(v));
  EXPECT_TRUE(video::transfer_is_pq(source(0, Hdr::Pq)));
  EXPECT_FALSE(video::transfer_is_pq(source(0, Hdr::DolbyVision)));
}

TEST(SourceMatrixRange, ScaleNames) {
  struct Case {
    std::optional<std::string> matrix, range;
    const char *m, *r;
  } cases[] = {
      {std::nullopt, std::nullopt, "bt709", "limited"},
      {"bt2020nc", "tv", "bt2020", "limited"},
      {"bt2020c", "pc", "bt2020", "full"},
      {"smpte170m", "pc", "bt601", "full"},
      {"bt470bg", {}, "bt601", "limited"},
      {"fcc", {}, "fcc", "limited"},
      {"smpte240m", {}, "smpte240m", "limited"},
      {"gbr", {}, "bt709", "limited"},
  };
  for (const auto& c : cases) {
    VideoInfo v;
    v.color.matrix = c.matrix;
    v.color.range = c.range;
    EXPECT_EQ(video::source_matrix_range(v), (std::pair<std::string, std::string>{c.m, c.r}));
  }
}

TEST(StripHdrSideData, OnlyTheLastOutputLabel) {
  EXPECT_EQ(video::strip_hdr_side_data("[a]x[b]"), "[a]x[b]");
  EXPECT_EQ(video::strip_hdr_side_data("[a]x[v];[v]y[v]"),
            "[a]x[v];[v]y[v_hdrmeta];[v_hdrmeta]sidedata=mode=delete:type=AMBIENT_VIEWING_"
            "ENVIRONMENT,sidedata=mode=delete:type=MASTERING_DISPLAY_METADATA,sidedata=mode=delete:"
            "type=CONTENT_LIGHT_LEVEL,sidedata=mode=delete:type=DOVI_METADATA,sidedata=mode=delete:"
            "type=DOVI_RPU_BUFFER[v]");
}

namespace mt = vx_media::testing;

// Frames as raw RGB bytes after a graph.
std::string frames_of(const std::vector<std::string>& args) {
  vx_media::sidecar::RunOptions o;
  o.stage = "testing";
  auto out = mt::system_tools().run(vx_media::sidecar::Tool::Ffmpeg, args, o);
  EXPECT_TRUE(out) << out.error().message();
  return out ? out->stdout_bytes : "";
}

TEST(OrientationChain, TurnsSourcesUprightAsFfmpegWould) {
  mt::TempDir dir;
  auto plain =
      mt::make_media(dir / "plain.mp4", {"-f", "lavfi", "-i", "testsrc2=s=64x48:r=5:d=0.2", "-c:v",
                                         "libx264", "-pix_fmt", "yuv444p", "-qp", "0"});
  for (const char* tag : {"90", "180", "270"}) {
    auto turned = dir / (std::string("turned") + tag + ".mp4");
    mt::make_media(turned, {"-i", plain.string(), "-c", "copy", "-metadata:s:v:0",
                            std::string("rotate=") + tag});
    auto info = vx_media::probe::probe(mt::system_tools(), turned, nullptr);
    ASSERT_TRUE(info) << info.error().message();
    std::vector<std::string> notes;
    auto o = video::orientation_chain(*info->video, false, false, false, notes, tables("x"));
    ASSERT_TRUE(o);
    auto ours = frames_of({"-v", "error", "-noautorotate", "-i", turned.string(), "-filter_complex",
                           "[0:v]null[cat];" + o->chain + "format=rgb24[v]", "-map", "[v]", "-f",
                           "rawvideo", "-"});
    auto theirs = frames_of(
        {"-v", "error", "-i", turned.string(), "-vf", "format=rgb24", "-f", "rawvideo", "-"});
    ASSERT_FALSE(ours.empty());
    EXPECT_TRUE(ours == theirs) << tag;
  }
}

}  // namespace orientation_test
