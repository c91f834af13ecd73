#include <gtest/gtest.h>

#include <filesystem>

#include "record_support.hpp"
#include "vx_jobs/corrections.hpp"
#include "vx_looks/slide_edits.hpp"

namespace slide_edits_apply_test {

using namespace vx_jobs::slide_edits;
namespace fs = std::filesystem;

// AI slides anchored at words 7 and 9 of a list whose entries carry the
// word numbers 5..12.
struct Job {
  recs::TempDir dir;
  fs::path review = dir.path() / "review";
  std::vector<ExplainerWord> words;
  std::vector<vx_jobs::explainer::Slide> slides;
  std::vector<SlideChange> logged;
  int next_entry = 0;
  bool log_fails = false;

  Job() {
    for (std::uint32_t i = 5; i <= 12; ++i) words.push_back({i, "w", i * 100, i * 100 + 50});
    vx_jobs::explainer::Slide a;
    a.label = "First";
    a.headline = "AI headline";
    a.appear_word = 2;  // word 7
    vx_jobs::explainer::Slide b;
    b.label = "Second";
    b.appear_word = 4;  // word 9
    slides = {a, b};
  }
  std::expected<Applied, vx_jobs::analyze::JobError> run(const SlideOp& op) {
    return apply(review, slides, words, op, [this](const SlideChange& c) {
      logged.push_back(c);
      if (log_fails) return std::optional<std::string>();
      return std::optional<std::string>("corr-" + std::to_string(next_entry++));
    });
  }
};

SlideContent content(std::string headline, std::uint32_t word = 7) {
  return SlideContent{"First", std::move(headline), "", word, {}};
}

TEST(SlideEditApply, ANewEditIsLoggedAndUndoable) {
  Job job;
  auto r = job.run(Set{"c7", content("Mine")});
  ASSERT_TRUE(r) << r.error().message();
  ASSERT_EQ(r->edits.now.slides.size(), 1u);
  const SlideEdit& e = r->edits.now.slides[0];
  EXPECT_EQ(e.id, 0u);
  EXPECT_EQ(e.from, 7u);
  ASSERT_TRUE(e.claude);
  EXPECT_EQ(e.claude->headline, "AI headline");
  EXPECT_EQ(r->edits.now.next_id, 1u);
  EXPECT_EQ(r->edits.undo.size(), 1u);
  EXPECT_TRUE(r->edits.redo.empty());
  EXPECT_EQ(r->correction, "corr-0");
  ASSERT_TRUE(r->change);
  EXPECT_EQ(r->change->kind, "edit");
  EXPECT_EQ(r->change->tags, std::vector<std::string>{"headline"});
  EXPECT_EQ(load(job.review), r->edits);

  // The same slide again changes nothing: no log entry, no history step.
  auto same = job.run(Set{"e0", content("Mine")});
  ASSERT_TRUE(same);
  EXPECT_FALSE(same->change);
  EXPECT_EQ(job.logged.size(), 1u);
  EXPECT_EQ(same->edits.undo.size(), 1u);

  auto undone = job.run(Undo{});
  ASSERT_TRUE(undone);
  EXPECT_TRUE(undone->edits.now.slides.empty());
  EXPECT_EQ(undone->edits.now.next_id, 0u);
  EXPECT_EQ(undone->correction, "corr-0");
  EXPECT_FALSE(undone->change);
  auto redone = job.run(Redo{});
  ASSERT_TRUE(redone);
  EXPECT_EQ(redone->edits.now, r->edits.now);
  EXPECT_EQ(redone->correction, "corr-0");

  ASSERT_TRUE(job.run(Undo{}));
  ASSERT_TRUE(job.run(SetGrow{10}));
  EXPECT_TRUE(load(job.review).redo.empty());
}

TEST(SlideEditApply, DeletingAndResetting) {
  Job job;
  ASSERT_TRUE(job.run(Delete{"c9"}));
  auto twice = job.run(Delete{"c9"});
  ASSERT_TRUE(twice);
  EXPECT_FALSE(twice->change);
  EXPECT_EQ(twice->edits.now.deleted, std::vector<std::uint32_t>{9});
  EXPECT_EQ(job.logged.size(), 1u);
  auto back = job.run(Reset{"c9"});
  ASSERT_TRUE(back);
  EXPECT_TRUE(back->edits.now.deleted.empty());

  ASSERT_TRUE(job.run(Set{"c7", content("Mine")}));
  auto gone = job.run(Delete{"e0"});
  ASSERT_TRUE(gone);
  EXPECT_TRUE(gone->edits.now.slides.empty());
  EXPECT_EQ(gone->edits.now.deleted, std::vector<std::uint32_t>{7});
  EXPECT_EQ(gone->change->tags, std::vector<std::string>{"deleted"});

  // A slide the user added resets to nothing: no AI version.
  ASSERT_TRUE(job.run(Undo{}));
  auto edits = load(job.review);
  edits.now.slides[0].from.reset();
  ASSERT_TRUE(save(job.review, edits));
  auto reset = job.run(Reset{"e0"});
  ASSERT_TRUE(reset);
  EXPECT_FALSE(reset->change->claude);
  EXPECT_EQ(reset->change->user, content("Mine"));
}

TEST(SlideEditApply, BadKeysAreRefusedAndNothingIsWritten) {
  Job job;
  const std::string file = file_path(job.review).string();
  for (std::string key : {"x7", "c", "c-1", "c7a", "c4294967296", ""}) {
    auto r = job.run(Delete{key});
    ASSERT_FALSE(r) << key;
    EXPECT_EQ(r.error().message(), "[review] " + file + ": unknown slide") << key;
  }
  auto missing = job.run(Reset{"e3"});
  ASSERT_FALSE(missing);
  EXPECT_EQ(missing.error().message(), "[review] " + file + ": that slide isn't there any more");
  EXPECT_FALSE(fs::exists(file_path(job.review)));
  EXPECT_TRUE(job.logged.empty());
  auto plus = job.run(Delete{"c+12"});
  ASSERT_TRUE(plus);
  EXPECT_EQ(plus->edits.now.deleted, std::vector<std::uint32_t>{12});
}

TEST(SlideEditApply, HistoryKeepsTwoHundredStepsAndSurvivesALogFailure) {
  Job job;
  job.log_fails = true;
  for (std::uint32_t i = 0; i < 201; ++i) ASSERT_TRUE(job.run(SetGrow{i}));
  auto edits = load(job.review);
  EXPECT_EQ(edits.undo.size(), 200u);
  EXPECT_EQ(edits.undo.front().snap.grow, 0u);  // the state before the second change
  EXPECT_EQ(edits.undo.front().correction, std::nullopt);
  auto empty_redo = job.run(Redo{});
  ASSERT_TRUE(empty_redo);
  EXPECT_EQ(empty_redo->correction, std::nullopt);
  EXPECT_EQ(empty_redo->edits, edits);
}

TEST(SlideEditApply, TheLogRecorderAppendsToTheCorrectionsLog) {
  Job job;
  fs::path log = job.dir.path() / "corrections.jsonl";
  SlideSource source{"b3", "talk.mov", job.words, 48000, {}};
  auto r = apply(job.review, job.slides, job.words, Set{"c7", content("Mine")},
                 log_recorder(source, log));
  ASSERT_TRUE(r) << r.error().message();
  ASSERT_TRUE(r->correction);
  auto entries = vx_jobs::corrections::load(log);
  ASSERT_EQ(entries.size(), 1u);
  EXPECT_EQ(entries[0].id, *r->correction);
}

}  // namespace slide_edits_apply_test
