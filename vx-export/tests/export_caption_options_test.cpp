// The job's caption options in an export: their ranges, their units in a
// preset's layout, and real exports whose decoded frames show the drawn
// captions taller with a larger size and lower with a nudge down.

#include <gtest/gtest.h>

#include <fmt/format.h>

#include <cmath>

#include "analysed_job.hpp"
#include "caption_script.hpp"
#include "support.hpp"
#include "vx_export/export_caption_options.hpp"
#include "vx_export/export_job.hpp"
#include "vx_pipeline/plan_stage.hpp"
#include "vx_pipeline/retake_stage.hpp"

namespace export_caption_options_test {

namespace fs = std::filesystem;
namespace ex = vx_jobs::export_;
namespace sc = vx_media::sidecar;

TEST(CaptionOptions, SizeAndNudgeStayInTheirRanges) {
  struct Case {
    std::optional<double> size;
    double nudge;
    std::optional<double> size_used;
    double nudge_used;
  };
  const double nan = std::nan("");
  const Case cases[] = {
      {5.0, -1.0, 2.0, -0.1},        {0.1, 0.7, 0.8, 0.5},
      {nan, nan, std::nullopt, 0.0}, {std::nullopt, 0.2, std::nullopt, 0.2},
      {1.25, 0.0, 1.25, 0.0},
  };
  for (const auto& c : cases) {
    ex::CaptionOptions o;
    o.size = c.size;
    o.nudge = c.nudge;
    const auto used = ex::clamped(o);
    EXPECT_EQ(used.size, c.size_used);
    EXPECT_DOUBLE_EQ(used.nudge, c.nudge_used);
  }
}

TEST(CaptionOptions, AStyleAndAPresetLayoutTakeThem) {
  ex::CaptionOptions o;
  o.size = 1.3;
  o.nudge = 0.04;
  o.echo = false;
  o.letter_em = 0.1;
  o.line_height = 1.4;
  o.hook_then = "pop_up";
  vx_jobs::caption_presets::Opts opts;
  ex::into_layout(opts, o);
  EXPECT_EQ(opts.size_pct, 130u);
  EXPECT_EQ(opts.nudge_pct, 4);
  EXPECT_TRUE(opts.no_echo);
  EXPECT_DOUBLE_EQ(opts.letter_em, 0.1);
  EXPECT_EQ(opts.line_height, 1.4);
  EXPECT_EQ(opts.hook_then, "pop_up");

  vx_jobs::captions::CaptionStyle style;
  style.y = 0.7;
  ex::adjust(style, o);
  EXPECT_DOUBLE_EQ(style.y, 0.74);
  EXPECT_DOUBLE_EQ(style.letter_em, 0.1);
  EXPECT_EQ(style.line_height, 1.4);
  EXPECT_DOUBLE_EQ(ex::scaled_size(50, o), 65);
  EXPECT_DOUBLE_EQ(ex::scaled_size(50, {}), 50);
}

// The rows of a frame that hold caption-white pixels: the first and the
// one past the last, none when there are none.
std::optional<std::pair<int, int>> white_rows(const std::string& rgb, int width) {
  std::optional<std::pair<int, int>> out;
  const int rows = static_cast<int>(rgb.size()) / (width * 3);
  for (int y = 0; y < rows; ++y) {
    int white = 0;
    for (int x = 0; x < width; ++x) {
      const auto* p = reinterpret_cast<const unsigned char*>(rgb.data()) + (y * width + x) * 3;
      if (p[0] > 225 && p[1] > 225 && p[2] > 225) ++white;
    }
    if (white < 2) continue;
    if (!out) out = std::pair{y, y + 1};
    out->second = y + 1;
  }
  return out;
}

TEST(ExportCaptionOptions, SizeAndNudgeChangeTheDrawnCaptions) {
  analysed_job::Job job{analysed_job::tiny_video()};
  ASSERT_TRUE(vx_jobs::retake::retake_stage_with(job.analysis, job.profile, job.transcript, {}));
  auto planned = vx_jobs::plan::plan_job(job.analysis, job.profile, 120);
  ASSERT_TRUE(planned) << planned.error().message();
  const auto& plan = planned->plan;
  auto tools = sc::Sidecar::locate();
  ASSERT_TRUE(tools);

  struct Case {
    std::optional<ex::CaptionOptions> options;
    std::optional<std::pair<int, int>> rows;
  };
  ex::CaptionOptions larger;
  larger.size = 2.0;
  ex::CaptionOptions lower;
  lower.nudge = 0.1;
  std::vector<Case> cases = {{std::nullopt, {}}, {larger, {}}, {lower, {}}};
  int n = 0;
  for (auto& c : cases) {
    ex::ExportRequest request;
    request.title = fmt::format("Sized {}", ++n);
    request.kinds = {ex::ExportKind::Social};
    request.folder = job.dir / "exports";
    request.width = 180;
    request.height = 320;
    request.caption_style = "default";
    request.caption_options = c.options;
    auto outcomes = ex::export_job(*tools, job.analysis, plan, request, job.profile,
                                   job.dir / "jobs", nullptr, {});
    ASSERT_EQ(outcomes.size(), 1u);
    ASSERT_TRUE(outcomes[0].ok && outcomes[0].path) << outcomes[0].message;
    const double at = caption_script::first_line_middle(
        support::read(ex::work_folder(job.analysis.dir.path(), "export", plan.media_blake3) /
                      "captions.ass"),
        1);
    ASSERT_GT(at, 0);
    sc::RunOptions options;
    options.stage = "reading a frame";
    auto frame =
        tools->run(sc::Tool::Ffmpeg,
                   {"-v", "error", "-ss", std::to_string(at), "-i", outcomes[0].path->string(),
                    "-frames:v", "1", "-f", "rawvideo", "-pix_fmt", "rgb24", "-"},
                   options);
    ASSERT_TRUE(frame && frame->stdout_bytes.size() == 180u * 320u * 3u);
    c.rows = white_rows(frame->stdout_bytes, 180);
    ASSERT_TRUE(c.rows) << request.title.value_or("");
  }
  const auto height = [](const std::pair<int, int>& r) { return r.second - r.first; };
  const auto middle = [](const std::pair<int, int>& r) { return (r.first + r.second) / 2.0; };
  // Twice the size draws clearly taller text.
  EXPECT_GT(height(*cases[1].rows), height(*cases[0].rows) * 3 / 2);
  // A tenth of the frame down is 32 rows of this frame.
  EXPECT_NEAR(middle(*cases[2].rows) - middle(*cases[0].rows), 32, 4);
  EXPECT_EQ(height(*cases[2].rows), height(*cases[0].rows));
}

}  // namespace export_caption_options_test
