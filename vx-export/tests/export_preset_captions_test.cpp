// A reviewed job exported for real with a preset caption look: the look is
// laid out and burned in (no fall-back to Pop Up), its script and its SRT
// hold the job's words with the user's fixes, and ffprobe reads the video.

#include <gtest/gtest.h>

#include "analysed_job.hpp"
#include "probed_streams.hpp"
#include "support.hpp"
#include "vx_captions/caption_fixes.hpp"
#include "vx_export/export_job.hpp"
#include "vx_pipeline/plan_stage.hpp"
#include "vx_pipeline/retake_stage.hpp"

namespace export_preset_captions_test {

namespace fs = std::filesystem;
namespace ex = vx_jobs::export_;

TEST(ExportPresetCaptions, APresetLookIsBurnedInWithTheUsersFixes) {
  analysed_job::Job job{analysed_job::tiny_video()};
  ASSERT_TRUE(vx_jobs::retake::retake_stage_with(job.analysis, job.profile, job.transcript, {}));
  auto planned = vx_jobs::plan::plan_job(job.analysis, job.profile, 120);
  ASSERT_TRUE(planned) << planned.error().message();
  const auto& plan = planned->plan;
  auto tools = vx_media::sidecar::Sidecar::locate();
  ASSERT_TRUE(tools);

  // The user retyped every spoken word.
  vx_jobs::caption_fixes::CaptionFixes fixes;
  for (const auto& w : job.transcript.transcript.words) fixes.fixes[w.i] = "Zebra";
  ASSERT_TRUE(vx_jobs::caption_fixes::save_file(job.analysis.dir.user_stage("review"), fixes));

  ex::ExportRequest request;
  request.title = "Launch";
  request.kinds = {ex::ExportKind::Social};
  request.folder = job.dir / "exports";
  request.width = 180;
  request.height = 320;
  request.caption_style = "dynamic_minimal";
  auto outcomes = ex::export_job(*tools, job.analysis, plan, request, job.profile, job.dir / "jobs",
                                 nullptr, {});
  ASSERT_EQ(outcomes.size(), 1u);
  EXPECT_TRUE(outcomes[0].ok) << outcomes[0].message;
  for (const auto& w : outcomes[0].warnings)
    EXPECT_EQ(w.find("couldn't be drawn"), std::string::npos) << w;

  const fs::path work = ex::work_folder(job.analysis.dir.path(), "export", plan.media_blake3);
  const std::string script = support::read(work / "captions.ass");
  EXPECT_NE(script.find("PlayResX: 180\nPlayResY: 320\n"), std::string::npos);
  EXPECT_NE(script.find("\\fnMontserrat Black"), std::string::npos);
  EXPECT_NE(script.find("}ZEBRA\n"), std::string::npos) << script;
  bool srt_found = false;
  for (const auto& entry : fs::directory_iterator(request.folder))
    if (entry.path().extension() == ".srt") {
      srt_found = true;
      EXPECT_NE(support::read(entry.path()).find("ZEBRA"), std::string::npos);
    }
  EXPECT_TRUE(srt_found);
  const auto streams = probed_streams::probe(*tools, request.folder / "Launch.mp4");
  EXPECT_EQ(streams.size(), 2u);

  // Shortly before the first group ends, its words stand white on the
  // fixture's grey picture.
  const auto first = script.find("Dialogue: 3,");
  ASSERT_NE(first, std::string::npos);
  const auto from = script.find(',', first + 12) + 1;
  const std::string end = script.substr(from, script.find(',', from) - from);  // H:MM:SS.cc
  const double seconds = std::stod(end.substr(0, 1)) * 3600 + std::stod(end.substr(2, 2)) * 60 +
                         std::stod(end.substr(5)) - 0.3;
  vx_media::sidecar::RunOptions options;
  options.stage = "checking";
  auto frame = tools->run(vx_media::sidecar::Tool::Ffmpeg,
                          {"-v", "error", "-ss", std::to_string(seconds), "-i",
                           (request.folder / "Launch.mp4").string(), "-frames:v", "1", "-f",
                           "rawvideo", "-pix_fmt", "rgb24", "-"},
                          options);
  ASSERT_TRUE(frame && frame->stdout_bytes.size() == 180u * 320u * 3u);
  std::size_t white = 0;
  for (std::size_t k = 0; k + 2 < frame->stdout_bytes.size(); k += 3)
    if (static_cast<unsigned char>(frame->stdout_bytes[k]) > 235 &&
        static_cast<unsigned char>(frame->stdout_bytes[k + 1]) > 235 &&
        static_cast<unsigned char>(frame->stdout_bytes[k + 2]) > 235)
      ++white;
  EXPECT_GT(white, 100u);
}

}  // namespace export_preset_captions_test
