// The drawn speaker layer on real media: a generated speaker clip cut out by
// stand-in masks, drawn by several workers, handed on in frame order, and
// encoded into a layer video whose decoded frames show the speaker placed
// and faded below the shoulders.

#include <gtest/gtest.h>

#include <atomic>

#include "speech_fixture.hpp"
#include "support.hpp"
#include "vx_looks/corner/compose.hpp"
#include "vx_media/index.hpp"
#include "vx_media/probe.hpp"

namespace corner_compose_test {

namespace fs = std::filesystem;
namespace cc = vx_jobs::corner::compose;
namespace ly = vx_jobs::corner::layer;
namespace sc = vx_media::sidecar;

// A red speaker over one second at 25 frames, 180 × 320; the stand-in masks
// keep the top left quarter of the frame. The face sits at the top left, so
// the shoulder line falls at 26 % of the height.
class CornerCompose : public support::TempDir {
 protected:
  sc::Sidecar tools_ = support::media_tools();

  static void make(std::vector<std::string> args) {
    std::vector<std::string> argv{"ffmpeg", "-nostdin", "-v", "error", "-y"};
    argv.insert(argv.end(), args.begin(), args.end());
    vx_acoustic::testing::must_run(argv);
  }

  cc::Speaker speaker() {
    const fs::path source = dir_ / "talk.mp4";
    make({"-f", "lavfi", "-i", "color=c=red:size=180x320:rate=25:duration=1", "-c:v", "libx264",
          "-preset", "ultrafast", "-pix_fmt", "yuv420p", source.string()});
    make({"-f", "lavfi", "-i",
          "color=c=black:s=90x160:r=25:d=1,drawbox=x=0:y=0:w=45:h=80:color=white:t=fill,"
          "format=gray",
          "-c:v", "ffv1", (dir_ / "masks.mkv").string()});
    auto media = vx_media::probe::probe(tools_, source, nullptr);
    EXPECT_TRUE(media) << media.error().message();
    auto index = vx_media::index::build_frame_index(tools_, source, media->video->index,
                                                    std::chrono::seconds(60), nullptr);
    EXPECT_TRUE(index) << index.error().message();
    cc::Speaker s;
    s.tools = &tools_;
    s.media = *media;
    s.plan.source_rate = *vx_core::time::SampleRate::make(48000);
    s.plan.fps = *vx_core::time::FrameRate::from_parts(25, 1);
    s.plan.keeps = {{{0}, {48000}, index->pts()[0], index->pts()[24] + 1}};
    s.masks = dir_ / "masks.mkv";
    s.cut.frames = 25;
    s.cut.fps = {25, 1};
    s.cut.faces.assign(25, ly::Face{0.1f, 0.05f, 0.2f, 0.1f});
    s.geometry = cc::geometry(tools_, s.plan, s.masks, s.cut, std::nullopt);
    return s;
  }

  // The RGBA bytes of pixel (x, y) at `seconds`.
  std::array<int, 4> rgba(const fs::path& file, double seconds, int x, int y) {
    sc::RunOptions options;
    options.stage = "reading a frame";
    auto frame = tools_.run(sc::Tool::Ffmpeg,
                            {"-v", "error", "-ss", std::to_string(seconds), "-i", file.string(),
                             "-vf", "crop=1:1:" + std::to_string(x) + ":" + std::to_string(y),
                             "-frames:v", "1", "-f", "rawvideo", "-pix_fmt", "rgba", "-"},
                            options);
    if (!frame || frame->stdout_bytes.size() != 4) {
      ADD_FAILURE() << "no frame at " << seconds << (frame ? "" : frame.error().message());
      return {};
    }
    const auto& b = frame->stdout_bytes;
    return {static_cast<unsigned char>(b[0]), static_cast<unsigned char>(b[1]),
            static_cast<unsigned char>(b[2]), static_cast<unsigned char>(b[3])};
  }
};

TEST_F(CornerCompose, TheLayerVideoShowsTheSpeakerPlacedAndFaded) {
  const auto s = speaker();
  // The stand-in masks touch the left edge, so the speaker stands left.
  EXPECT_EQ(s.geometry.side, ly::Side::left);
  EXPECT_GT(s.geometry.touch.first, 0.4);
  EXPECT_EQ(s.geometry.takes, (std::vector<std::uint64_t>{0, 25}));
  const fs::path out = dir_ / "layer.mov";
  std::vector<std::pair<std::uint64_t, std::uint64_t>> progress;
  auto made = cc::layer_video(
      s, [](std::uint64_t) { return true; }, 180, 320, true, out, nullptr,
      [&](std::uint64_t done, std::uint64_t all) { progress.emplace_back(done, all); });
  ASSERT_FALSE(made) << *made;
  EXPECT_FALSE(fs::exists(dir_ / "layer.mov.part"));
  ASSERT_EQ(progress.size(), 25u);
  EXPECT_EQ(progress.front(), (std::pair<std::uint64_t, std::uint64_t>{1, 25}));
  EXPECT_EQ(progress.back(), (std::pair<std::uint64_t, std::uint64_t>{25, 25}));
  // The layer is the frame at 0.6 on the bottom left: x 0, y 128, 108 × 192.
  // The masks keep its top left quarter (up to x 54, y 224); the shoulder
  // fade runs from layer row 83 to 102, output rows 178 to 189.
  const auto inside = rgba(out, 0.5, 20, 150);
  EXPECT_GT(inside[3], 250);
  EXPECT_GT(inside[0], 200);
  EXPECT_LT(inside[1], 40);
  EXPECT_EQ(rgba(out, 0.5, 20, 100)[3], 0);   // above the layer
  EXPECT_LT(rgba(out, 0.5, 20, 205)[3], 20);  // below the shoulders
  EXPECT_LT(rgba(out, 0.5, 80, 150)[3], 20);  // beside the cut-out
  const int fading = rgba(out, 0.5, 20, 183)[3];
  EXPECT_GT(fading, 20);
  EXPECT_LT(fading, 235);
}

TEST_F(CornerCompose, FramesReachTheSinkInOrderFromSeveralWorkers) {
  const auto s = speaker();
  std::vector<std::uint64_t> seen;
  std::vector<bool> blank;
  auto sink = [&](std::uint64_t frame, std::string_view bytes) -> std::optional<std::string> {
    seen.push_back(frame);
    EXPECT_EQ(bytes.size(), 90u * 160 * 4);
    blank.push_back(std::all_of(bytes.begin(), bytes.end(), [](char b) { return b == 0; }));
    return std::nullopt;
  };
  // Odd frames are hidden; the build starts past frame 3, so the masks are
  // read from a seek.
  auto built = cc::build(
      s, [](std::uint64_t f) { return f % 2 == 0; }, false, 5, 40, 90, 160, {std::nullopt, 90, 160},
      4, nullptr, sink);
  ASSERT_TRUE(built) << built.error();
  EXPECT_EQ(*built, 20u);
  ASSERT_EQ(seen.size(), 20u);
  for (std::size_t i = 0; i < seen.size(); ++i) {
    EXPECT_EQ(seen[i], 5 + i);
    EXPECT_EQ(blank[i], seen[i] % 2 == 1) << seen[i];
  }
  // With `full` the hidden frames carry the whole picture, opaque.
  std::string hidden;
  auto whole = cc::build(
      s, [](std::uint64_t) { return false; }, true, 0, 2, 90, 160, {std::nullopt, 90, 160}, 3,
      nullptr,
      [&](std::uint64_t, std::string_view bytes) -> std::optional<std::string> {
        hidden = bytes;
        return std::nullopt;
      });
  ASSERT_TRUE(whole) << whole.error();
  ASSERT_EQ(hidden.size(), 90u * 160 * 4);
  EXPECT_EQ(static_cast<unsigned char>(hidden[3]), 255);
  EXPECT_GT(static_cast<unsigned char>(hidden[0]), 200);
}

TEST_F(CornerCompose, AFailureStopsTheBuildAndLeavesNoPartFile) {
  const auto s = speaker();
  std::uint64_t calls = 0;
  auto failed = cc::build(
      s, [](std::uint64_t) { return true; }, false, 0, 25, 90, 160, {std::nullopt, 90, 160}, 3,
      nullptr,
      [&](std::uint64_t, std::string_view) -> std::optional<std::string> {
        return ++calls == 3 ? std::optional<std::string>("the sink is full") : std::nullopt;
      });
  ASSERT_FALSE(failed);
  EXPECT_EQ(failed.error(), "the sink is full");
  EXPECT_EQ(calls, 3u);

  // A writer whose pipe fails reports no progress and says why.
  struct Broken final : sc::StdinWriter {
    std::error_code write_all(std::string_view) override {
      return std::make_error_code(std::errc::broken_pipe);
    }
  } broken;
  int reported = 0;
  cc::FrameWriter writer(
      broken, [&](std::uint64_t, std::uint64_t) { ++reported; }, 25);
  EXPECT_EQ(writer(0, "abcd"),
            "encoding the preview: " + std::make_error_code(std::errc::broken_pipe).message());
  EXPECT_EQ(reported, 0);

  // Cancelled half way: "cancelled", no part file and no output.
  sc::CancelToken cancel;
  const fs::path out = dir_ / "layer.mov";
  auto stopped = cc::layer_video(
      s, [](std::uint64_t) { return true; }, 90, 160, true, out, &cancel,
      [&](std::uint64_t done, std::uint64_t) {
        if (done == 5) cancel.cancel();
      });
  EXPECT_EQ(stopped, "cancelled");
  EXPECT_FALSE(fs::exists(dir_ / "layer.mov.part"));
  EXPECT_FALSE(fs::exists(out));

  // An encoder that fails: the frames are written into nothing.
  fs::create_directories(dir_ / "blocked.mov.part" / "inside");
  auto refused = cc::layer_video(
      s, [](std::uint64_t) { return true; }, 90, 160, true, dir_ / "blocked.mov", nullptr, nullptr);
  ASSERT_TRUE(refused);
  EXPECT_TRUE(refused->starts_with("encoding the preview: ") ||
              *refused == "the preview couldn't be encoded")
      << *refused;
  EXPECT_FALSE(fs::exists(dir_ / "blocked.mov"));
}

TEST_F(CornerCompose, MissingMasksSayWhichFile) {
  auto s = speaker();
  fs::remove(dir_ / "masks.mkv");
  auto built = cc::build(
      s, [](std::uint64_t) { return true; }, false, 0, 25, 90, 160, {std::nullopt, 90, 160}, 2,
      nullptr, [](std::uint64_t, std::string_view) -> std::optional<std::string> { return {}; });
  ASSERT_FALSE(built);
  EXPECT_TRUE(built.error().starts_with("reading the masks: ")) << built.error();
  EXPECT_NE(built.error().find("masks.mkv"), std::string::npos) << built.error();
}

TEST(CornerEncoder, HevcWithoutTheFlagAndProresWithIt) {
  const auto hevc = cc::encoder_args(1080, 1920, 30000, 1001, false, "/o/x.mov.part");
  EXPECT_EQ(hevc, (std::vector<std::string>{"-nostdin",
                                            "-v",
                                            "error",
                                            "-f",
                                            "rawvideo",
                                            "-pix_fmt",
                                            "rgba",
                                            "-s",
                                            "1080x1920",
                                            "-r",
                                            "30000/1001",
                                            "-i",
                                            "pipe:0",
                                            "-vf",
                                            "format=bgra",
                                            "-c:v",
                                            "hevc_videotoolbox",
                                            "-alpha_quality",
                                            "0.9",
                                            "-b:v",
                                            "6M",
                                            "-tag:v",
                                            "hvc1",
                                            "-allow_sw",
                                            "1",
                                            "-movflags",
                                            "+faststart",
                                            "-f",
                                            "mov",
                                            "/o/x.mov.part"}));
  const auto prores = cc::encoder_args(90, 160, 25, 1, true, "/o/x.mov.part");
  EXPECT_NE(std::find(prores.begin(), prores.end(), "prores_ks"), prores.end());
  EXPECT_EQ(prores.back(), "/o/x.mov.part");
  EXPECT_EQ(cc::mask_args("/m.mkv", 2, 608, 1080, 25, 1),
            (std::vector<std::string>{"-nostdin", "-v", "error", "-i", "/m.mkv", "-vf",
                                      "scale=608:1080:flags=area", "-fps_mode", "passthrough", "-f",
                                      "rawvideo", "-pix_fmt", "gray", "pipe:1"}));
  EXPECT_EQ(cc::mask_args("/m.mkv", 10, 1080, 1920, 25, 1)[4], "0.300000");
}

}  // namespace corner_compose_test
