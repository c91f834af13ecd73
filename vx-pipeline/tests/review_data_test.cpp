// The review screen's data of a really analysed video: the whole object with
// the planner's keeps, keeps of the caller's own and keeps cut at the pauses,
// and what fails it and what only leaves an entry empty.

#include <gtest/gtest.h>

#include "analysed_job.hpp"
#include "vx_pipeline/plan_stage.hpp"
#include "vx_pipeline/retake_stage.hpp"
#include "vx_pipeline/review.hpp"

namespace review_data_test {

namespace fs = std::filesystem;
namespace review = vx_jobs::review;
using vx_core::json::Value;
using vx_core::schema::speech::Region;
using vx_core::schema::speech::RegionKind;
using vx_plan::verifier::AudioKeep;

const Value& at(const Value& v, std::string_view key) {
  auto it = v.as_object().find(key);
  if (it == v.as_object().end()) {
    ADD_FAILURE() << "no " << key;
    static const Value none;
    return none;
  }
  return it->second;
}

std::int64_t i64(const Value& v) {
  return v.kind() == Value::Kind::NegInt ? v.as_neg_int()
                                         : static_cast<std::int64_t>(v.as_pos_int());
}

std::int64_t sum_kept(const Value& keeps) {
  std::int64_t sum = 0;
  for (const auto& k : keeps.as_array()) sum += i64(at(k, "a_out")) - i64(at(k, "a_in"));
  return sum;
}

TEST(ReviewData, APlannedJobGivesEveryEntryAndThePlansVerifierSummary) {
  analysed_job::Job job;
  ASSERT_TRUE(vx_jobs::retake::retake_stage_with(job.analysis, job.profile, job.transcript, {}));
  auto planned = vx_jobs::plan::plan_job(job.analysis, job.profile, 120);
  ASSERT_TRUE(planned) << planned.error().message();

  auto session = review::session_json(job.analysis, review::PlanKeeps{*planned}, job.profile);
  ASSERT_TRUE(session) << session.error().message();
  const Value& s = *session;
  std::vector<std::string> keys;
  for (const auto& [k, v] : s.as_object()) keys.push_back(k);
  EXPECT_EQ(keys, (std::vector<std::string>{"arrays", "media", "name", "timeline", "total_samples",
                                            "track", "verifier", "visual", "warnings", "words"}));
  EXPECT_EQ(at(s, "name").as_string(), "talk.mp4");
  auto mono = review::read_header(job.analysis.dir.mono());
  ASSERT_TRUE(mono);
  EXPECT_EQ(i64(at(s, "total_samples")), static_cast<std::int64_t>(mono->count));
  EXPECT_EQ(at(s, "arrays").as_object().size(), 7u);
  auto rms = review::read_header(job.analysis.dir.acoustic("rms.vxf"));
  ASSERT_TRUE(rms);
  const Value& rms_entry = at(at(s, "arrays"), "rms");
  EXPECT_EQ(at(rms_entry, "count").as_pos_int(), rms->count);
  EXPECT_EQ(at(rms_entry, "period").as_array().size(), 2u);
  EXPECT_TRUE(at(s, "visual").is_null());
  EXPECT_EQ(at(at(s, "media"), "blake3").as_string(), job.analysis.media.blake3);
  EXPECT_EQ(at(s, "words").as_array().size(), job.transcript.transcript.words.size());

  const Value& v = at(s, "verifier");
  EXPECT_EQ(at(v, "kind").as_string(), "plan");
  EXPECT_EQ(at(v, "engine").as_string(), "rules");
  EXPECT_EQ(at(v, "after").as_array().size(), planned->plan.keeps.size());
  EXPECT_EQ(at(v, "reports").as_array().size(), planned->reports.size());
  EXPECT_EQ(at(v, "seams").as_array().size(), planned->plan.seams.size());
  EXPECT_EQ(i64(at(v, "kept_samples")), sum_kept(at(v, "after")));
  EXPECT_LT(i64(at(v, "kept_samples")), i64(at(s, "total_samples")));

  // Nothing to verify: no summary.
  auto none = review::session_json(job.analysis, review::NoKeeps{}, job.profile);
  ASSERT_TRUE(none);
  EXPECT_TRUE(at(*none, "verifier").is_null());
}

TEST(ReviewData, FlaggedSeamsAndTheEngineComeFromThePlan) {
  analysed_job::Job job;
  vx_plan::planner::Planned planned;
  using vx_core::schema::plan::SeamStatus;
  planned.plan.keeps = {{{0}, {100}, 0, 0}, {{200}, {300}, 0, 0}, {{400}, {450}, 0, 0}};
  planned.plan.seams.resize(2);
  planned.plan.seams[0].status = planned.plan.seams[1].status = SeamStatus::Flagged;
  planned.plan.seams[0].approved = true;
  planned.planned_keeps = {{0, 90}, {210, 300}, {400, 450}};
  planned.warnings = {"careful"};
  struct Case {
    std::optional<std::string> model;
    bool fallback;
    const char* engine;
  };
  for (const auto& c : {Case{"claude", false, "ai"}, Case{"claude", true, "rules"},
                        Case{std::nullopt, false, "rules"}}) {
    planned.plan.provenance.llm_model = c.model;
    planned.plan.provenance.fallback_used = c.fallback;
    auto s = review::session_json(job.analysis, review::PlanKeeps{planned}, job.profile);
    ASSERT_TRUE(s) << s.error().message();
    const Value& v = at(*s, "verifier");
    EXPECT_EQ(at(v, "engine").as_string(), c.engine);
    EXPECT_EQ(at(v, "flagged").as_pos_int(), 2u);
    EXPECT_EQ(at(v, "unapproved").as_pos_int(), 1u);
    EXPECT_EQ(i64(at(v, "kept_samples")), 250);
    EXPECT_EQ(i64(at(at(v, "before").as_array()[0], "a_out")), 90);
    EXPECT_EQ(at(v, "warnings").as_array().size(), 1u);
  }
}

TEST(ReviewData, GivenAndNaiveKeepsAreVerifiedOnTheSpot) {
  analysed_job::Job job;
  auto mono = review::read_header(job.analysis.dir.mono());
  ASSERT_TRUE(mono);
  const auto total = static_cast<std::int64_t>(mono->count);
  const std::string folder = job.analysis.dir.path().string();
  const std::string order = "[review] " + folder + ": keeps must be sorted and non-overlapping";
  const std::string bounds =
      "[review] " + folder + ": every keep needs 0 <= a_in < a_out <= " + std::to_string(total);
  struct Case {
    std::vector<AudioKeep> keeps;
    std::string error;  // empty: passes
  };
  const Case cases[] = {
      {{{{0}, {10}}, {{10}, {20}}}, ""}, {{{{0}, {10}}, {{5}, {20}}}, order},
      {{{{0}, {total + 1}}}, bounds},    {{{{-1}, {10}}}, bounds},
      {{{{10}, {10}}}, bounds},
  };
  for (const auto& c : cases) {
    auto s = review::session_json(job.analysis, review::GivenKeeps{c.keeps}, job.profile);
    if (c.error.empty()) {
      ASSERT_TRUE(s) << s.error().message();
      const Value& v = at(*s, "verifier");
      EXPECT_EQ(at(v, "kind").as_string(), "given");
      EXPECT_EQ(at(v, "before").as_array().size(), c.keeps.size());
      EXPECT_EQ(at(v, "reports").as_array().size(), at(v, "after").as_array().size());
      EXPECT_EQ(i64(at(v, "kept_samples")), sum_kept(at(v, "after")));
    } else {
      ASSERT_FALSE(s);
      EXPECT_EQ(s.error().message(), c.error);
    }
  }
  auto empty = review::session_json(job.analysis, review::GivenKeeps{}, job.profile);
  ASSERT_TRUE(empty);
  EXPECT_TRUE(at(*empty, "verifier").is_null());

  // Cut at the pauses between the spoken stretches, never at the ends.
  auto naive = review::session_json(job.analysis, review::NaiveKeeps{250}, job.profile);
  ASSERT_TRUE(naive) << naive.error().message();
  const Value& v = at(*naive, "verifier");
  EXPECT_EQ(at(v, "kind").as_string(), "naive");
  const auto& before = at(v, "before").as_array();
  ASSERT_GE(before.size(), 2u);
  EXPECT_EQ(i64(at(before.front(), "a_in")), 0);
  EXPECT_EQ(i64(at(before.back(), "a_out")), total);
}

TEST(ReviewData, NaiveKeepsCutOnlyPausesAsLongAsAsked) {
  auto speech = [](std::int64_t a, std::int64_t b) {
    return Region{{a}, {b}, RegionKind::Speech, false, false};
  };
  const Region click{{55'000}, {55'100}, RegionKind::Click, false, false};
  struct Case {
    std::vector<Region> regions;
    std::int64_t total;
    std::vector<AudioKeep> keeps;
  };
  const Case cases[] = {
      {{speech(1'000, 50'000), click, speech(62'000, 90'000)},
       100'000,
       {{{0}, {50'000}}, {{62'000}, {100'000}}}},
      {{speech(1'000, 50'000), speech(61'000, 90'000)}, 100'000, {{{0}, {100'000}}}},
      {{speech(1'000, 50'000)}, 100'000, {{{0}, {100'000}}}},
      {{}, 0, {}},
  };
  for (const auto& c : cases)
    EXPECT_EQ(review::naive_keeps(c.regions, 48'000, 250, c.total), c.keeps) << c.total;
}

TEST(ReviewData, MissingPiecesFailTheCallOrLeaveTheirEntryEmpty) {
  analysed_job::Job job;
  const auto& dir = job.analysis.dir;
  auto a = job.analysis;
  // A transcript that does not read only empties the words.
  fs::remove(vx_jobs::transcribe::transcript_path(dir.path()));
  a.media.path = "/videos/..";
  auto no_words = review::session_json(a, review::NoKeeps{}, job.profile);
  ASSERT_TRUE(no_words) << no_words.error().message();
  EXPECT_TRUE(at(*no_words, "words").is_null());
  EXPECT_TRUE(at(*no_words, "name").is_null());

  // An array the screen only sizes still has to be there.
  fs::remove(dir.acoustic("flux.vxf"));
  auto no_flux = review::session_json(a, review::NoKeeps{}, job.profile);
  ASSERT_FALSE(no_flux);
  EXPECT_EQ(no_flux.error().message(), "[review] " + dir.acoustic("flux.vxf").string() +
                                           ": opening array: No such file or directory");
  fs::resize_file(dir.mono(), 39);
  auto short_mono = review::session_json(a, review::NoKeeps{}, job.profile);
  ASSERT_FALSE(short_mono);
  EXPECT_EQ(
      short_mono.error().message(),
      "[review] " + dir.mono().string() + ": reading array header: failed to fill whole buffer");
}

}  // namespace review_data_test
