// A look whose hook goes behind the speaker, exported for real: with the
// speaker cut out the hook words get a script of their own drawn behind
// the speaker; without the vision helper the hook opens flat with a warning.

#include <gtest/gtest.h>

#include <algorithm>

#include "analysed_job.hpp"
#include "probed_streams.hpp"
#include "support.hpp"
#include "vision_stand_in.hpp"
#include "vx_export/export_job.hpp"
#include "vx_vision/helper.hpp"

namespace export_hook_behind_test {

namespace fs = std::filesystem;
namespace ex = vx_jobs::export_;

struct ExportHookBehind : ::testing::Test {
  void SetUp() override { plan = job.reviewed_plan(); }
  std::vector<ex::ExportOutcome> run() {
    request.title = "Hook";
    request.kinds = {ex::ExportKind::Social};
    request.folder = job.dir / "exports";
    request.width = 180;
    request.height = 320;
    request.caption_style = "text_behind";
    return ex::export_job(tools, job.analysis, plan, request, job.profile, job.dir / "jobs",
                          nullptr, {});
  }
  fs::path work() const {
    return ex::work_folder(job.analysis.dir.path(), "export", plan.media_blake3);
  }
  static bool hook_warning(const std::string& w) { return w.starts_with("Text Behind Subject: "); }

  analysed_job::Job job{analysed_job::tiny_video()};
  vx_core::schema::plan::EditPlan plan;
  ex::ExportRequest request;
  vx_media::sidecar::Sidecar tools = support::media_tools();
};

TEST_F(ExportHookBehind, WithTheCutOutTheHookIsDrawnBehindTheSpeaker) {
  vx_vision::set_bundled_helper(vision_stand_in::install(job.dir / "helper"));
  const auto outcomes = run();
  ASSERT_EQ(outcomes.size(), 1u);
  EXPECT_TRUE(outcomes[0].ok) << outcomes[0].message;
  EXPECT_TRUE(std::ranges::none_of(outcomes[0].warnings, hook_warning));
  for (const auto& w : outcomes[0].warnings)
    EXPECT_EQ(w.find("couldn't be drawn"), std::string::npos) << w;

  const std::string behind = support::read(work() / "captions_behind.ass");
  EXPECT_NE(behind.find("PlayResX: 180\nPlayResY: 320\n"), std::string::npos);
  EXPECT_NE(behind.find("Dialogue: 3,0:00:0"), std::string::npos) << behind;
  EXPECT_NE(behind.find("\\an5"), std::string::npos);
  // The main script leaves the hook words to the layer behind.
  const std::string main = support::read(work() / "captions.ass");
  EXPECT_EQ(main.find("Dialogue: 3,0:00:00.00,"), std::string::npos);
  EXPECT_EQ(probed_streams::probe(tools, request.folder / "Hook.mp4").size(), 2u);
}

TEST_F(ExportHookBehind, WithoutTheHelperTheHookIsFlatWithAWarning) {
  vx_vision::set_bundled_helper(job.dir / "no-helper");
  ASSERT_FALSE(vx_vision::available());
  const auto outcomes = run();
  ASSERT_EQ(outcomes.size(), 1u);
  EXPECT_TRUE(outcomes[0].ok) << outcomes[0].message;
  EXPECT_EQ(std::ranges::count_if(outcomes[0].warnings, hook_warning), 1);
  EXPECT_FALSE(fs::exists(work() / "captions_behind.ass"));
  EXPECT_NE(support::read(work() / "captions.ass").find("Dialogue: "), std::string::npos);
  EXPECT_EQ(probed_streams::probe(tools, request.folder / "Hook.mp4").size(), 2u);
}

}  // namespace export_hook_behind_test
