// Captions whose place the layers document keys: the frame count they
// cover, their geometry on the frame, the caption strip's ffmpeg run, and a
// real social export in which the captions travel from the top of the frame
// to the bottom (or are left out with a warning when they cannot be drawn).

#include <gtest/gtest.h>

#include <array>
#include <cmath>
#include <fstream>
#include <optional>
#include <string>
#include <vector>

#include "analysed_job.hpp"
#include "decoded_pixel.hpp"
#include "support.hpp"
#include "vx_export/export_job.hpp"
#include "vx_export/export_moving_captions.hpp"
#include "vx_jobs/layers.hpp"
#include "vx_pipeline/plan_stage.hpp"
#include "vx_pipeline/retake_stage.hpp"

namespace export_moving_captions_test {

namespace fs = std::filesystem;
namespace ex = vx_jobs::export_;
namespace ly = vx_jobs::layers;
namespace sc = vx_media::sidecar;
namespace kf = vx_animate::keyframes;

TEST(MovingCaptions, FramesCoverTheOutputAndItsEnd) {
  struct Case {
    std::int64_t len;
    std::uint32_t rate;
    std::int64_t num, den;
    std::uint64_t want;
  };
  const Case cases[] = {
      {48000 * 2, 48000, 30, 1, 61},        // two seconds at 30 fps, and the end frame
      {48000 * 2, 48000, 30000, 1001, 60},  // 59.94 frames: the part frame counts once
      {0, 48000, 25, 1, 1},                 // an empty output still has its first frame
  };
  for (const auto& c : cases) {
    vx_core::schema::plan::EditPlan plan;
    plan.source_rate = *vx_core::time::SampleRate::make(c.rate);
    plan.fps = *vx_core::time::FrameRate::from_parts(c.num, c.den);
    plan.keeps = {{}};
    plan.keeps[0].a_out.value = c.len;
    EXPECT_EQ(ex::moving_caption_frames(plan), c.want) << c.len << " at " << c.num << "/" << c.den;
  }
}

// The resting place covers the frame exactly, so unmoved captions stand
// where the style draws them.
TEST(MovingCaptions, GeometryPutsTheFramesCentreAtThePlace) {
  const auto g = ex::caption_geometries({{}, {0.25, 0.75, 0.5, 30, 1}}, 180, 320);
  ASSERT_EQ(g.size(), 2u);
  EXPECT_EQ(g[0], (vx_motion::animate::ItemGeometry{90, 160, 180, 320, 0, 1}));
  EXPECT_EQ(g[1], (vx_motion::animate::ItemGeometry{45, 240, 90, 160, 30, 1}));
}

TEST(MovingCaptions, StripArgumentsDrawTheBoxAsRawFrames) {
  vx_render::video::Subtitles s;
  s.ass = "/tmp/c.ass";
  s.fonts = "/tmp/fonts";
  const auto args = s.strip_args(180, 320, 30000, 1001, 10, 20, 100, 50.4, 2.5);
  ASSERT_EQ(args.size(), 16u);
  EXPECT_EQ(args[6], "color=c=black:s=180x320:r=30000/1001:d=2.500000");
  EXPECT_TRUE(args[8].starts_with("[0:v]setparams=colorspace=bt709,format=rgb24,split")) << args[8];
  EXPECT_TRUE(args[8].ends_with(",crop=100:50:10:20,format=rgba[o]")) << args[8];
  EXPECT_EQ(args.back(), "pipe:1");
}

struct MovingCaptionsInExport : ::testing::Test {
  void SetUp() override {
    ASSERT_TRUE(tools);
    ASSERT_TRUE(vx_jobs::retake::retake_stage_with(job.analysis, job.profile, job.transcript, {}));
    auto planned = vx_jobs::plan::plan_job(job.analysis, job.profile, 120);
    ASSERT_TRUE(planned) << planned.error().message();
    plan = std::move(planned->plan);
    request.title = "Moving";
    request.kinds = {ex::ExportKind::Social};
    request.folder = job.dir / "exports";
    request.width = 180;
    request.height = 320;
    request.caption_style = "dynamic_minimal";
  }

  // The captions keyed from y = `from` at `at` seconds to `to` at `until`.
  void key_captions(double at, double from, double until, double to) {
    const double rate = plan.source_rate.get();
    ly::Layers doc;
    doc.video_keyframes["captions_y"].keys = {
        {static_cast<std::int64_t>(at * rate), from, kf::KeyEase::Linear},
        {static_cast<std::int64_t>(until * rate), to, kf::KeyEase::Linear}};
    ASSERT_TRUE(ly::save(job.analysis.dir.user_stage("review"), doc));
  }

  std::vector<ex::ExportOutcome> exported() {
    return ex::export_job(*tools, job.analysis, plan, request, job.profile, job.dir / "jobs",
                          nullptr, {});
  }

  // The middles of the first and the last caption group in the script, in seconds.
  std::vector<double> caption_times() {
    const fs::path work = ex::work_folder(job.analysis.dir.path(), "export", plan.media_blake3);
    const std::string script = support::read(work / "captions.ass");
    const auto seconds = [](const std::string& t) {  // H:MM:SS.cc
      return std::stod(t.substr(0, 1)) * 3600 + std::stod(t.substr(2, 2)) * 60 +
             std::stod(t.substr(5));
    };
    std::vector<double> middles;
    for (auto at = script.find("Dialogue: 3,"); at != std::string::npos;
         at = script.find("Dialogue: 3,", at + 1)) {
      const auto from = at + 12, to = script.find(',', from) + 1;
      const double start = seconds(script.substr(from, to - 1 - from));
      const double end = seconds(script.substr(to, script.find(',', to) - to));
      middles.push_back((start + end) / 2);
    }
    if (middles.size() < 2) return {};
    return {middles.front(), middles.back()};
  }

  // The rows of the frame at `seconds` that hold white text: their mean, or
  // nothing when there is hardly any white.
  std::optional<double> white_row(const fs::path& file, double seconds) {
    const std::string px =
        decoded_pixel::patch(*tools, file, seconds, 0, 0, 180, 320, "rgb24", 180u * 320u * 3u);
    double sum = 0;
    std::size_t count = 0;
    for (std::size_t k = 0; k + 2 < px.size(); k += 3)
      if (static_cast<unsigned char>(px[k]) > 235 && static_cast<unsigned char>(px[k + 1]) > 235 &&
          static_cast<unsigned char>(px[k + 2]) > 235) {
        sum += static_cast<double>(k / 3 / 180);
        ++count;
      }
    if (count < 40) return std::nullopt;
    return sum / static_cast<double>(count);
  }

  analysed_job::Job job{analysed_job::tiny_video()};
  vx_core::schema::plan::EditPlan plan;
  ex::ExportRequest request;
  std::expected<sc::Sidecar, vx_media::MediaError> tools = sc::Sidecar::locate();
};

TEST_F(MovingCaptionsInExport, TheCaptionsFollowTheirKeyedPlace) {
  request.title = "Still";
  auto outcomes = exported();
  ASSERT_EQ(outcomes.size(), 1u);
  ASSERT_TRUE(outcomes[0].ok && outcomes[0].path) << outcomes[0].message;
  const auto times = caption_times();
  ASSERT_EQ(times.size(), 2u);
  const auto rest_early = white_row(*outcomes[0].path, times[0]);
  const auto rest_late = white_row(*outcomes[0].path, times[1]);
  ASSERT_TRUE(rest_early && rest_late);

  // Keyed so that the first group stands near the top of the frame and the
  // last near the bottom: the place moves the captions by its distance from
  // the middle.
  const std::array<double, 2> target{60, 260};
  const std::array<double, 2> y{0.5 + (target[0] - *rest_early) / 320,
                                0.5 + (target[1] - *rest_late) / 320};
  // Unmoved captions would stand well away from those places.
  ASSERT_GT(std::abs(*rest_early - target[0]) + std::abs(*rest_late - target[1]), 40);
  key_captions(times[0], y[0], times[1], y[1]);
  request.title = "Moving";
  outcomes = exported();
  ASSERT_EQ(outcomes.size(), 1u);
  ASSERT_TRUE(outcomes[0].ok && outcomes[0].path) << outcomes[0].message;
  EXPECT_TRUE(outcomes[0].warnings.empty());
  for (std::size_t i = 0; i < 2; ++i) {
    const auto got = white_row(*outcomes[0].path, times[i]);
    ASSERT_TRUE(got) << "no captions at " << times[i];
    EXPECT_NEAR(*got, target[i], 8) << "at " << times[i];
  }
}

TEST_F(MovingCaptionsInExport, CaptionsThatCannotBeDrawnAreLeftOutWithAWarning) {
  key_captions(0, 0.2, 1, 0.8);
  std::ofstream(job.analysis.dir.path() / "animate") << "in the way";
  const auto outcomes = exported();
  ASSERT_EQ(outcomes.size(), 1u);
  ASSERT_TRUE(outcomes[0].ok && outcomes[0].path) << outcomes[0].message;
  ASSERT_EQ(outcomes[0].warnings.size(), 1u);
  EXPECT_TRUE(outcomes[0].warnings[0].starts_with(
      "The captions' moving place couldn't be drawn (the animation folder: "))
      << outcomes[0].warnings[0];
  EXPECT_TRUE(outcomes[0].warnings[0].ends_with("), so they're left out."));
  const auto times = caption_times();
  ASSERT_EQ(times.size(), 2u);
  EXPECT_FALSE(white_row(*outcomes[0].path, times[0]));
}

}  // namespace export_moving_captions_test
