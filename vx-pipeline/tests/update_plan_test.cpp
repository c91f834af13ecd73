// update_plan over a job whose planning stage runs the real planner on a
// small made-up talk at 1000 samples per second: five words with pauses,
// planned without a frame index. Files are real files in a temporary folder.

#include <gtest/gtest.h>

#include "job_files.hpp"
#include "vx_acoustic/arrays.hpp"
#include "vx_jobs/batch.hpp"
#include "vx_jobs/transcribe.hpp"
#include "vx_pipeline/update_plan.hpp"

namespace update_plan_test {

using namespace vx_jobs::edits;
namespace plan = vx_core::schema::plan;
using vx_core::schema::speech::Region;
using vx_core::schema::speech::RegionKind;
using vx_core::time::SampleTime;
namespace fs = std::filesystem;

// Words at 1000-1400, 2000-2400, 3000-3400, 5000-5400 and 5500-5900 ms; the
// long pause between the third and fourth word is the planner's to cut.
const std::int64_t kWords[][2] = {
    {1000, 1400}, {2000, 2400}, {3000, 3400}, {5000, 5400}, {5500, 5900}};
constexpr std::int64_t kLen = 7000;

struct Stage {
  vx_core::profile::Profile profile = vx_core::profile::Profile::default_profile();
  fs::path review;
  bool fail_with_added = false;     // the planner refuses any added cut
  bool honour_only_pinned = false;  // the planner keeps the sound of unpinned cuts
  int planned = 0;

  std::expected<Planned, JobError> plan(const PlanEdits& e) {
    ++planned;
    if (fail_with_added && !e.added.empty())
      return std::unexpected(JobError(JobError::Failed{review, "the planner gave up", "planning"}));
    vx_plan::planner::PlanInputs in;
    in.media_blake3 = "m";
    in.track.source_rate = *vx_core::time::SampleRate::make(1000);
    for (auto [a, b] : kWords) {
      in.track.regions.push_back(
          Region{SampleTime{a}, SampleTime{b}, RegionKind::Speech, false, false});
      in.words.push_back({std::nullopt, a, b, true});
    }
    in.levels.rate = 1000;
    in.total = kLen;
    in.pause_cap_ms = 300;
    for (const auto& u : e.added)
      if (!honour_only_pinned || (u.pin[0] && u.pin[1])) {
        in.requests.push_back(u.request());
        if (u.pin[0]) in.pinned.push_back(u.a_in.value);
        if (u.pin[1]) in.pinned.push_back(u.a_out.value);
        // A user's cut through a word takes the word out of protection.
        std::erase_if(in.words, [&](const vx_plan::planner::Word& w) {
          return w.start < u.a_out.value && u.a_in.value < w.end;
        });
      }
    auto planned = vx_plan::planner::plan(in, profile);
    if (!planned)
      return std::unexpected(
          JobError(JobError::Failed{review, planned.error().text(), "planning"}));
    list_disabled(planned->plan, e);
    add_gaps(planned->plan, e);
    return *planned;
  }

  EditJob job() {
    EditJob j;
    j.review_dir = review;
    j.plan_with_edits = [this](const PlanEdits& e) { return plan(e); };
    j.plan_job = [this]() { return plan(load_edits(review)); };
    j.media_len = []() -> std::expected<std::int64_t, JobError> { return kLen; };
    for (auto [a, b] : kWords) j.words.push_back(WordSpan{a, b, a, b});
    j.texts = {"one", "two", "three", "four", "five"};
    j.lo_db = -50;
    j.correction_source = [j] {
      CorrectionSource s;
      s.media_blake3 = "m";
      s.clip = "talk.mov";
      s.spans = j.words;
      s.texts = j.texts;
      return s;
    };
    return j;
  }
};

class UpdatePlan : public job_files::TempDir {
 protected:
  Stage stage;
  void SetUp() override {
    TempDir::SetUp();
    stage.review = dir_ / "review";
  }
  PatchOutcome run(const PlanPatch& patch, std::uint32_t pause = 300,
                   std::optional<fs::path> log = std::nullopt) {
    auto r = update_plan(stage.job(), stage.profile, pause, patch, log);
    EXPECT_TRUE(r) << (r ? "" : r.error().message());
    return r ? *r : PatchOutcome{};
  }
  bool cut_at(const PatchOutcome& o, std::int64_t a, std::int64_t b) {
    for (const auto& c : o.plan.plan.cuts)
      if (c.enabled && c.a_in.value <= a && b <= c.a_out.value) return true;
    return false;
  }
};

TEST_F(UpdatePlan, RefusalsAndEmptyHistoryWriteNothing) {
  auto nothing = run(Undo{});
  EXPECT_EQ(nothing.message, "Nothing to undo.");
  EXPECT_EQ(run(Redo{}).message, "Nothing to redo.");
  auto refused = run(SetEnabled{10, 20, true});
  EXPECT_EQ(refused.message, "That cut isn't switched off.");
  EXPECT_FALSE(refused.plan.plan.keeps.empty());
  EXPECT_EQ(run(ShortenPause{3400, 4000}, 600).message,
            "This pause is already at your pause setting.");
  EXPECT_FALSE(fs::exists(stage.review));
}

TEST_F(UpdatePlan, ChangesUndoAndRedo) {
  auto before = run(Undo{}).plan;
  auto cut = run(AddCut{2000, 2400, false});
  EXPECT_FALSE(cut.message);
  EXPECT_TRUE(cut_at(cut, 2000, 2400));
  EXPECT_TRUE(fs::exists(edits_path(stage.review)));
  EXPECT_EQ(load_history(stage.review).undo.size(), 1u);

  auto undone = run(Undo{});
  EXPECT_EQ(undone.plan, before);
  EXPECT_FALSE(fs::exists(edits_path(stage.review)));
  auto redone = run(Redo{});
  EXPECT_EQ(redone.plan, cut.plan);
  run(Undo{});
  run(AddCut{1000, 1400, false});
  EXPECT_TRUE(load_history(stage.review).redo.empty());

  // A shortened pause keeps half the pause setting on each side.
  stage.profile.planner.min_cut_ms = 80;
  auto shorter = run(ShortenPause{3400, 4000}, 300);
  EXPECT_TRUE(cut_at(shorter, 3550, 3850));
}

TEST_F(UpdatePlan, AFailingPlannerPutsTheEditsBack) {
  run(AddCut{0, 500, false});
  const auto saved = load_edits(stage.review);
  stage.fail_with_added = true;
  auto r = update_plan(stage.job(), stage.profile, 300, AddCut{2000, 2400, false}, std::nullopt);
  ASSERT_FALSE(r);
  EXPECT_NE(r.error().message().find("the planner gave up"), std::string::npos);
  EXPECT_EQ(load_edits(stage.review), saved);
  EXPECT_EQ(load_history(stage.review).undo.size(), 1u);
}

TEST_F(UpdatePlan, ACorrectionThatCannotBeRecordedDoesNotFailTheEdit) {
  job_files::put(dir_ / "not-a-folder", "");
  const fs::path log = dir_ / "not-a-folder" / "corrections.jsonl";
  auto r = update_plan(stage.job(), stage.profile, 300, CutWords{1, 1, false}, log);
  ASSERT_TRUE(r) << r.error().message();
  EXPECT_TRUE(cut_at(*r, 2000, 2400));
  ASSERT_TRUE(r->correction);
  EXPECT_EQ(r->correction->action, vx_jobs::corrections::Action::Cut);
  EXPECT_EQ(r->correction->text, "two");
  // The edit and its undo step are kept.
  EXPECT_EQ(load_edits(stage.review).added.size(), 1u);
  ASSERT_EQ(load_history(stage.review).undo.size(), 1u);
  EXPECT_EQ(load_history(stage.review).undo[0].correction, r->correction->id);

  // With a log that works, the record is there, and undo marks it.
  const fs::path good = dir_ / "corrections.jsonl";
  auto second = update_plan(stage.job(), stage.profile, 300, CutWords{3, 3, false}, good);
  ASSERT_TRUE(second);
  run(Undo{}, 300, good);
  auto records = vx_jobs::corrections::load(good);
  ASSERT_EQ(records.size(), 1u);
  EXPECT_TRUE(records[0].undone);
  EXPECT_EQ(records[0].words, (std::array<std::uint32_t, 2>{3, 3}));
}

TEST_F(UpdatePlan, CutsThePlannerIgnoredAreForcedTight) {
  stage.honour_only_pinned = true;
  auto r = run(AddCut{2000, 2400, false});
  ASSERT_TRUE(r.message);
  // Without a level track each edge goes to the middle of its half.
  EXPECT_EQ(*r.message, "Cut anyway as a tight cut at 0:02.10: listen to the join.");
  const auto e = load_edits(stage.review);
  ASSERT_EQ(e.added.size(), 1u);
  EXPECT_TRUE(e.added[0].forced);
  EXPECT_EQ(e.added[0].pin, (std::array<bool, 2>{true, true}));
  EXPECT_EQ(e.added[0].a_in.value, 2100);
  EXPECT_EQ(e.added[0].a_out.value, 2300);
  EXPECT_TRUE(cut_at(r, 2100, 2300));
}

TEST(UpdatePlanHelpers, ClockAndTightCuts) {
  EXPECT_EQ(clock_text(75.5), "1:15.50");
  EXPECT_EQ(clock_text(7.25), "0:07.25");
  plan::EditPlan a, b;
  b.source_rate = *vx_core::time::SampleRate::make(1000);
  plan::Cut tight;
  tight.a_in = SampleTime{1500};
  tight.a_out = SampleTime{2500};
  tight.signals = {"user: tight cut through speech"};
  b.cuts = {tight};
  EXPECT_EQ(new_tight_cuts(a, b), (std::vector<double>{1.5, 2.5}));
  a.cuts = b.cuts;
  EXPECT_TRUE(new_tight_cuts(a, b).empty());
}

TEST(UpdatePlanHelpers, CorrectionRecords) {
  Stage stage;
  auto job = stage.job();
  auto before = stage.plan({});
  ASSERT_TRUE(before);
  const auto src = job.correction_source();
  struct Row {
    PlanPatch patch;
    vx_jobs::corrections::Action action;
    std::optional<double> delta_ms;
    std::optional<std::array<std::uint32_t, 2>> words;
  };
  const Row rows[] = {
      {CutWords{1, 2, false}, vx_jobs::corrections::Action::Cut, std::nullopt,
       std::array<std::uint32_t, 2>{1, 2}},
      {ShortenPause{3400, 4300}, vx_jobs::corrections::Action::Shorten, -900.0,
       std::array<std::uint32_t, 2>{2, 3}},
      {Trim{0, 3700, Edge::Out, 3200, false, true}, vx_jobs::corrections::Action::Trim, -500.0,
       std::array<std::uint32_t, 2>{2, 2}},
  };
  for (const auto& r : rows) {
    auto c = correction_for(src, before->plan, r.patch);
    ASSERT_TRUE(c);
    EXPECT_EQ(c->action, r.action);
    EXPECT_EQ(c->delta_ms, r.delta_ms);
    EXPECT_EQ(c->words, r.words);
    EXPECT_EQ(c->clip, "talk.mov");
    EXPECT_FALSE(c->app.source);  // no retake result
    EXPECT_TRUE(c->app.labels.empty());
  }
  auto shorten = correction_for(src, before->plan, ShortenPause{3400, 4300});
  EXPECT_EQ(shorten->tag, "timing");
  auto trim = correction_for(src, before->plan, Trim{0, 3700, Edge::Out, 3200, false, true});
  EXPECT_EQ(trim->trim, (vx_jobs::corrections::Trim{"end", "in"}));
  EXPECT_NE(correction_for(src, before->plan, CutWords{0, 0, false})->id,
            correction_for(src, before->plan, CutWords{0, 0, false})->id);
  for (const PlanPatch& none : {PlanPatch{SetGap{0, 3}}, PlanPatch{MoveClip{}}, PlanPatch{Reset{}},
                                PlanPatch{CutWords{4, 9, false}}})
    EXPECT_FALSE(correction_for(src, before->plan, none));
  auto with_retake = src;
  with_retake.retake = std::vector<RetakeRange>{{1, 1, "retake"}};
  with_retake.retake_source = "llm";
  auto labelled = correction_for(with_retake, before->plan, CutWords{0, 2, false});
  EXPECT_EQ(labelled->app.labels, (std::vector<std::string>{"content", "retake"}));
  EXPECT_EQ(labelled->app.source, "llm");
  EXPECT_EQ(labelled->text, "one two three");
}

TEST(UpdatePlanHelpers, LongPausesInsideKeeps) {
  plan::EditPlan p;
  p.source_rate = *vx_core::time::SampleRate::make(1000);
  p.keeps = {plan::Keep{SampleTime{0}, SampleTime{3000}, 0, 3000}};
  const std::vector<WordSpan> w{
      {100, 500, 100, 500}, {1200, 1500, 1200, 1500}, {1700, 2000, 1700, 2000}};
  auto pauses = long_pauses(p, w, 300);
  // 700 ms between the first two words; 1000 ms after the last one. 200 ms
  // between the others is under the 600 ms floor.
  ASSERT_EQ(pauses.size(), 2u);
  EXPECT_EQ(pauses[0], (LongPause{0, 1, 500, 1200, 700}));
  EXPECT_EQ(pauses[1], (LongPause{2, std::nullopt, 2000, 3000, 1000}));
  const std::vector<std::string> texts{"a", "b", "c"};
  EXPECT_EQ(pause_kept_because(p, texts, pauses[1]),
            "Couldn't shorten the pause after \u201cc\u201d (0:02.00 in the original, 0:02.00 in "
            "the edit): the sound "
            "check still hears \u201cc\u201d until 0:03.00, and cutting there could clip it. Cut "
            "the words around it, "
            "or drag a cut over it on the timeline.");
}

TEST_F(UpdatePlan, WordsAndLevelsFromTheJobFolder) {
  const auto job = vx_jobs::cache::JobDir::at(dir_ / "job");
  EXPECT_TRUE(job_words(job).spans.empty());
  EXPECT_FALSE(level_track(job, 480));

  vx_jobs::transcribe::TranscriptFile file;
  vx_core::schema::transcript::Word a, b;
  a.text = "hello";
  a.start = SampleTime{100};
  a.end = SampleTime{500};
  a.aligned_start = SampleTime{150};
  a.aligned_end = SampleTime{450};
  b.i = 1;
  b.text = "there";
  b.start = SampleTime{600};
  b.end = SampleTime{900};
  b.aligned_start = SampleTime{800};
  b.aligned_end = SampleTime{700};  // out of order: the timing stands
  file.transcript.words = {a, b};
  ASSERT_TRUE(vx_jobs::transcribe::save_transcript(job.path(), file));
  const auto words = job_words(job);
  ASSERT_EQ(words.spans.size(), 2u);
  EXPECT_EQ(std::tuple(words.spans[0].start, words.spans[0].span_start, words.spans[0].span_end),
            std::tuple(100, 150, 450));
  EXPECT_EQ(std::tuple(words.spans[1].span_start, words.spans[1].span_end), std::tuple(600, 900));
  EXPECT_EQ(words.texts, (std::vector<std::string>{"hello", "there"}));

  vx_acoustic::arrays::ArrayFile rms;
  rms.values = {-60, -20, -61};
  rms.rate = 48000;
  fs::create_directories(job.acoustic(""));
  ASSERT_TRUE(vx_acoustic::arrays::write(rms, job.acoustic("rms.vxf")));
  auto track = level_track(job, 0);
  ASSERT_TRUE(track);
  EXPECT_EQ(track->hop, 1);
  EXPECT_EQ(track->levels, (std::vector<float>{-60, -20, -61}));
}

TEST(BatchAnswers, ValuesAndFailures) {
  using vx_jobs::batch::read_answer;
  EXPECT_EQ(read_answer("the batch's status", 429, R"({"error":{"message":"busy"}})").error(),
            "the batch's status: HTTP 429: busy");
  EXPECT_EQ(read_answer("sending the batch", 500, R"({"ok":false})").error(),
            "sending the batch: HTTP 500: ?");
  auto bad = read_answer("sending the batch", 200, "<html>");
  ASSERT_FALSE(bad);
  EXPECT_EQ(bad.error().rfind("sending the batch: ", 0), 0u);
  auto good = read_answer("sending the batch", 201, R"({"id":"b1"}  )");
  ASSERT_TRUE(good);
  EXPECT_EQ(good->find("id")->as_string(), "b1");
  EXPECT_FALSE(vx_jobs::batch::read_json_file("/nonexistent/pending.json"));
}

}  // namespace update_plan_test
