// Plan patches through the core on a video analysed for real: the edit lands
// in the job's plan edits, the review answers with what the edit made, and
// each change is one step of the job's history log.

#include <gtest/gtest.h>

#include "analysed_job.hpp"
#include "core_support.hpp"
#include "vx_app/history.hpp"
#include "vx_app/recorded_edit.hpp"
#include "vx_app/update_plan.hpp"
#include "vx_jobs/retake_stage.hpp"

namespace plan_edits_test {

using namespace vx_app;
using namespace vx_app::testing;
namespace fs = std::filesystem;
namespace edits = vx_jobs::edits;

class PlanEdits : public ::testing::Test {
 protected:
  void SetUp() override {
    CoreConfig config = config_in(dir_ / "vantrel.sqlite", job_.dir.path());
    config.corpus_path = dir_ / "corpus" / "real_clip_corpus.json";
    auto core = AppCore::create(std::move(config), emitter_);
    ASSERT_TRUE(core) << core.error().text();
    core_ = *core;
    ASSERT_TRUE(
        vx_jobs::retake::retake_stage_with(job_.analysis, job_.profile, job_.transcript, {}));
    const std::string path = job_.analysis.media.path.string();
    id_ = **core_->db().insert(path, path, "talk.mp4", 1);
    ASSERT_TRUE(core_->db().finish(id_, job_.folder().filename().string(), Value()));
  }
  fs::path review() const { return job_.analysis.dir.user_stage("review"); }
  std::vector<std::string> labels(bool undo) const {
    std::vector<std::string> out;
    const auto log = history::load(review());
    for (const auto& e : undo ? log.undo : log.redo) out.push_back(e.label);
    return out;
  }

  analysed_job::Job job_;
  TempDir dir_;
  std::shared_ptr<RecordingEmitter> emitter_ = std::make_shared<RecordingEmitter>();
  std::shared_ptr<AppCore> core_;
  std::int64_t id_ = 0;
};

TEST_F(PlanEdits, AnEditIsAppliedAnsweredAndRecordedOnce) {
  auto cut = update_plan(*core_, id_, edits::CutWords{1, 1, false});
  ASSERT_TRUE(cut) << cut.error().text();
  for (const char* key : {"correction_id", "note", "clipped_word"})
    EXPECT_TRUE(cut->find(key)) << key;
  ASSERT_TRUE(cut->find("correction_id")->is_string());
  EXPECT_TRUE(fs::exists(review() / "edits.json"));
  // The correction went to the log beside the corpus.
  const auto logged = vx_jobs::corrections::load(dir_ / "corpus" / "corrections.jsonl");
  ASSERT_EQ(logged.size(), 1u);
  EXPECT_EQ(logged[0].id, cut->find("correction_id")->as_string());
  EXPECT_EQ(labels(true), std::vector<std::string>{"Cut words"});
  EXPECT_EQ(emitter_->named("history://changed").size(), 1u);

  auto undone = update_plan(*core_, id_, edits::Undo{});
  ASSERT_TRUE(undone) << undone.error().text();
  EXPECT_TRUE(labels(true).empty());
  EXPECT_EQ(labels(false), std::vector<std::string>{"Cut words"});
  EXPECT_EQ(emitter_->named("history://changed").size(), 2u);
  EXPECT_EQ(emitter_->named("layers://state").size(), 1u);

  // Nothing more to undo: said in the answer, and nothing is recorded.
  auto again = update_plan(*core_, id_, edits::Undo{});
  ASSERT_TRUE(again) << again.error().text();
  EXPECT_EQ(*again->find("note"), Value("Nothing to undo."));
  EXPECT_EQ(labels(false), std::vector<std::string>{"Cut words"});
  EXPECT_EQ(emitter_->named("history://changed").size(), 2u);

  auto redone = update_plan(*core_, id_, edits::Redo{});
  ASSERT_TRUE(redone) << redone.error().text();
  EXPECT_EQ(labels(true), std::vector<std::string>{"Cut words"});
}

TEST_F(PlanEdits, AnEditInsideAnotherIsNotAStepOfItsOwn) {
  auto outer = history::recorded(*emitter_, id_, review(), "plan", Value(), [&] {
    return update_plan(*core_, id_, edits::CutWords{2, 2, false});
  });
  ASSERT_TRUE(outer) << outer.error().text();
  // The one step is the outer edit's, named by its operation (none here).
  EXPECT_EQ(labels(true), std::vector<std::string>{"Edit"});
  EXPECT_EQ(emitter_->named("history://changed").size(), 1u);
  EXPECT_FALSE(update_plan(*core_, 404, edits::Reset{}));
}

TEST(HistoryLabels, StepsAreNamedByStoreOperationAndArguments) {
  struct Case {
    const char* store;
    const char* op;
    const char* args;
    const char* label;
  } cases[] = {
      {"plan", "nudge_edge", "{}", "Move cut"},
      {"plan", "set_enabled", R"({"enabled":true})", "Cut"},
      {"plan", "set_enabled", R"({"enabled":"yes"})", "Restore cut"},
      {"layers", "clip_style", R"({"style":{"caption":1}})", "Caption style for clip(s)"},
      {"layers", "clip_style", R"({"style":{"caption":1,"look":2}})", "Style clip"},
      {"color", "anything", "{}", "Color"},
      {"captions", "shift_lines", "{}", "Move caption"},
      {"music", "fade_out", "{}", "Fade out"},
      {"music", "", "{}", "Edit"},
      {"plan", "trim", R"({"label":"Mine"})", "Mine"},
  };
  for (const auto& c : cases)
    EXPECT_EQ(history::label(c.store, c.op, *vx_core::json::parse(c.args)), c.label)
        << c.store << " " << c.op;
}

}  // namespace plan_edits_test
