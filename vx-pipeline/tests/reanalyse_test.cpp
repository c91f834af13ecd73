// Whether a finished job's results are stale and what re-analysing would
// cost, worked out from its real job folder without sending anything.

#include <gtest/gtest.h>

#include "support.hpp"
#include "vx_core/files.hpp"
#include "vx_jobs/motion.hpp"
#include "vx_pipeline/reanalyse.hpp"
#include "vx_jobs/retake.hpp"
#include "vx_jobs/retake_json.hpp"
#include "vx_jobs/transcribe.hpp"
#include "vx_retake/prompt.hpp"

namespace reanalyse_test {

namespace fs = std::filesystem;
namespace reanalyse = vx_jobs::reanalyse;

class Reanalyse : public support::TempDir {
 protected:
  void SetUp() override {
    TempDir::SetUp();
    job_.dir = vx_jobs::cache::JobDir::at(dir_ / "job");
    job_.media.path = dir_ / "talk.mp4";
    job_.media.duration_pts = 90'000'000;  // 90 s in microseconds
    job_.media.duration_time_base = *vx_core::time::TimeBase::from_parts(1, 1'000'000);
    job_.track.source_rate = *vx_core::time::SampleRate::make(48000);
    params_ = vx_core::profile::Profile::default_profile().retake;
  }
  void current_decisions() {
    ASSERT_TRUE(vx_core::files::save_json(
        vx_jobs::retake::result_path(dir_ / "job"),
        vx_jobs::retake::RetakeFile{
            "h",
            {},
            vx_jobs::retake::versions_text(vx_retake::prompt::prompt_version_for(false),
                                           params_.policy)}));
  }
  void words() {
    vx_jobs::transcribe::TranscriptFile f;
    const char* said[] = {"so", "today", "we", "fix", "bikes", "today", "we", "fix", "bikes"};
    for (std::uint32_t i = 0; i < 9; ++i) {
      vx_core::schema::transcript::Word w;
      w.i = i;
      w.text = said[i];
      w.start = vx_core::time::SampleTime{i * 24000};
      w.end = vx_core::time::SampleTime{i * 24000 + 20000};
      f.transcript.words.push_back(w);
    }
    ASSERT_TRUE(vx_jobs::transcribe::save_transcript(dir_ / "job", f));
  }
  std::optional<reanalyse::StaleReport> ask(bool has_title,
                                            const reanalyse::StageQuestions& q = {}) {
    return reanalyse::stale(job_, params_, "model-a", has_title, q);
  }

  vx_jobs::analyze::Analysis job_{{}, {}, vx_jobs::cache::JobDir::at("/"), {}, {}};
  vx_core::profile::RetakeParams params_;
};

TEST_F(Reanalyse, NothingStaleWithATitle) {
  current_decisions();
  EXPECT_EQ(ask(true), std::nullopt);
}

TEST_F(Reanalyse, OnlyTheTitleIsMissing) {
  current_decisions();
  const auto report = ask(false);
  ASSERT_TRUE(report);
  EXPECT_EQ(report->stages, std::vector<std::string>{"title"});
  EXPECT_EQ(report->reason, "no title yet");
  EXPECT_EQ(report->calls, 1u);
  EXPECT_EQ(report->input_tokens, 930u);
  EXPECT_EQ(report->output_tokens, 30u);
  EXPECT_EQ(report->mz_tokens, 2.2);
  EXPECT_FALSE(report->free);
}

TEST_F(Reanalyse, ChangedRetakeRulesAreEstimatedWithoutSending) {
  words();
  ASSERT_TRUE(vx_core::files::save_json(vx_jobs::retake::result_path(dir_ / "job"),
                                        vx_jobs::retake::RetakeFile{"h", {}, "stack-v1"}));
  int planner_asked = 0;
  reanalyse::StageQuestions q;
  q.planner_stale = [&](const vx_jobs::analyze::Analysis&, const vx_core::profile::RetakeParams&) {
    ++planner_asked;
    return std::optional<std::string>("the planner changed");
  };
  const auto report = ask(true, q);
  ASSERT_TRUE(report);
  EXPECT_EQ(planner_asked, 1);
  EXPECT_EQ(report->stages, (std::vector<std::string>{"retake", "title", "planning"}));
  const auto reason = *vx_jobs::retake::stale_reason_in(
      dir_ / "job",
      vx_jobs::retake::versions_text(vx_retake::prompt::prompt_version_for(false), params_.policy));
  EXPECT_EQ(report->reason, "the retake rules changed (" + reason + "); the planner changed");
  // One retake request (priced from its body, never sent) and the title.
  EXPECT_EQ(report->calls, 2u);
  EXPECT_GT(report->input_tokens, 930u);
  EXPECT_EQ(report->output_tokens, 1110u + 30u);
  EXPECT_EQ(report->deepgram_minutes, 0.0);
  EXPECT_FALSE(report->transcript_changed);
  EXPECT_FALSE(fs::exists(dir_ / "job" / "title"));
}

TEST_F(Reanalyse, OldKeyframeRules) {
  current_decisions();
  vx_jobs::motion::Edits edits;
  edits.enabled = true;
  edits.rules = 1;
  ASSERT_TRUE(vx_jobs::motion::save_edits(job_.dir.user_stage("review"), edits));
  auto report = ask(true);
  ASSERT_TRUE(report);
  EXPECT_EQ(report->stages, std::vector<std::string>{"keyframes"});
  EXPECT_EQ(report->reason,
            "the keyframe rules changed (punches only on short statements, smooth list steps)");
  EXPECT_TRUE(report->free);
  for (std::optional<std::uint32_t> rules :
       {std::optional<std::uint32_t>(2), std::optional<std::uint32_t>()}) {
    edits.rules = rules;
    ASSERT_TRUE(vx_jobs::motion::save_edits(job_.dir.user_stage("review"), edits));
    EXPECT_EQ(reanalyse::motion_stale(job_), std::nullopt);
  }
}

}  // namespace reanalyse_test
