// A reviewed job exported for real: the analysed talking video (espeak-ng
// speech over a generated picture) is planned, then exported as a social MP4,
// a ProRes file and a smart render that has to stand in ProRes for itself;
// ffprobe counts every file's frames and measures its picture and sound.

#include <gtest/gtest.h>

#include <cmath>

#include "analysed_job.hpp"
#include "probed_streams.hpp"
#include "vx_core/json.hpp"
#include "vx_export/export_frames.hpp"
#include "vx_export/export_job.hpp"
#include "vx_export/export_prepare.hpp"
#include "vx_pipeline/plan_stage.hpp"
#include "vx_pipeline/retake_stage.hpp"

namespace export_job_test {

namespace fs = std::filesystem;
namespace ex = vx_jobs::export_;
using ex::ExportKind;

using probed_streams::probe;
using probed_streams::Stream;

// The analysed job with its retakes found and its edit planned.
struct Reviewed : ::testing::Test {
  void SetUp() override {
    ASSERT_TRUE(vx_jobs::retake::retake_stage_with(job.analysis, job.profile, job.transcript, {}));
    auto planned = vx_jobs::plan::plan_job(job.analysis, job.profile, 120);
    ASSERT_TRUE(planned) << planned.error().message();
    plan = std::move(planned->plan);
    ASSERT_TRUE(tools);
  }
  analysed_job::Job job{analysed_job::tiny_video()};
  vx_core::schema::plan::EditPlan plan;
  std::expected<vx_media::sidecar::Sidecar, vx_media::MediaError> tools =
      vx_media::sidecar::Sidecar::locate();
};
using ExportJob = Reviewed;

TEST_F(ExportJob, AReviewedJobBecomesSocialAndProResFilesWithPictureAndSoundInStep) {
  ASSERT_GT(plan.keeps.size(), 1u);  // something was cut

  ex::ExportRequest request;
  request.title = "Launch";
  request.kinds = {ExportKind::Social, ExportKind::Prores, ExportKind::Smart};
  request.folder = job.dir / "exports";
  request.width = 180;
  request.height = 320;
  std::vector<std::pair<ExportKind, double>> progress;
  auto outcomes =
      ex::export_job(*tools, job.analysis, plan, request, job.profile, job.dir / "jobs", nullptr,
                     [&](ExportKind k, double f) { progress.emplace_back(k, f); });

  ASSERT_EQ(outcomes.size(), 3u);
  const fs::path social = request.folder / "Launch.mp4";
  const fs::path prores = request.folder / "Launch.mov";
  const fs::path stand_in = request.folder / "Launch (2).mov";
  const std::vector<fs::path> files = {social, prores, stand_in};
  for (std::size_t k = 0; k < 3; ++k) {
    EXPECT_TRUE(outcomes[k].ok) << outcomes[k].message;
    EXPECT_EQ(outcomes[k].path, files[k]);
  }
  EXPECT_EQ(outcomes[2].kind, ExportKind::Smart);
  EXPECT_EQ(outcomes[2].fallback_for, ExportKind::Smart);
  // The fixture's encoding cannot be matched at the keeps' ends, so the smart
  // render refuses with its reason and ProRes stands in.
  EXPECT_TRUE(outcomes[2].message.starts_with("Smart render didn't verify ("))
      << outcomes[2].message;
  EXPECT_NE(outcomes[2].message.find("). Exported ProRes instead: "), std::string::npos)
      << outcomes[2].message;
  EXPECT_EQ(outcomes[2].message.find("there's no smart renderer"), std::string::npos);
  const fs::path work = ex::work_folder(job.analysis.dir.path(), "export", plan.media_blake3);
  EXPECT_TRUE(fs::is_directory(work));
  EXPECT_FALSE(fs::exists(work / "final_audio.wav"));

  // The edit's length: every keep and every pause between them.
  const double seconds =
      static_cast<double>(plan.output_len()) / static_cast<double>(plan.source_rate.get());
  const double frame = 1.0 / 25;
  for (std::size_t k = 0; k < 3; ++k) {
    SCOPED_TRACE(files[k].string());
    auto streams = probe(*tools, files[k]);
    ASSERT_EQ(streams.size(), 2u);
    const Stream& picture = streams[0].type == "video" ? streams[0] : streams[1];
    const Stream& sound = streams[0].type == "audio" ? streams[0] : streams[1];
    EXPECT_EQ(picture.codec, k == 0 ? "h264" : "prores");
    EXPECT_EQ(sound.codec, k == 0 ? "aac" : "pcm_s24le");  // AAC tells no depth
    // The frames the outcome names are the frames a player decodes.
    EXPECT_TRUE(outcomes[k].message.find(" \xC2\xB7 " + std::to_string(picture.frames) +
                                         " frames, verified.") != std::string::npos)
        << outcomes[k].message;
    EXPECT_NEAR(static_cast<double>(picture.frames), seconds * 25, 1.5);
    EXPECT_NEAR(picture.seconds, seconds, 1.5 * frame);
    EXPECT_NEAR(sound.seconds, picture.seconds, 1.5 * frame);
  }
  // Each kind starts with the sound's step and ends whole.
  for (ExportKind kind : request.kinds) {
    EXPECT_NE(std::find(progress.begin(), progress.end(), std::pair{kind, 0.01}), progress.end());
    auto last = std::find_if(progress.rbegin(), progress.rend(),
                             [&](const auto& p) { return p.first == kind; });
    ASSERT_NE(last, progress.rend());
    EXPECT_DOUBLE_EQ(last->second, 1.0);
  }
}

// The player's caption frames: nothing is exported, the job's words are
// drawn as pictures at the player's size and the record reaches the slot;
// without captions the slot learns there are none.
TEST_F(ExportJob, CaptionFramesModeDrawsThePlayersPicturesIntoItsSlot) {
  ex::ExportRequest request;
  request.kinds = {ExportKind::Social};
  request.folder = job.dir / "exports";
  request.width = 360;
  request.height = 640;
  request.caption_style = "tolvy";
  request.frames_slot = std::make_shared<ex::FramesSlot>();
  request.frames_slot->picture_width = 91;  // made even, in the output's shape
  request.frames_slot->mode = {vx_jobs::caption_frames::DrawMode::Kind::near, 0,
                               std::chrono::minutes(2)};
  request.frames_slot->folder = job.dir / "frames";
  auto outcomes = ex::export_job(*tools, job.analysis, plan, request, job.profile, job.dir / "jobs",
                                 nullptr, {});
  EXPECT_TRUE(outcomes.empty());
  EXPECT_FALSE(fs::exists(request.folder));

  auto stored = request.frames_slot->result();
  ASSERT_TRUE(stored);
  ASSERT_TRUE(*stored) << stored->error();
  ASSERT_TRUE(**stored);
  const auto& frames = ***stored;
  EXPECT_EQ(frames.frames, ex::output_frames(plan));
  EXPECT_EQ(frames.width, 92u);
  EXPECT_EQ(frames.height, 164u);
  EXPECT_TRUE(frames.pending.empty());
  std::size_t drawn = 0;
  for (const auto& run : frames.runs)
    if (run.file) {
      ++drawn;
      EXPECT_TRUE(fs::is_regular_file(frames.folder / "pics" / *run.file)) << *run.file;
    }
  EXPECT_GT(drawn, 0u);
  EXPECT_TRUE(fs::is_regular_file(
      ex::work_folder(job.analysis.dir.path(), "caption_frames", plan.media_blake3) /
      "captions.ass"));

  request.caption_style.reset();
  EXPECT_TRUE(ex::export_job(*tools, job.analysis, plan, request, job.profile, job.dir / "jobs",
                             nullptr, {})
                  .empty());
  stored = request.frames_slot->result();
  ASSERT_TRUE(stored && *stored);
  EXPECT_FALSE(**stored);
}

}  // namespace export_job_test
