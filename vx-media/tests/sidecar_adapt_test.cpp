// The adaptation table: each row as an exact vector rewrite, and each row's
// rewritten vector run by the installed ffmpeg with the effect the original
// option has on the ffmpeg it was written for.

#include <gtest/gtest.h>

#include "media_fixture.hpp"
#include "sidecar/adapt.hpp"

namespace sidecar_adapt_test {

using vx_media::sidecar::Tool;
using Args = std::vector<std::string>;
namespace mt = vx_media::testing;
namespace detail = vx_media::sidecar::detail;

// An ffmpeg that has none of the newer features and no hardware encoder.
struct Lacking final : detail::Capabilities {
  bool encoder(std::string_view) override { return false; }
  bool hwaccel(std::string_view) override { return false; }
  bool option_from_file() override { return false; }
  bool enc_time_base_demux() override { return false; }
  bool display_rotation() override { return false; }
  bool setparams_alpha_mode() override { return false; }
  bool sidedata_type(std::string_view t) override { return t == "CONTENT_LIGHT_LEVEL"; }
};

Args adapted(const Args& in) {
  Lacking caps;
  auto a = detail::adapt_args(in, caps, "testing", "/job/in.mov");
  EXPECT_TRUE(a);
  return a ? a->args : Args{};
}

// ffprobe's answer for one entry list, as "key=value" lines.
std::string probe(const std::filesystem::path& file, const std::string& entries,
                  const Args& extra = {}) {
  auto tools = mt::system_tools();
  Args args{"-v", "error"};
  args.insert(args.end(), extra.begin(), extra.end());
  args.insert(args.end(), {"-show_entries", entries, "-of", "default=nw=1", file.string()});
  vx_media::sidecar::RunOptions o;
  o.stage = "testing";
  auto r = tools.run(Tool::Ffprobe, args, o);
  EXPECT_TRUE(r) << (r ? "" : r.error().message());
  return r ? r->stdout_bytes : "";
}

std::expected<vx_media::sidecar::RunOutput, vx_media::MediaError> ffmpeg(const Args& args) {
  vx_media::sidecar::RunOptions o;
  o.stage = "testing";
  o.timeout = std::chrono::seconds(120);
  return mt::system_tools().run(Tool::Ffmpeg, args, o);
}

TEST(AdaptTable, RowsRewriteVectors) {
  struct Case {
    const char* what;
    Args in, out;
  } cases[] = {
      {"h264 hardware encoder",
       {"-c:v", "h264_videotoolbox", "-profile:v", "high", "-pix_fmt", "nv12", "-b:v", "9000000",
        "-allow_sw", "1", "/o.mp4"},
       {"-c:v", "libx264", "-profile:v", "high", "-pix_fmt", "yuv420p", "-b:v", "9000000",
        "/o.mp4"}},
      {"hevc hardware encoder",
       {"-c:v", "hevc_videotoolbox", "-tag:v", "hvc1", "-profile:v", "main10", "-pix_fmt", "p010le",
        "-allow_sw", "1", "/o.mp4"},
       {"-c:v", "libx265", "-x265-params", "info=0:open-gop=0", "-tag:v", "hvc1", "-profile:v",
        "main10", "-pix_fmt", "yuv420p10le", "/o.mp4"}},
      {"hevc with alpha",
       {"-vf", "format=bgra", "-c:v", "hevc_videotoolbox", "-alpha_quality", "0.9", "-b:v", "6M",
        "-allow_sw", "1", "/o.mov"},
       {"-vf", "format=bgra", "-c:v", "libx265", "-x265-params", "info=0:open-gop=0", "-b:v", "6M",
        "/o.mov"}},
      {"software encoders stay",
       {"-c:v", "prores_ks", "-allow_sw", "1", "/o.mov"},
       {"-c:v", "prores_ks", "-allow_sw", "1", "/o.mov"}},
      {"hardware decoding",
       {"-hwaccel", "videotoolbox", "-i", "/in.mov", "/o.mp4"},
       {"-i", "/in.mov", "/o.mp4"}},
      {"graph from a file",
       {"-/filter_complex", "/g.txt", "/o.mp4"},
       {"-filter_complex_script", "/g.txt", "/o.mp4"}},
      {"encoder time base",
       {"-enc_time_base", "demux", "-f", "null", "-"},
       {"-enc_time_base", "-1", "-f", "null", "-"}},
      {"display rotation",
       {"-display_rotation", "270", "-i", "/in.mp4", "-c", "copy", "/o.mp4"},
       {"-i", "/in.mp4", "-c", "copy", "-metadata:s:v:0", "rotate=270", "/o.mp4"}},
      {"graph filters",
       {"-vf",
        "scale=2:2,sidedata=mode=delete:type=DOVI_METADATA,sidedata=mode=delete:type=CONTENT_"
        "LIGHT_LEVEL,setparams=range=tv:alpha_mode=straight:colorspace=bt709",
        "/o.mp4"},
       {"-vf",
        "scale=2:2,sidedata=mode=delete:type=CONTENT_LIGHT_LEVEL,setparams=range=tv:colorspace="
        "bt709",
        "/o.mp4"}},
      {"a graph of one dropped filter",
       {"-vf", "sidedata=mode=delete:type=DOVI_RPU_BUFFER", "/o"},
       {"-vf", "null", "/o"}},
  };
  for (const auto& c : cases) EXPECT_EQ(adapted(c.in), c.out) << c.what;
}

TEST(AdaptTable, HardwareEncodersBecomeSoftwareWithTheSameSettings) {
  mt::TempDir dir;
  struct Case {
    Args encoder;
    std::string expect;
  } cases[] = {
      {{"-c:v", "h264_videotoolbox", "-profile:v", "high", "-pix_fmt", "yuv420p", "-b:v", "16M",
        "-maxrate", "24M", "-bufsize", "32M"},
       "codec_name=h264\nprofile=High\ncodec_tag_string=avc1\npix_fmt=yuv420p\n"},
      {{"-c:v", "hevc_videotoolbox", "-tag:v", "hvc1", "-profile:v", "main10", "-pix_fmt", "p010le",
        "-b:v", "12M", "-maxrate", "18M", "-bufsize", "24M", "-allow_sw", "1"},
       "codec_name=hevc\nprofile=Main 10\ncodec_tag_string=hvc1\npix_fmt=yuv420p10le\n"},
  };
  int n = 0;
  for (const auto& c : cases) {
    std::vector<std::string> hashes;
    // Two different clips encoded alike share their extradata and start
    // with a keyframe, so they can be joined.
    for (const char* source : {"testsrc2=s=320x240:r=30:d=1", "smptebars=s=320x240:r=30:d=0.5"}) {
      auto out = dir / ("out" + std::to_string(n++) + ".mp4");
      Args args{"-v", "error", "-f", "lavfi", "-i", source};
      args.insert(args.end(), c.encoder.begin(), c.encoder.end());
      args.push_back(out.string());
      auto run = ffmpeg(args);
      ASSERT_TRUE(run) << run.error().message();
      std::string facts = probe(out, "stream=codec_name,profile,codec_tag_string,pix_fmt");
      EXPECT_EQ(facts, c.expect);
      hashes.push_back(probe(out, "stream=extradata_hash", {"-show_data_hash", "sha256"}));
      EXPECT_EQ(probe(out, "packet=flags", {"-read_intervals", "%+#1"}), "flags=K_\n");
    }
    EXPECT_EQ(hashes[0], hashes[1]);
  }
}

TEST(AdaptTable, NewerOptionsRunOnThisFfmpeg) {
  mt::TempDir dir;
  auto clip = mt::make_media(dir / "clip.mp4",
                             {"-f", "lavfi", "-i", "testsrc2=s=64x48:r=10:d=1", "-c:v", "libx264"});
  auto graph = dir / "graph's file.txt";
  mt::write_file(graph,
                 "[0:v]scale=32:24,sidedata=mode=delete:type=AMBIENT_VIEWING_ENVIRONMENT,setparams="
                 "alpha_mode=straight[v]");
  auto out = dir / "graph.mp4";
  auto run =
      ffmpeg({"-v", "error", "-hwaccel", "videotoolbox", "-i", clip.string(), "-/filter_complex",
              graph.string(), "-map", "[v]", "-c:v", "libx264", out.string()});
  ASSERT_TRUE(run) << run.error().message();
  EXPECT_EQ(probe(out, "stream=width,height"), "width=32\nheight=24\n");
  // The adapted copy of the graph file is gone after the run.
  EXPECT_EQ(std::distance(std::filesystem::directory_iterator(dir.path()), {}), 3);

  auto decoded = ffmpeg({"-v", "error", "-xerror", "-i", out.string(), "-fps_mode", "passthrough",
                         "-enc_time_base", "demux", "-f", "null", "-"});
  EXPECT_TRUE(decoded) << decoded.error().message();

  struct Case {
    const char* degrees;
    const char* reads_back;
  } cases[] = {{"90", "rotation=90\n"}, {"270", "rotation=-90\n"}};
  for (const auto& c : cases) {
    auto turned = dir / (std::string("turned") + c.degrees + ".mp4");
    auto copy = ffmpeg({"-v", "error", "-display_rotation", c.degrees, "-i", clip.string(), "-c",
                        "copy", turned.string()});
    ASSERT_TRUE(copy) << copy.error().message();
    EXPECT_EQ(probe(turned, "stream_side_data=rotation"), c.reads_back) << c.degrees;
  }
}

}  // namespace sidecar_adapt_test
