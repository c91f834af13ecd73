// The clips project: its records, its file, the requests it starts from, the
// changes a run makes to it, and the failure texts of the clips threads.

#include <gtest/gtest.h>

#include <filesystem>
#include <stdexcept>
#include <string>

#include "../../vx-jobs/tests/record_support.hpp"
#include "vx_app/media/clips_json.hpp"
#include "vx_core/json.hpp"

namespace clips_project_test {

using namespace vx_app::clips;
namespace fs = std::filesystem;
using recs::outcome;

TEST(ClipsProject, ReadFromText) {
  const std::string empty_written =
      R"(= {"request":null,"estimate":null,"spares":[],"status":"","message":null,"batch":null})";
  recs::expect_outcomes({
      {&outcome<Project>, "{}", empty_written},
      {&outcome<Project>, "[]", empty_written},
      {&outcome<Project>,
       R"({"request":{"count":3,"min_s":13,"max_s":17,"target_s":15,"thinking":false,)"
       R"("model":"x"},"estimate":{"up_to":9,"tokens":4},"status":"done","note":[1]})",
       R"(= {"request":{"count":3,"min_s":13.0,"max_s":17.0,"target_s":15.0,"thinking":false,)"
       R"("half_price":false,"defaults":null},"estimate":{"tokens":4,"up_to":9},"spares":[],)"
       R"("status":"done","message":null,"batch":null})"},
      {&outcome<Project>, R"({"request":{"count":3,"min_s":13,"max_s":17,"target_s":15}})",
       "missing field `thinking` at line 1 column 58"},
      {&outcome<Request>, R"([3,13,17,15])",
       "invalid length 4, expected struct Request with 7 elements at line 1 column 12"},
      {&outcome<Request>, R"([3,13,17,15,true])",
       R"(= {"count":3,"min_s":13.0,"max_s":17.0,"target_s":15.0,"thinking":true,)"
       R"("half_price":false,"defaults":null})"},
      {&outcome<BatchInfo>, R"({"id":"b1","submitted_at":-5,"status":"ended"})",
       "missing field `requests` at line 1 column 46"},
      {&outcome<BatchInfo>, R"(["b1",-5,"ended"])",
       "invalid length 3, expected struct BatchInfo with 4 elements at line 1 column 17"},
      {&outcome<BatchInfo>, R"(["b1",-5,"ended",2])",
       R"(= {"id":"b1","submitted_at":-5,"status":"ended","requests":2})"},
  });
}

TEST(ClipsProject, FileIsWrittenPrettyAndAnyFaultReadsAsEmpty) {
  recs::TempDir dir;
  const fs::path clips = dir.path() / "clips";
  Project p;
  p.request = make_request(4, 20, 40, std::nullopt, std::nullopt, true, std::nullopt, true);
  p.estimate = recs::tree(R"({"tokens":1200,"over":false})");
  p.spares.push_back(vx_jobs::clips::find::next_best(2, 3, 10, 30, 100, 900));
  p.status = "stopped";
  p.message = "No credit left.";
  p.batch = BatchInfo{"msgbatch_1", -5, "in_progress", 1};
  save_project(clips, p);
  EXPECT_EQ(recs::read_file(project_path(clips)),
            recs::read_file(recs::golden("clips_project.json")));
  EXPECT_EQ(load_project(clips), p);

  // Every fault gives the empty project and leaves the file where it is.
  for (std::string_view text : {"", "{", R"({"status":"done"} x)", R"({"request":{"count":3}})"}) {
    recs::write_file(project_path(clips), text);
    EXPECT_EQ(load_project(clips), Project{}) << text;
    EXPECT_EQ(recs::read_file(project_path(clips)), text);
  }
  EXPECT_EQ(load_project(dir.path() / "none"), Project{});

  // A folder where the file goes: the failure is logged, not reported.
  fs::remove(project_path(clips));
  fs::create_directories(project_path(clips));
  save_project(clips, p);
  EXPECT_TRUE(fs::is_directory(project_path(clips)));
}

TEST(ClipsProject, RequestsFromArgumentsAndDefaults) {
  EXPECT_EQ(make_request(3, 20, 40, std::nullopt, std::nullopt, false, std::nullopt, true),
            (Request{3, 20, 40, 30, true, false, std::nullopt}));
  EXPECT_EQ(make_request(3, 20, 40, 25.0, false, true, std::nullopt, true),
            (Request{3, 20, 40, 25, false, true, std::nullopt}));
  const double huge = std::numeric_limits<double>::max();
  EXPECT_EQ(
      make_request(1, huge, huge, std::nullopt, std::nullopt, false, std::nullopt, false).target_s,
      huge);

  struct Row {
    double duration_s;
    std::uint32_t count;
  };
  const Row rows[] = {{0, 3},   {480, 3},  {481, 4},  {900, 4},
                      {901, 5}, {1499, 5}, {1500, 6}, {std::nan(""), 6}};
  for (const auto& r : rows) {
    EXPECT_EQ(default_request(r.duration_s, false),
              (Request{r.count, 13.0, 17.0, 15.0, false, false, std::nullopt}))
        << r.duration_s;
  }

  const auto summary = [](std::string_view text) { return recs::tree(text); };
  EXPECT_EQ(summary_duration(nullptr), 0);
  auto integer = summary(R"({"duration_s":600})");
  auto decimal = summary(R"({"duration_s":61.5})");
  auto text = summary(R"({"duration_s":"600"})");
  auto none = summary(R"({"title":"x"})");
  EXPECT_EQ(summary_duration(&integer), 600);
  EXPECT_EQ(summary_duration(&decimal), 61.5);
  EXPECT_EQ(summary_duration(&text), 0);
  EXPECT_EQ(summary_duration(&none), 0);
}

TEST(ClipsProject, RunsAndBatchesChangeTheProject) {
  Project p;
  p.spares.push_back(vx_jobs::clips::find::next_best(1, 1, 0, 5, 0, 100));
  p.status = "failed";
  p.message = "old";
  p.batch = BatchInfo{"b0", 1, "ended", 3};
  run_started(p, default_request(0, true));
  EXPECT_EQ(p.status, "");
  EXPECT_EQ(p.message, std::nullopt);
  EXPECT_EQ(p.batch, std::nullopt);
  EXPECT_EQ(p.spares.size(), 1u);

  EXPECT_TRUE(batch_accepted(p, "b1", 1000));
  EXPECT_FALSE(batch_accepted(p, "b1", 2000));
  EXPECT_EQ(p.batch, (BatchInfo{"b1", 1000, "in_progress", 1}));
  EXPECT_TRUE(batch_accepted(p, "b2", 3000));
  EXPECT_EQ(p.batch, (BatchInfo{"b2", 1000, "in_progress", 2}));

  struct Row {
    Outcome outcome;
    std::string text;
    std::string status;
    std::optional<std::string> message;
  };
  const Row rows[] = {
      {Outcome::finished, "", "done", std::nullopt},
      {Outcome::failed, "The AI service is busy.", "failed", "The AI service is busy."},
      {Outcome::stopped, "", "ready", "Stopped. The clips finished before it are kept."},
      {Outcome::stopped_with_reason, "Out of credit.", "stopped", "Out of credit."},
  };
  for (const auto& r : rows) {
    Project ended = p;
    run_ended(ended, r.outcome, r.text);
    EXPECT_EQ(ended.status, r.status);
    EXPECT_EQ(ended.message, r.message);
    EXPECT_EQ(ended.batch->status, "ended");
    EXPECT_EQ(ended.batch->requests, 2u);
  }
}

TEST(ClipsProject, GuardTurnsEscapedFailuresIntoTexts) {
  using Result = std::expected<int, std::string>;
  EXPECT_EQ(guarded([] { return Result(7); }), Result(7));
  EXPECT_EQ(guarded([] { return Result(std::unexpected("No candidates.")); }),
            Result(std::unexpected("No candidates.")));
  EXPECT_EQ(guarded([]() -> Result { throw std::runtime_error("index out of range"); }),
            Result(std::unexpected("Clips stopped on an internal error: index out of range")));
  EXPECT_EQ(guarded([]() -> Result { throw std::string("lost"); }),
            Result(std::unexpected("Clips stopped on an internal error: lost")));
  EXPECT_EQ(guarded([]() -> Result { throw 42; }),
            Result(std::unexpected("Clips stopped on an internal error: unknown")));
}

}  // namespace clips_project_test
