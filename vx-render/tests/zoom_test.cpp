// Zoom passes: command texts, per-frame cameras, the chains that carry them,
// and the fast way's frames fed through a named pipe into the real ffmpeg,
// compared with what v360 draws for the same camera.

#include <gtest/gtest.h>
#include <sys/stat.h>

#include <cmath>
#include <cstdlib>

#include "media_fixture.hpp"
#include "vx_render/zoom.hpp"
#include "vx_render/zoom_feed.hpp"

namespace zoom_test {

namespace video = vx_render::video;
namespace mt = vx_media::testing;
namespace fs = std::filesystem;

TEST(ZoomCommands, CameraOfEachKey) {
  const auto c = video::zoom_commands(
      {{0.0002, 0.5, 0.5, 0.5}, {1.0, 2, 0.5, 0.5}, {1.5, 2, 0.5, 0.5}, {2.0, 2, 1.0, 0.5}}, {},
      "v360@mz");
  ASSERT_EQ(c.size(), 3u);  // the third key repeats the second
  EXPECT_EQ(c[0].text,
            "v360@mz h_fov 90.0000000, v360@mz v_fov 90.0000000, v360@mz h_offset 0.0000000, "
            "v360@mz v_offset 0.0000000;");
  EXPECT_EQ(c[0].time, 0.0);
  EXPECT_EQ(c[1].text,
            "v360@mz h_fov 53.1301024, v360@mz v_fov 53.1301024, v360@mz h_offset 0.0000000, "
            "v360@mz v_offset 0.0000000;");
  EXPECT_DOUBLE_EQ(c[1].time, 0.9995);
  EXPECT_FLOAT_EQ(c[1].view.h_fov, 53.1301024f);
  // Zoom 2 at the right edge: the view's centre moves half-way there.
  EXPECT_FLOAT_EQ(c[2].view.h_offset, 0.5f);
  EXPECT_EQ(video::zoom_command_text({{1.0, 2, 0.5, 0.5}}, {}),
            "0.999500 [enter] v360@mz h_fov 53.1301024, v360@mz v_fov 53.1301024, v360@mz "
            "h_offset 0.0000000, v360@mz v_offset 0.0000000;\n");
}

TEST(ZoomCommands, FrameCamerasOnlyWhereAKeyFalls) {
  const std::vector<double> times{0.0, 1.0 / 30, 2.0 / 30, 3.0 / 30};
  const auto views =
      video::zoom_frame_params({{1.0 / 30, 2, 0.5, 0.5}, {3.0 / 30, 4, 0.5, 0.5}}, {}, times, 30);
  ASSERT_EQ(views.size(), 4u);
  EXPECT_FALSE(views[0]);
  ASSERT_TRUE(views[1]);
  EXPECT_FLOAT_EQ(views[1]->h_fov, 53.1301024f);
  EXPECT_FALSE(views[2]);
  ASSERT_TRUE(views[3]);
  EXPECT_NEAR(views[3]->h_fov, 28.0724869, 1e-5);

  // A mask made for the right half sees a zoom on the frame's middle at
  // its own left edge.
  video::Motion m{"2", {{0.0, 2, 0.5, 0.5}}, 2};
  const auto half = m.mask_views({0.5, 0, 0.5, 1}, {0.0}, 30);
  ASSERT_TRUE(half[0]);
  EXPECT_FLOAT_EQ(half[0]->h_offset, -0.5f);
  EXPECT_FLOAT_EQ(half[0]->v_offset, 0.0f);
}

TEST(ZoomChains, CoverRegionAndTexts) {
  const video::OutFrame tall{std::nullopt, 1080, 1920};
  const auto [region, size] = video::zoom_cover_region(1920, 1080, 500, tall, 2);
  EXPECT_DOUBLE_EQ(region.w, 0.31640625);
  EXPECT_DOUBLE_EQ(region.x, (1 - 0.31640625) / 2);
  EXPECT_EQ(region.h, 1.0);
  EXPECT_EQ(size, std::make_pair(6828u, 3840u));
  // A tall source in a wide frame follows crop_y down.
  const video::OutFrame wide{250, 1920, 1080};
  const auto low = video::zoom_cover_region(1080, 1920, 0, wide, 1).first;
  EXPECT_DOUBLE_EQ(low.h, 0.31640625);
  EXPECT_DOUBLE_EQ(low.y, (1 - 0.31640625) * 0.25);
  EXPECT_EQ(video::zoom_prescale(",x", 1920, 1080, 1080, 1920, 1.5).first,
            "scale=5120:2880:flags=lanczos,x");

  const video::Motion m{"if(gt(t\\,1)\\,2\\,1)", {}, 2};
  EXPECT_EQ(video::zoom_from_frames(m, "[a]null", 2, 1, 15360, "N*512", ",format=yuva420p"),
            "[a]null[mzbase];[2:v]settb=1/15360,setpts='N*512',format=yuva420p[mzz];[mzbase][mzz]"
            "overlay=x=0:y=0:enable='gt(if(gt(t\\,1)\\,2\\,1)\\,1.000001)':format=auto");
}

TEST(ZoomChains, MotionBlurWindows) {
  EXPECT_EQ(video::motion_blur_chain(std::nullopt), "");
  EXPECT_EQ(video::motion_blur_chain(
                std::vector<video::BlurSample>{{0.0, 2}, {0.04, 3}, {0.08, 0}, {1.0, 1.5}}),
            ",sendcmd=c='0.000000 [enter] gblur@mb sigma 2.0000; 0.039500 [enter] gblur@mb sigma "
            "3.0000; 0.079500 [enter] gblur@mb sigma 0.0100; 0.999500 [enter] gblur@mb sigma "
            "1.5000;',gblur@mb=sigma=2.0000:enable='(between(t,-0.000500,0.119500)+between(t,0."
            "999500,1.039500))'");
}

TEST(ZoomChains, FrameExpressions) {
  const std::pair<std::vector<std::int64_t>, std::string> cases[] = {
      {{}, "0"},
      {{0, 2, 4, 6}, "(0+(N-0)*(2))"},
      {{5}, "(5+(N-0)*(0))"},
      {{0, 1, 2, 10, 20}, "if(lt(N,3),(0+(N-0)*(1)),(10+(N-3)*(10)))"},
      {{9, 7, 5, 5, 5, 1}, "if(lt(N,3),(9+(N-0)*(-2)),if(lt(N,5),(5+(N-3)*(0)),(1+(N-5)*(0))))"},
  };
  for (const auto& [values, text] : cases) EXPECT_EQ(video::frame_expression(values), text);
}

TEST(ZoomChains, DecoderSeeksOnlyWithoutALeadingGap) {
  vx_core::schema::media::VideoInfo v;
  v.time_base = *vx_core::time::TimeBase::from_parts(1, 15360);
  vx_core::schema::plan::EditPlan plan;
  plan.fps = *vx_core::time::FrameRate::from_parts(30, 1);
  plan.keeps = {{{0}, {48000}, 15360 * 10, 15360 * 11}};
  const auto seeking = video::zoom_decoder_args("/s.mp4", "/w/zoom_input.txt", plan, v);
  const std::vector<std::string> head{"-nostdin",      "-v",  "error",    "-copyts",
                                      "-noautorotate", "-ss", "8.000000", "-t",
                                      "5.000000",      "-i",  "/s.mp4"};
  EXPECT_TRUE(std::equal(head.begin(), head.end(), seeking.begin()));
  EXPECT_EQ(seeking.back(), "pipe:1");
  plan.gaps = {{0, 5, 8000}};
  const auto gapped = video::zoom_decoder_args("/s.mp4", "/w/zoom_input.txt", plan, v);
  EXPECT_EQ(std::count(gapped.begin(), gapped.end(), "-ss"), 0);
  EXPECT_EQ(gapped[5], "-t");
  EXPECT_EQ(gapped[6], "13.000000");
}

// Real runs: a 160×120 gradient, and a main ffmpeg that reads the pipe.
struct Feed {
  mt::TempDir dir;
  vx_media::sidecar::Sidecar tools = mt::system_tools();
  fs::path source;
  fs::path fifo;
  fs::path graph;
  Feed() {
    source = mt::make_media(
        dir / "src.mp4",
        {"-f", "lavfi", "-i", "color=c=black:s=160x120:r=30:d=1,geq=lum='16+X+Y/2':cb=128:cr=128",
         "-c:v", "libx264", "-qp", "0", "-pix_fmt", "yuv420p"});
    fifo = dir / "zoom_frames.fifo";
    EXPECT_EQ(::mkfifo(fifo.c_str(), 0600), 0);
    graph = dir / "zoom_input.txt";
    mt::write_file(graph, "[0:v]null[zin]");
  }
  std::vector<std::string> decoder() const {
    return video::zoom_decoder_args(source, graph, {}, {});
  }
  std::vector<std::string> main(const fs::path& out) const {
    return {"-v",        "error",       "-f", "rawvideo", "-pix_fmt",           "yuva420p",
            "-s",        "160x120",     "-r", "30",       "-thread_queue_size", "64",
            "-i",        fifo.string(), "-f", "rawvideo", "-pix_fmt",           "yuva420p",
            out.string()};
  }
};

vx_media::sidecar::RunOptions zoom_options() {
  vx_media::sidecar::RunOptions o;
  o.stage = "rendering";
  o.timeout = std::chrono::seconds(60);
  return o;
}

TEST(ZoomFeed, FedFramesMatchV360AndUnzoomedFramesAreClear) {
  Feed f;
  const auto camera = video::zoom_commands({{0, 2, 0.75, 0.25}}, {}, "v360@mz")[0].view;
  video::FrameViews views(30);
  views[10] = camera;
  const video::ZoomFeed feed{f.fifo, 160, 120, views, 160, 120};
  const fs::path out = f.dir / "fed.yuva";
  auto run = video::run_with_zoom_feed(
      f.tools, f.main(out), zoom_options(), f.fifo, [&](std::atomic<bool>& opened) {
        return video::feed_zoom_frames(f.tools, f.decoder(), zoom_options(), feed, opened);
      });
  ASSERT_TRUE(run.main) << run.main.error().message();
  ASSERT_TRUE(run.feeder && *run.feeder) << (run.feeder ? run.feeder->error() : "no feeder");
  EXPECT_EQ(**run.feeder, 30u);
  const std::string bytes = mt::read_file(out);
  const std::size_t frame = 160 * 120 * 2 + 2 * 80 * 60;
  ASSERT_EQ(bytes.size(), 30 * frame);
  EXPECT_EQ(bytes.find_first_not_of('\0'), 10 * frame);  // frames 0–9 are all zero
  EXPECT_EQ(bytes.find_first_not_of('\0', 11 * frame), std::string::npos);

  // What v360 draws for the same camera, from the same frame.
  const fs::path ref = f.dir / "v360.yuv";
  ASSERT_EQ(
      mt::run_program({"/usr/bin/ffmpeg", "-v", "error", "-i", f.source.string(), "-vf",
                       fmt::format("select='eq(n\\,10)',v360=input=flat:output=flat:ih_fov="
                                   "90:iv_fov=90:h_fov={}:v_fov={}:h_offset={}:v_offset={}:"
                                   "w=160:h=120:interp=linear",
                                   camera.h_fov, camera.v_fov, camera.h_offset, camera.v_offset),
                       "-frames:v", "1", "-f", "rawvideo", "-pix_fmt", "yuv420p", ref.string()}),
      0);
  const std::string want = mt::read_file(ref);
  const std::size_t luma = 160 * 120;
  ASSERT_EQ(want.size(), luma * 3 / 2);
  double diff = 0;
  for (std::size_t i = 0; i < luma; ++i)
    diff += std::abs(int(static_cast<unsigned char>(bytes[10 * frame + i])) -
                     int(static_cast<unsigned char>(want[i])));
  EXPECT_LT(diff / double(luma), 1.0);
  // The zoomed frame is opaque where the source covers it.
  EXPECT_EQ(static_cast<unsigned char>(bytes[10 * frame + 160 * 120 + 2 * 80 * 60 + 80]), 255);
}

TEST(ZoomFeed, ADecoderThatEndsEarlyNamesTheMissingFrame) {
  Feed f;
  const video::ZoomFeed feed{f.fifo, 160, 120, video::FrameViews(31), 160, 120};
  auto run = video::run_with_zoom_feed(
      f.tools, f.main(f.dir / "out.yuva"), zoom_options(), f.fifo, [&](std::atomic<bool>& opened) {
        return video::feed_zoom_frames(f.tools, f.decoder(), zoom_options(), feed, opened);
      });
  ASSERT_TRUE(run.feeder);
  ASSERT_FALSE(*run.feeder);
  EXPECT_EQ(run.feeder->error(), "reading the zoom's frame 30: the decoder's output ended");
}

TEST(ZoomFeed, AMainRunThatNeverOpensThePipeStillEndsTheFeeder) {
  Feed f;
  const video::ZoomFeed feed{f.fifo, 160, 120, video::FrameViews(30), 160, 120};
  auto args = f.main(f.dir / "out.yuva");
  args[args.size() - 5] = (f.dir / "missing.raw").string();  // the pipe's input
  auto run = video::run_with_zoom_feed(
      f.tools, args, zoom_options(), f.fifo, [&](std::atomic<bool>& opened) {
        return video::feed_zoom_frames(f.tools, f.decoder(), zoom_options(), feed, opened);
      });
  EXPECT_FALSE(run.main);
  ASSERT_TRUE(run.feeder);
  ASSERT_FALSE(*run.feeder);
  EXPECT_EQ(run.feeder->error().rfind("sending a zoomed frame: ", 0), 0u) << run.feeder->error();
}

}  // namespace zoom_test
