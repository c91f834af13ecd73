// The retake stage on a really analysed video: the built-in rules decide
// when no AI may, the result is stored under its key and reused while
// nothing it depends on changed, and stored results explain why they are
// out of date.

#include <gtest/gtest.h>

#include <filesystem>
#include <utility>

#include "analysed_job.hpp"
#include "job_files.hpp"
#include "vx_core/files.hpp"
#include "vx_jobs/retake_json.hpp"
#include "vx_pipeline/retake_stage.hpp"
#include "vx_retake/prompt.hpp"

namespace retake_stage_test {

namespace stage = vx_jobs::retake;

struct Staged {
  analysed_job::Job job;
  std::vector<std::string> progress;
  stage::RetakeSetup setup() {
    stage::RetakeSetup s;
    s.progress = [this](std::string_view name, double f) {
      progress.push_back(fmt::format("{} {}", name, f));
    };
    return s;
  }
  std::expected<vx_retake::RetakeResult, vx_jobs::analyze::JobError> run(
      const stage::RetakeSetup& s) {
    return stage::retake_stage_with(job.analysis, job.profile, job.transcript, s);
  }
};

TEST(RetakeStage, RulesDecideAloneAndTheStoredResultIsReused) {
  Staged r;
  auto first = r.run(r.setup());
  ASSERT_TRUE(first) << first.error().message();
  EXPECT_EQ(first->source, vx_retake::Source::Rules);
  ASSERT_FALSE(first->warnings.empty());
  EXPECT_EQ(first->warnings.front(),
            "Retakes and fillers were found by the built-in rules (the AI edit is off).");
  EXPECT_EQ(r.progress, (std::vector<std::string>{"retake 0", "retake 0.3", "retake 1"}));
  auto stored = stage::load_retake(r.job.analysis);
  ASSERT_TRUE(stored);
  EXPECT_EQ(stored->hash, stage::result_key(r.job.transcript.hash, "", r.job.profile, nullptr));
  EXPECT_EQ(stored->versions, stage::versions_for(r.job.profile));
  EXPECT_EQ(stored->result, *first);

  // A stored result with the same key is returned as stored, and an older
  // versions text is brought up to date in place.
  stored->result.warnings = {"from the file"};
  stored->versions = "";
  ASSERT_TRUE(vx_core::files::save_json(stage::retake_path(r.job.analysis), *stored));
  auto again = r.run(r.setup());
  ASSERT_TRUE(again);
  EXPECT_EQ(again->warnings, std::vector<std::string>{"from the file"});
  EXPECT_EQ(stage::load_retake(r.job.analysis)->versions, stage::versions_for(r.job.profile));

  // A new transcript changes the key: decided afresh.
  r.job.transcript.hash = std::string(64, 'b');
  auto fresh = r.run(r.setup());
  ASSERT_TRUE(fresh);
  EXPECT_NE(fresh->warnings, std::vector<std::string>{"from the file"});
}

// Words are measured from the job folder's own arrays; an array that does
// not read counts as missing.
TEST(RetakeStage, WordVoicesAreMeasuredFromTheJobsArrays) {
  namespace fs = std::filesystem;
  Staged r;
  const auto& dir = r.job.analysis.dir;
  const auto& transcript = r.job.transcript.transcript;
  const auto measured = [&] {
    auto words = vx_retake::prompt::views(transcript, r.job.analysis.track.source_rate.get());
    stage::measure_voice(words, transcript, dir);
    std::pair<std::size_t, std::size_t> seen{0, 0};
    for (const auto& w : words)
      seen.first += w.level_db.has_value(), seen.second += w.voicing.has_value();
    return seen;
  };
  ASSERT_FALSE(transcript.words.empty());
  const auto both = measured();
  EXPECT_EQ(both.first, transcript.words.size());
  EXPECT_GT(both.second, 0u);

  fs::rename(dir.mono(), dir.mono().string() + ".away");
  EXPECT_EQ(measured(), (std::pair<std::size_t, std::size_t>{both.first, 0}));
  ASSERT_TRUE(vx_core::files::write_atomic(dir.mono(), "not an array"));
  EXPECT_EQ(measured(), (std::pair<std::size_t, std::size_t>{both.first, 0}));
  fs::rename(dir.mono().string() + ".away", dir.mono());

  fs::rename(dir.acoustic("rms.vxf"), dir.acoustic("rms.vxf.away"));
  EXPECT_EQ(measured(), (std::pair<std::size_t, std::size_t>{0, 0}));
}

TEST(RetakeStage, WhyNoAiWasAskedIsTheFirstWarning) {
  struct Case {
    const char* name;
    std::optional<std::string> reason;
    bool no_words;
    std::string warning;
  } cases[] = {
      {"the caller's reason", "local-only mode", false,
       "Retakes and fillers were found by the built-in rules (local-only mode)."},
      {"no words is no speech", std::nullopt, true,
       "Retakes and fillers were found by the built-in rules (no speech)."},
  };
  for (const auto& c : cases) {
    Staged r;
    if (c.no_words) r.job.transcript.transcript.words.clear();
    auto s = r.setup();
    s.no_ai_reason = c.reason;
    auto out = r.run(s);
    ASSERT_TRUE(out) << c.name;
    ASSERT_FALSE(out->warnings.empty()) << c.name;
    EXPECT_EQ(out->warnings.front(), c.warning) << c.name;
  }
}

TEST(RetakeStage, EverySwitchTheDecisionReadsIsInItsKey) {
  const auto base = vx_core::profile::Profile::default_profile();
  const std::string t(64, 'a');
  const auto plain = stage::result_key(t, "", base, nullptr);
  EXPECT_EQ(plain.size(), 64u);
  auto with = [&](auto change) {
    auto p = base;
    change(p);
    return stage::result_key(t, "", p, nullptr);
  };
  std::set<std::string> keys = {
      plain,
      with([](auto& p) { p.retake.guard = !p.retake.guard; }),
      with([](auto& p) { p.retake.trim_opening_okay = !p.retake.trim_opening_okay; }),
      with([](auto& p) { p.retake.policy = !p.retake.policy; }),
      stage::result_key(t, "visual", base, nullptr),
      stage::result_key(std::string(64, 'b'), "", base, nullptr)};
  vx_retake::client::AiContext ai;
  ai.model = "claude-a";
  keys.insert(stage::result_key(t, "", base, &ai));
  ai.effort = "high";
  keys.insert(stage::result_key(t, "", base, &ai));
  EXPECT_EQ(keys.size(), 8u);
  // Turning the policy on changes the versions text too.
  auto policy = base;
  policy.retake.policy = !base.retake.policy;
  EXPECT_NE(stage::versions_for(policy), stage::versions_for(base));
}

TEST(RetakeStage, StaleReasonsNameTheTranscriptBeforeTheDecisions) {
  Staged r;
  const auto folder = r.job.folder();
  EXPECT_EQ(stage::stale_reason_in(folder, r.job.profile), "no retake decisions");
  ASSERT_TRUE(r.run(r.setup()));
  EXPECT_EQ(stage::stale_reason_in(folder, r.job.profile), std::nullopt);
  auto policy = r.job.profile;
  policy.retake.policy = !policy.retake.policy;
  EXPECT_EQ(stage::stale_reason_in(folder, policy),
            "retake decisions made by " + stage::versions_for(r.job.profile) + " (now " +
                stage::versions_for(policy) + ")");
  r.job.transcript.version = "";
  r.job.save();
  EXPECT_EQ(stage::stale_reason_in(folder, r.job.profile),
            "transcript made by an older version (now deepgram+whisperx-v4)");
  std::filesystem::remove(vx_jobs::transcribe::transcript_path(folder));
  EXPECT_EQ(stage::stale_reason_in(folder, r.job.profile), "no transcript");
}

}  // namespace retake_stage_test
