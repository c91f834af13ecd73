// The photo step of a job's run: a still added to a project gets its
// prepared picture, thumbnail and video before analysis, reporting under
// "combining"; a recording passes untouched, and a still whose photo is
// gone fails the run with the step's message.

#include <gtest/gtest.h>

#include "speech_fixture.hpp"
#include "support.hpp"
#include "vx_app/pipeline.hpp"
#include "vx_app/progress.hpp"
#include "vx_pipeline/photos.hpp"

namespace photo_stage_test {

namespace fs = std::filesystem;
namespace photos = vx_jobs::photos;

class Steps final : public vx_app::StageHook {
 public:
  void operator()(std::string_view stage, float fraction) override {
    stages.emplace_back(stage);
    fractions.push_back(fraction);
  }
  std::vector<std::string> stages;
  std::vector<float> fractions;
};

TEST(PhotoStage, AStillIsMadeBeforeItsAnalysisAndARecordingPassesOn) {
  vx_app::testing::TempDir dir;
  auto tools = vx_media::sidecar::Sidecar::locate();
  ASSERT_TRUE(tools) << tools.error().message();
  vx_app::pipeline::Setup setup{
      *tools, dir.path() / "cache", vx_core::profile::Profile::default_profile(), {}, {}};
  auto stages = vx_app::pipeline::make_stages(std::move(setup));

  const fs::path photo = dir.path() / "holiday.png";
  vx_acoustic::testing::must_run({"ffmpeg", "-nostdin", "-v", "error", "-y", "-f", "lavfi", "-i",
                                  "testsrc=s=400x300", "-frames:v", "1", photo.string()});
  const fs::path video = dir.path() / "still" / "still.mov";
  auto still = photos::new_still(photo, video, {96, 160, {30, 1}, 48000, 2});
  ASSERT_TRUE(still);
  ASSERT_TRUE(photos::save(video, *still));

  Steps steps;
  auto made = stages->photos(video.string(), steps);
  ASSERT_TRUE(made) << made.error().message;
  EXPECT_TRUE(fs::exists(video));
  EXPECT_TRUE(fs::exists(still->image));
  EXPECT_TRUE(fs::exists(still->thumb));
  ASSERT_FALSE(steps.stages.empty());
  EXPECT_EQ(steps.stages.front(), "combining");
  EXPECT_EQ(steps.fractions.back(), 1.0F);

  // A recording is no still: nothing is made and nothing reported.
  Steps none;
  EXPECT_TRUE(stages->photos((dir.path() / "talk.mp4").string(), none));
  EXPECT_TRUE(none.stages.empty());

  // The photo gone before its picture was made: the run stops here.
  const fs::path lost = dir.path() / "lost" / "still.mov";
  auto gone = photos::new_still(photo, lost, {96, 160, {30, 1}, 48000, 2});
  ASSERT_TRUE(gone);
  ASSERT_TRUE(photos::save(lost, *gone));
  fs::remove(photo);
  Steps failing;
  EXPECT_FALSE(stages->photos(lost.string(), failing));
}

}  // namespace photo_stage_test
