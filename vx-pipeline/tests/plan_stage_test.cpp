// The plan stage on a really analysed video: a plan made once and read back
// under its key, the pin that keeps a reviewed plan as it was when the
// planner or the editing settings change, seam approval, and the errors of
// a job not yet transcribed or decided.

#include <gtest/gtest.h>

#include "analysed_job.hpp"
#include "job_files.hpp"
#include "vx_jobs/plan_json.hpp"
#include "vx_pipeline/plan_stage.hpp"
#include "vx_pipeline/retake_stage.hpp"

namespace plan_stage_test {

namespace fs = std::filesystem;
namespace plan = vx_jobs::plan;

struct Planning {
  analysed_job::Job job;
  Planning() {
    auto decided =
        vx_jobs::retake::retake_stage_with(job.analysis, job.profile, job.transcript, {});
    if (!decided) ADD_FAILURE() << decided.error().message();
  }
  std::vector<fs::path> plan_files() const {
    std::vector<fs::path> out;
    std::error_code ec;
    for (const auto& e : fs::directory_iterator(job.analysis.dir.stage("plan"), ec))
      if (e.path().filename() != "pinned.json") out.push_back(e.path().filename());
    std::sort(out.begin(), out.end());
    return out;
  }
};

TEST(PlanStage, PlansOnceKeepsEveryWordAndReadsThePlanBackUnderItsKey) {
  Planning p;
  const auto& a = p.job.analysis;
  auto first = plan::plan_job(a, p.job.profile, 120);
  ASSERT_TRUE(first) << first.error().message();
  const auto& keeps = first->plan.keeps;
  ASSERT_FALSE(keeps.empty());
  EXPECT_EQ(first->reports.size(), keeps.size());
  // The sound of every spoken stretch is kept whole.
  for (const auto& s : analysed_job::video().sounding()) {
    std::int64_t kept = 0;
    for (const auto& k : keeps)
      kept += std::max<std::int64_t>(
          0, std::min(s.end, k.a_out.value) - std::max(s.start, k.a_in.value));
    EXPECT_EQ(kept, s.end - s.start) << s.start;
  }
  auto key = plan::plan_key_now(a, p.job.profile, 120);
  ASSERT_TRUE(key);
  EXPECT_EQ(p.plan_files(), std::vector<fs::path>{*key + ".json"});
  EXPECT_EQ(plan::pin_of(a), plan::current_pin(p.job.profile));

  // The stored plan is what a second call returns; a damaged one is planned
  // again without complaint.
  auto stored = vx_jobs::plan::load_cached(a.dir.stage("plan"), *key);
  ASSERT_TRUE(stored);
  stored->warnings = {"read from the file"};
  ASSERT_TRUE(vx_jobs::plan::save_cached(a.dir.stage("plan"), *key, *stored));
  EXPECT_EQ(plan::plan_job(a, p.job.profile, 120)->warnings,
            std::vector<std::string>{"read from the file"});
  job_files::put(plan::plan_path(a, *key), "{\"plan\":");
  auto again = plan::plan_job(a, p.job.profile, 120);
  ASSERT_TRUE(again) << again.error().message();
  EXPECT_EQ(again->plan, first->plan);

  // Another pacing is another key and another plan file.
  ASSERT_TRUE(plan::plan_job(a, p.job.profile, 300));
  EXPECT_EQ(p.plan_files().size(), 2u);
  EXPECT_NE(*plan::plan_key_now(a, p.job.profile, 300), *key);
}

TEST(PlanStage, APinnedPlanStaysUntilItsFileGoes) {
  Planning p;
  const auto& a = p.job.analysis;
  ASSERT_TRUE(plan::plan_job(a, p.job.profile, 120));
  const auto now = plan::current_pin(p.job.profile);
  EXPECT_EQ(plan::planner_stale(a, p.job.profile), std::nullopt);

  // The job was planned by an older planner: that plan is what it keeps.
  const plan::Pin older{now.profile, "planner-v15"};
  ASSERT_TRUE(vx_jobs::plan::save_pin(a.dir.user_stage("plan"), older));
  const auto input_key = *plan::plan_key_now(a, p.job.profile, 120);
  // No plan under the old pin yet: the current key serves.
  ASSERT_EQ(p.plan_files().size(), 1u);
  const std::string input = [&] {
    auto t = vx_jobs::transcribe::load_transcript_in(a.dir.path());
    auto r = vx_jobs::retake::load_retake_in(a.dir.path());
    return t->hash + r->hash;
  }();
  EXPECT_EQ(input_key, plan::plan_key(now, 120, input));
  const auto old_key = plan::plan_key(older, 120, input);
  auto old_plan = *vx_jobs::plan::load_cached(a.dir.stage("plan"), input_key);
  old_plan.warnings = {"planned by the older planner"};
  ASSERT_TRUE(vx_jobs::plan::save_cached(a.dir.stage("plan"), old_key, old_plan));

  EXPECT_EQ(*plan::plan_key_now(a, p.job.profile, 120), old_key);
  EXPECT_EQ(plan::plan_job(a, p.job.profile, 120)->warnings,
            std::vector<std::string>{"planned by the older planner"});
  EXPECT_EQ(plan::planner_stale(a, p.job.profile),
            "the planner changed (planner-v15 \u2192 planner-v17)");
  EXPECT_EQ(plan::pin_of(a), older);

  // Only the editing settings differ.
  ASSERT_TRUE(vx_jobs::plan::save_pin(a.dir.user_stage("plan"), {"another", now.planner}));
  EXPECT_EQ(plan::planner_stale(a, p.job.profile), "the editing settings changed");

  // The pinned plan's file has gone: pinned again to now, planned again.
  ASSERT_TRUE(vx_jobs::plan::save_pin(a.dir.user_stage("plan"), older));
  fs::remove(plan::plan_path(a, old_key));
  ASSERT_TRUE(plan::plan_job(a, p.job.profile, 120));
  EXPECT_EQ(plan::pin_of(a), now);
  EXPECT_EQ(plan::planner_stale(a, p.job.profile), std::nullopt);
}

TEST(PlanStage, TheVerifierReportsFollowTheKeepsTheUserMoved) {
  Planning p;
  const auto& a = p.job.analysis;
  auto plain = plan::plan_job_with(a, p.job.profile, 120, {});
  ASSERT_TRUE(plain) << plain.error().message();
  const auto& keeps = plain->plan.keeps;
  ASSERT_GE(keeps.size(), 2u);
  const auto inside = [](const auto& k) { return (k.a_in.value + k.a_out.value) / 2; };

  vx_jobs::edits::PlanEdits edits;
  edits.order = {inside(keeps[1]), inside(keeps[0])};
  auto moved = plan::plan_job_with(a, p.job.profile, 120, edits);
  ASSERT_TRUE(moved) << moved.error().message();
  ASSERT_EQ(moved->plan.keeps.size(), keeps.size());
  ASSERT_EQ(moved->reports.size(), plain->reports.size());
  EXPECT_EQ(moved->plan.keeps[0].a_in, keeps[1].a_in);
  // Each keep still has its own report, wherever the keep went.
  for (std::size_t i = 0; i < keeps.size(); ++i) {
    const auto was = std::find_if(keeps.begin(), keeps.end(), [&](const auto& k) {
      return k.a_in == moved->plan.keeps[i].a_in;
    });
    ASSERT_NE(was, keeps.end());
    EXPECT_EQ(moved->reports[i], plain->reports[static_cast<std::size_t>(was - keeps.begin())])
        << i;
  }
}

TEST(PlanStage, ApprovingASeamStoresItAndASeamPastTheEndIsRefused) {
  Planning p;
  const auto& a = p.job.analysis;
  auto planned = plan::plan_job(a, p.job.profile, 120);
  ASSERT_TRUE(planned);
  const auto n = planned->plan.seams.size();
  auto past = plan::approve_seam(a, p.job.profile, 120, n, true);
  ASSERT_FALSE(past);
  EXPECT_EQ(past.error().message(),
            fmt::format("[planning] {}: seam {} doesn't exist (plan has {})", a.media.path.string(),
                        n, n));
  ASSERT_GT(n, 0u);
  auto approved = plan::approve_seam(a, p.job.profile, 120, 0, true);
  ASSERT_TRUE(approved) << approved.error().message();
  EXPECT_TRUE(approved->plan.seams[0].approved);
  EXPECT_TRUE(plan::plan_job(a, p.job.profile, 120)->plan.seams[0].approved);
}

TEST(PlanStage, AJobWithoutTranscriptOrDecisionsIsNotPlanned) {
  Planning p;
  const auto& a = p.job.analysis;
  fs::remove(vx_jobs::retake::result_path(a.dir.path()));
  auto no_decisions = plan::plan_job(a, p.job.profile, 120);
  ASSERT_FALSE(no_decisions);
  EXPECT_EQ(no_decisions.error().message(),
            "[planning] " + a.media.path.string() +
                ": retakes haven't been detected yet. Retry from \"Retake detection\".");
  fs::remove(vx_jobs::transcribe::transcript_path(a.dir.path()));
  auto no_words = plan::plan_job(a, p.job.profile, 120);
  ASSERT_FALSE(no_words);
  EXPECT_EQ(no_words.error().message(),
            "[planning] " + a.media.path.string() +
                ": this file hasn't been transcribed yet. Retry from \"Transcribe\".");
  EXPECT_FALSE(fs::exists(a.dir.stage("plan")));
}

TEST(PlanStage, TheFrameGridFollowsTheVideo) {
  Planning p;
  auto grid = plan::video_frames(p.job.analysis);
  ASSERT_TRUE(grid) << grid.error().message();
  ASSERT_TRUE(*grid);
  const auto& g = **grid;
  EXPECT_TRUE(std::is_sorted(g.pts.begin(), g.pts.end()));
  EXPECT_GT(g.end_pts, g.pts.back());
  // Without a usable rate there is no grid to plan on.
  auto a = p.job.analysis;
  a.media.video->avg_frame_rate.reset();
  a.media.video->r_frame_rate.reset();
  auto none = plan::video_frames(a);
  ASSERT_FALSE(none);
  EXPECT_EQ(none.error().message(),
            "[planning] " + a.media.path.string() + ": video has no frame rate");
  // An audio-only file has no grid at all.
  a.media.video.reset();
  auto audio = plan::video_frames(a);
  ASSERT_TRUE(audio);
  EXPECT_FALSE(*audio);
}

}  // namespace plan_stage_test
