// The review session of a real analysed job in a real job store: the
// analysed talking video (espeak-ng speech over a generated picture) with
// its retake decisions, planned at the settings' pacing; and the refusals of
// clips projects, unfinished and incomplete jobs, and the free re-analysis
// of a job whose analysis left the cache.

#include <gtest/gtest.h>

#include <fstream>

#include "analysed_job.hpp"
#include "core_support.hpp"
#include "vx_app/settings/settings_store.hpp"
#include "vx_core/json.hpp"
#include "vx_jobs/real_corpus.hpp"
#include "vx_pipeline/retake_stage.hpp"
#include "vx_jobs/user_state.hpp"

namespace review_session_test {

using namespace vx_app;
using namespace vx_app::testing;
namespace fs = std::filesystem;

class CoreReview : public ::testing::Test {
 protected:
  void SetUp() override {
    CoreConfig config = config_in(dir_ / "vantrel.sqlite", job_.dir.path());
    config.corpus_path = corpus_path();
    config.stages = std::make_shared<StandInStages>(job_.dir.path());
    auto core = AppCore::create(std::move(config), emitter_);
    ASSERT_TRUE(core) << core.error().text();
    core_ = *core;
  }
  std::int64_t finished() {
    const std::string path = job_.analysis.media.path.string();
    auto id = **core_->db().insert(path, path + "#" + std::to_string(++rows_), "talk.mp4", 1);
    EXPECT_TRUE(core_->db().finish(id, job_.folder().filename().string(), Value()));
    return id;
  }
  void retakes_found() {
    ASSERT_TRUE(
        vx_jobs::retake::retake_stage_with(job_.analysis, job_.profile, job_.transcript, {}));
  }
  void pacing(settings::PacingPreset preset, std::uint32_t custom_ms = 220) {
    auto s = settings::load(core_->db());
    ASSERT_TRUE(s);
    s->pacing = {preset, custom_ms};
    ASSERT_TRUE(settings::save(core_->db(), *s));
  }

  fs::path corpus_path() const { return dir_ / "corpus" / "real_clip_corpus.json"; }
  vx_jobs::real_corpus::Corpus corpus() const { return vx_jobs::real_corpus::load(corpus_path()); }

  analysed_job::Job job_;
  TempDir dir_;
  int rows_ = 0;
  std::shared_ptr<RecordingEmitter> emitter_ = std::make_shared<RecordingEmitter>();
  std::shared_ptr<AppCore> core_;
};

const Value& at(const Value& v, std::string_view key) {
  static const Value missing;
  const Value* found = v.find(key);
  EXPECT_TRUE(found) << key;
  return found ? *found : missing;
}

TEST_F(CoreReview, ShowsThePlannedEditWithEverythingBesideIt) {
  retakes_found();
  pacing(settings::PacingPreset::Custom, 500);
  // A damaged edits file is set aside, and the session says so.
  const fs::path review_dir = job_.analysis.dir.user_stage("review");
  fs::create_directories(review_dir);
  std::ofstream(review_dir / "edits.json") << "{";
  const auto id = finished();

  auto session = core_->review(id);
  ASSERT_TRUE(session) << session.error().text();
  const Value& s = *session;
  EXPECT_EQ(at(s, "job_id"), Value(id));
  EXPECT_EQ(at(s, "caption_rows"), Value(1));
  EXPECT_EQ(at(s, "media_path"), Value(job_.analysis.media.path.string()));
  EXPECT_EQ(at(s, "pause_cap_ms"), Value(500));
  EXPECT_EQ(at(s, "approved"), Value(false));
  EXPECT_EQ(at(s, "edited"), Value(false));
  EXPECT_EQ(at(s, "can_undo"), Value(false));
  EXPECT_EQ(at(s, "can_redo"), Value(false));
  EXPECT_EQ(at(s, "corpus_id"), Value("vx-" + job_.analysis.media.blake3.substr(0, 12)));
  EXPECT_TRUE(at(s, "manual").is_array() && at(s, "manual").as_array().empty());
  EXPECT_TRUE(at(s, "possible_retakes").is_array());
  EXPECT_TRUE(at(s, "pauses").is_array());
  EXPECT_TRUE(s.find("stale"));

  // Every word is in exactly one line, the lines in word order; one kept flag
  // per word, and the plan cuts something.
  const std::size_t words = job_.transcript.transcript.words.size();
  ASSERT_TRUE(at(s, "lines").is_array());
  std::int64_t next = 0;
  for (const auto& line : at(s, "lines").as_array()) {
    ASSERT_EQ(line.as_array().size(), 2u);
    EXPECT_EQ(line.as_array()[0], Value(next));
    next = static_cast<std::int64_t>(line.as_array()[1].as_pos_int()) + 1;
  }
  EXPECT_EQ(next, static_cast<std::int64_t>(words));
  ASSERT_TRUE(at(s, "word_kept").is_array());
  const auto& kept = at(s, "word_kept").as_array();
  ASSERT_EQ(kept.size(), words);
  EXPECT_TRUE(
      std::any_of(kept.begin(), kept.end(), [](const Value& v) { return v == Value(true); }));

  const auto& reasons = at(s, "reasons").as_array();
  const std::vector<std::string> ids = {"cut_too_much",   "missed_retake",   "wrong_retake",
                                        "pause_too_long", "pause_too_short", "clipped_word",
                                        "other"};
  ASSERT_EQ(reasons.size(), ids.size());
  for (std::size_t k = 0; k < ids.size(); ++k) EXPECT_EQ(at(reasons[k], "id"), Value(ids[k]));
  EXPECT_EQ(at(reasons[5], "name"), Value("Cut too tight / clipped word"));

  const auto notes = vx_jobs::user_state::notes_for(job_.folder());
  ASSERT_FALSE(notes.empty());
  const auto& warnings = at(s, "warnings").as_array();
  EXPECT_NE(std::find(warnings.begin(), warnings.end(), Value(notes.back())), warnings.end())
      << vx_core::json::write(at(s, "warnings"));
}

TEST_F(CoreReview, RefusesJobsItCannotShow) {
  struct Case {
    const char* name;
    bool retakes;
    void (*prepare)(AppCore&, std::int64_t);
    std::string message;
  };
  const Case cases[] = {
      {"clips project", true,
       [](AppCore& core, std::int64_t id) { ASSERT_TRUE(core.db().set_kind(id, "clips")); },
       "This long video is a Clips project: it isn't edited itself. Open one of its clips, or its "
       "Clips screen."},
      {"retakes never detected", false, [](AppCore&, std::int64_t) {},
       "This video's analysis is incomplete. Re-analyze it to show its edit."},
      {"still queued", true,
       [](AppCore& core, std::int64_t id) { ASSERT_TRUE(core.db().requeue_reanalyse(id)); },
       "this file has not finished analysis yet"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    if (c.retakes) retakes_found();
    const auto id = finished();
    c.prepare(*core_, id);
    auto session = core_->review(id);
    ASSERT_FALSE(session);
    EXPECT_EQ(session.error().text(), c.message);
    fs::remove_all(job_.analysis.dir.stage("retake"));
  }
}

TEST_F(CoreReview, AJobWhoseAnalysisLeftTheCacheIsAnalysedAgainOnce) {
  retakes_found();
  const auto id = finished();
  fs::remove(job_.analysis.dir.stage("probe") / "media.json");

  auto first = core_->review(id);
  ASSERT_FALSE(first);
  EXPECT_EQ(first.error().text(),
            "This video's analysis was missing, so it's being analyzed again. This is free, and "
            "your edits are kept.");
  EXPECT_EQ((**core_->db().get(id)).state, "queued");
  EXPECT_FALSE(emitter_->named("job://state").empty());

  // The row is no longer finished: nothing is queued a second time.
  auto second = core_->review(id);
  ASSERT_FALSE(second);
  EXPECT_EQ(second.error().text(), "this file has not finished analysis yet");
  EXPECT_FALSE(core_->reanalyse_if_missing(id));
}

TEST_F(CoreReview, OnlyAPlainFinishedVideoWithItsSourceIsAnalysedAgain) {
  struct Case {
    const char* name;
    void (*prepare)(AppCore&, std::int64_t, const fs::path& job_folder);
    bool queued;
  };
  const Case cases[] = {
      {"analysis in place", [](AppCore&, std::int64_t, const fs::path&) {}, false},
      {"clips project",
       [](AppCore& core, std::int64_t id, const fs::path& folder) {
         fs::remove(folder / "probe" / "media.json");
         ASSERT_TRUE(core.db().set_kind(id, "clips"));
       },
       false},
      {"analysis gone",
       [](AppCore&, std::int64_t, const fs::path& folder) {
         fs::remove(folder / "probe" / "media.json");
       },
       true},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    const auto id = finished();
    c.prepare(*core_, id, job_.folder());
    EXPECT_EQ(core_->reanalyse_if_missing(id), c.queued);
    EXPECT_EQ((**core_->db().get(id)).state, c.queued ? "queued" : "ready_for_review");
  }
  // A source moved away cannot be analysed again.
  const auto id = **core_->db().insert("/nowhere/talk.mp4", "/nowhere/talk.mp4", "talk.mp4", 1);
  ASSERT_TRUE(core_->db().finish(id, job_.folder().filename().string(), Value()));
  EXPECT_FALSE(core_->reanalyse_if_missing(id));
}

TEST_F(CoreReview, AnApprovalKeepsASnapshotOfTheEditAndFixesTheOpenIssues) {
  retakes_found();
  pacing(settings::PacingPreset::Natural);
  const auto id = finished();
  ASSERT_TRUE(core_->set_verdict(id, "not_right", "too fast", 1.5));
  ASSERT_TRUE(core_->set_verdict(id, "approved", std::nullopt, std::nullopt));

  const auto c = corpus();
  ASSERT_EQ(c.clips.size(), 1u);
  const auto& clip = c.clips[0];
  EXPECT_EQ(clip.media_blake3, job_.analysis.media.blake3);
  ASSERT_EQ(clip.not_right.size(), 1u);
  EXPECT_EQ(clip.not_right[0].status, "fixed");
  EXPECT_EQ(clip.not_right[0].versions.planner, "planner-v17");
  ASSERT_TRUE(clip.approved);
  const auto& snap = *clip.approved;
  EXPECT_EQ(snap.cap_ms, 220u);
  EXPECT_EQ(snap.versions.planner, "planner-v17");
  EXPECT_EQ(snap.words, job_.transcript.transcript.words.size());
  // The kept and cut runs together hold every word once.
  std::size_t counted = 0;
  for (const auto* runs : {&snap.kept_words, &snap.cut_words})
    for (const auto& run : *runs) counted += run[1] - run[0] + 1;
  EXPECT_EQ(counted, snap.words);
  EXPECT_FALSE(snap.kept_words.empty());
  EXPECT_GT(snap.kept_s, 0.0);
  EXPECT_LT(snap.kept_s, snap.duration_s);
}

TEST_F(CoreReview, StartingTheWorkersPutsLostVerdictsBackIntoTheCorpus) {
  retakes_found();
  const auto id = finished();
  ASSERT_TRUE(core_->set_verdict(id, "approved", std::nullopt, std::nullopt));
  fs::remove(corpus_path());

  core_->sync_verdicts();
  ASSERT_EQ(corpus().clips.size(), 1u);
  EXPECT_TRUE(corpus().clips[0].approved);

  // A not-right verdict the corpus lost comes back with its note and time,
  // once however often the corpus is brought in line.
  ASSERT_TRUE(core_->db().set_verdict(id, "not_right", "the end is cut", 7.25));
  fs::remove(corpus_path());
  core_->sync_verdicts();
  core_->sync_verdicts();
  const auto c = corpus();
  ASSERT_EQ(c.clips.size(), 1u);
  ASSERT_EQ(c.clips[0].not_right.size(), 1u);
  EXPECT_EQ(c.clips[0].not_right[0].note, "the end is cut");
  EXPECT_EQ(c.clips[0].not_right[0].time_s, 7.25);
  EXPECT_EQ(c.clips[0].not_right[0].status, "open");
  EXPECT_FALSE(c.clips[0].approved);
}

}  // namespace review_session_test
