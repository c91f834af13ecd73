// Portrait blur in rendered exports: with the effect switched on and no
// vision helper the videos are made without it and the social file says
// so; with a stand-in helper that marks a square in the middle as the
// person, the masks are made once for the edit and the exported picture is
// blurred around that square and sharp inside it.

#include <gtest/gtest.h>

#include <cmath>
#include <fstream>

#include "analysed_job.hpp"
#include "decoded_pixel.hpp"
#include "support.hpp"
#include "vx_export/export_job.hpp"
#include "vx_pipeline/plan_stage.hpp"
#include "vx_looks/portrait.hpp"
#include "vx_looks/portrait_masks.hpp"
#include "vx_pipeline/retake_stage.hpp"
#include "vx_vision/helper.hpp"

namespace export_portrait_test {

namespace fs = std::filesystem;
namespace ex = vx_jobs::export_;
namespace portrait = vx_jobs::portrait;
namespace sc = vx_media::sidecar;
using ex::ExportKind;

// The helper in person mode: every pixel of the frame's middle square
// [60, 100) × [25, 65) is the person, no face box.
constexpr const char* kStandIn = R"(#!/usr/bin/env python3
import sys
if sys.argv[1] != "--person":
    sys.exit(2)
w, h = int(sys.argv[2]), int(sys.argv[3])
mask = bytearray(w * h)
for y in range(25, 65):
    for x in range(60, 100):
        mask[y * w + x] = 255
out = sys.stdin.buffer
while True:
    frame = out.read(w * h * 4)
    if len(frame) < w * h * 4:
        break
    sys.stdout.buffer.write(bytes(32) + bytes(mask))
    sys.stdout.buffer.flush()
)";

struct PortraitInExport : ::testing::Test {
  void SetUp() override {
    ASSERT_TRUE(tools);
    // The job's sound and frame times with a fine checkerboard for a picture,
    // so that blur shows.
    const fs::path textured = job.dir / "checks.mp4";
    sc::RunOptions options;
    options.stage = "making a textured copy";
    options.timeout = std::chrono::seconds(120);
    auto made = tools->run(
        sc::Tool::Ffmpeg,
        {"-nostdin",
         "-v",
         "error",
         "-f",
         "lavfi",
         "-i",
         "nullsrc=s=160x90:r=25",
         "-i",
         job.analysis.media.path.string(),
         "-vf",
         "format=yuv420p,geq=lum='if(mod(floor(X/4)+floor(Y/4),2),235,16)':cb=128:cr=128",
         "-map",
         "0:v",
         "-map",
         "1:a",
         "-shortest",
         "-c:v",
         "libx264",
         "-preset",
         "ultrafast",
         "-pix_fmt",
         "yuv420p",
         "-c:a",
         "copy",
         textured.string()},
        options);
    ASSERT_TRUE(made) << made.error().message();
    job.analysis.media.path = textured;
    ASSERT_TRUE(vx_jobs::retake::retake_stage_with(job.analysis, job.profile, job.transcript, {}));
    auto planned = vx_jobs::plan::plan_job(job.analysis, job.profile, 120);
    ASSERT_TRUE(planned) << planned.error().message();
    plan = std::move(planned->plan);
    ASSERT_TRUE(portrait::save_setting(job.analysis.dir.user_stage("review"), {true, 1.0}));
    ASSERT_TRUE(portrait::setting(job.analysis).on);
    request.title = "Portrait";
    request.folder = job.dir / "exports";
    request.width = 180;
    request.height = 320;
    request.kinds = {ExportKind::Prores, ExportKind::Social};
  }

  std::vector<ex::ExportOutcome> exported() {
    auto outcomes = ex::export_job(*tools, job.analysis, plan, request, job.profile,
                                   job.dir / "jobs", nullptr, {});
    EXPECT_EQ(outcomes.size(), 2u);
    for (const auto& o : outcomes) EXPECT_TRUE(o.ok && o.path) << o.message;
    return outcomes;
  }

  // How much the grey levels of the 16 × 16 patch at (x, y) of the frame at
  // `seconds` spread (their standard deviation).
  double spread(const fs::path& file, double seconds, int x, int y) {
    const auto grey = decoded_pixel::patch(*tools, file, seconds, x, y, 16, 16, "gray", 256);
    if (grey.empty()) return 0;
    double sum = 0, squares = 0;
    for (unsigned char v : grey) {
      sum += v;
      squares += static_cast<double>(v) * v;
    }
    const double mean = sum / 256;
    return std::sqrt(std::max(squares / 256 - mean * mean, 0.0));
  }

  static bool has(const ex::ExportOutcome& o, const std::string& warning) {
    return std::find(o.warnings.begin(), o.warnings.end(), warning) != o.warnings.end();
  }

  analysed_job::Job job{analysed_job::tiny_video()};
  vx_core::schema::plan::EditPlan plan;
  ex::ExportRequest request;
  std::expected<sc::Sidecar, vx_media::MediaError> tools = sc::Sidecar::locate();
};

// The helper is recorded once per process, so the export without it comes
// first in the same test.
TEST_F(PortraitInExport, WithoutAHelperTheSocialFileWarnsAndWithOneTheBackgroundIsBlurred) {
  const std::string failed =
      "Portrait blur couldn't be made (the Vision helper isn't available on this computer), so "
      "this export doesn't have it.";
  ASSERT_FALSE(vx_vision::available());
  auto plain = exported();
  ASSERT_EQ(plain.size(), 2u);
  EXPECT_FALSE(has(plain[0], failed));  // ProRes
  EXPECT_TRUE(has(plain[1], failed));   // social
  ASSERT_TRUE(plain[0].path);
  const double middle = static_cast<double>(plan.output_len()) / plan.source_rate.get() / 2;
  // Without the effect the checkerboard is as sharp everywhere.
  EXPECT_GT(spread(*plain[0].path, middle, 8, 8), 60);
  EXPECT_GT(spread(*plain[0].path, middle, 72, 37), 60);
  EXPECT_FALSE(portrait::ready(job.analysis, plan));

  const fs::path helper = job.dir / "vx-vision";
  std::ofstream(helper) << kStandIn;
  fs::permissions(helper, fs::perms::owner_all);
  vx_vision::set_bundled_helper(helper);
  auto blurred = exported();
  ASSERT_EQ(blurred.size(), 2u);
  for (const auto& o : blurred) EXPECT_FALSE(has(o, failed)) << o.message;
  auto masks = portrait::ready(job.analysis, plan);
  ASSERT_TRUE(masks);
  EXPECT_EQ(static_cast<std::int64_t>(masks->second.frames), portrait::output_frames(plan));
  EXPECT_EQ(masks->second.with_person, masks->second.frames);
  ASSERT_TRUE(blurred[0].path);
  const double background = spread(*blurred[0].path, middle, 8, 8);
  const double person = spread(*blurred[0].path, middle, 72, 37);
  EXPECT_GT(person, 60) << "the person stays sharp";
  EXPECT_LT(background, person / 3) << "the background is blurred";
}

TEST(PortraitMasks, WeightsFadeRunsInAndOut) {
  const auto flags = [](std::initializer_list<std::pair<bool, int>> runs) {
    std::vector<bool> out;
    for (auto [on, n] : runs) out.insert(out.end(), static_cast<std::size_t>(n), on);
    return out;
  };
  // Touching both ends: full weight throughout.
  EXPECT_EQ(portrait::weights(flags({{true, 10}})), std::vector<double>(10, 1.0));
  // A run of 20 between unflagged frames ramps in and out over 8 frames.
  auto w = portrait::weights(flags({{false, 10}, {true, 20}, {false, 10}}));
  EXPECT_EQ(w[9], 0.0);
  EXPECT_EQ(w[10], 0.125);
  EXPECT_EQ(w[17], 1.0);
  EXPECT_EQ(w[29], 0.125);
  EXPECT_EQ(w[30], 0.0);
  struct Case {
    std::vector<bool> flags;
    std::size_t weighted;
  };
  const Case cases[] = {
      {flags({{false, 5}, {true, 7}, {false, 5}}), 0},  // too short: dropped
      {flags({{false, 5}, {true, 8}, {false, 5}}), 8},  // long enough
      {flags({{false, 2}, {true, 10}, {false, 6}, {true, 10}, {false, 2}}), 26},  // gap filled
      {flags({{false, 2}, {true, 10}, {false, 7}, {true, 10}, {false, 2}}), 20},  // kept apart
  };
  for (const auto& c : cases) {
    const auto got = portrait::weights(c.flags);
    EXPECT_EQ(static_cast<std::size_t>(
                  std::count_if(got.begin(), got.end(), [](double v) { return v > 0; })),
              c.weighted);
  }
  EXPECT_TRUE(portrait::weights({}).empty());
}

TEST(PortraitMasks, MaskSizes) {
  using Size = std::pair<std::uint32_t, std::uint32_t>;
  EXPECT_EQ(portrait::mask_size(1080, 1920, 0), Size(540, 960));
  EXPECT_EQ(portrait::mask_size(1920, 1080, 90), Size(540, 960));
  EXPECT_EQ(portrait::mask_size(100, 60, 0), Size(100, 60));
  EXPECT_EQ(portrait::mask_size(1, 1, 0), Size(2, 2));
}

}  // namespace export_portrait_test
