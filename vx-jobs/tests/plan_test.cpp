// The planning stage's files: cached planner results and the pin.

#include <gtest/gtest.h>

#include "job_files.hpp"
#include "vx_core/json.hpp"
#include "vx_core/schema/plan_json.hpp"
#include "vx_jobs/plan.hpp"
#include "vx_jobs/plan_json.hpp"
#include "vx_plan/verifier_json.hpp"

namespace plan_test {

using namespace vx_core;
using namespace vx_jobs::plan;
using namespace job_files;
namespace sp = vx_core::schema::plan;
namespace vf = vx_plan::verifier;

CachedPlan sample() {
  CachedPlan c;
  auto& p = c.plan;
  p.version = 1;
  p.media_blake3 = "af13";
  p.source_rate = *time::SampleRate::make(48000);
  p.fps = *time::FrameRate::from_parts(30000, 1001);
  p.keeps = {{sp::SampleTime{0}, sp::SampleTime{48000}, 0, 30030},
             {sp::SampleTime{96000}, sp::SampleTime{144000}, 60060, 90090}};
  p.cuts = {{sp::SampleTime{48000},
             sp::SampleTime{96000},
             sp::CutLabel::Retake,
             sp::CutOrigin::Llm,
             true,
             sp::WordRange{4, 9},
             std::nullopt,
             sp::Category::R5,
             sp::Tier::Auto,
             {"claude: retake"}}};
  p.seams = {{48000, 120, 40, 1, sp::SeamStatus::Extended, 480, false}};
  p.gaps = {{1, 15, 24024}};
  p.provenance = {"0f0e", "model-a", "retake-v9", false, std::nullopt};
  vf::KeepReport report{{sp::SampleTime{0}, sp::SampleTime{47000}},
                        sp::SeamStatus::Extended,
                        {{vf::Edge::Out, sp::SampleTime{47000}, sp::SampleTime{48000}, 1}},
                        {},
                        {}};
  c.reports = *json::to_value(std::vector<vf::KeepReport>{report});
  c.before_verifier = {{0, 47000}, {96000, 144000}};
  c.warnings = {"one seam was extended"};
  return c;
}

class PlanFiles : public TempDir {};

TEST_F(PlanFiles, CachedPlanMatchesItsGoldenFileAndReadsBack) {
  const CachedPlan c = sample();
  ASSERT_TRUE(save_cached(dir_ / "plan", "k1", c));
  EXPECT_EQ(get(dir_ / "plan" / "k1.json"), golden("cached_plan.json"));
  auto back = load_cached(dir_ / "plan", "k1");
  ASSERT_TRUE(back);
  EXPECT_EQ(*back, c);
  ASSERT_EQ(back->keep_reports().size(), 1u);
  EXPECT_EQ(back->keep_reports()[0].moves.at(0).to, sp::SampleTime{48000});
}

TEST_F(PlanFiles, ReadingRules) {
  const std::string plan =
      R"({"version":1,"media_blake3":"","source_rate":8000,"fps":"25","keeps":[],"cuts":[],)"
      R"("seams":[],"provenance":{"params_hash":"","llm_model":null,"prompt_version":null,)"
      R"("fallback_used":true}})";
  struct Case {
    std::string text;
    std::string want;
  } cases[] = {
      {R"({"plan":)" + plan +
           R"(,"reports":[],"before_verifier":[],"warnings":[],"later":{"x":1}})",
       "ok"},
      {R"({"plan":)" + plan + R"(,"reports":null,"before_verifier":[],"warnings":[]})", "ok"},
      {"[" + plan + R"(,{"any":1},[[1,2]],[]])", "ok"},
      {R"({"plan":)" + plan + R"(,"reports":[],"before_verifier":[]})",
       "missing field `warnings` at line 1 column 228"},
      {"[" + plan + R"(,[],[]])",
       "invalid length 3, expected struct CachedPlan with 4 elements at line 1 column 193"},
      {R"({"plan":)" + plan + R"(,"reports":[],"before_verifier":[[1,2,3]],"warnings":[]})",
       "trailing characters at line 1 column 232"},
      {R"({"plan":)" + plan + R"(,"reports":[],"before_verifier":[[1]],"warnings":[]})",
       "invalid length 1, expected an array of length 2 at line 1 column 229"},
      {R"({"plan":null,"reports":[],"before_verifier":[],"warnings":[]})",
       "invalid type: null, expected struct EditPlan at line 1 column 12"},
  };
  for (const auto& c : cases) EXPECT_EQ(read_error<CachedPlan>(c.text), c.want) << c.text;

  // Reports that are not a list of keep reports give none; the plan stands.
  for (const char* reports : {"null", R"({"a":1})", R"([{"original":[0,1]}])"}) {
    auto r = json::parse_json_bytes<CachedPlan>(R"({"plan":)" + plan + R"(,"reports":)" + reports +
                                                R"(,"before_verifier":[],"warnings":[]})");
    ASSERT_TRUE(r) << reports;
    EXPECT_TRUE(r->keep_reports().empty()) << reports;
  }
}

TEST_F(PlanFiles, ABadCacheIsAMissAndStaysWhereItIs) {
  fs::create_directories(dir_ / "plan");
  put(dir_ / "plan" / "k1.json", R"({"plan":{}})");
  EXPECT_FALSE(load_cached(dir_ / "plan", "k1"));
  EXPECT_FALSE(load_cached(dir_ / "plan", "k2"));
  EXPECT_EQ(get(dir_ / "plan" / "k1.json"), R"({"plan":{}})");
  put(dir_ / "file", "");
  auto refused = save_cached(dir_ / "file" / "plan", "k1", sample());
  ASSERT_FALSE(refused);
  EXPECT_EQ(refused.error().step, "creating plan dir");
}

TEST_F(PlanFiles, PinIsWrittenCompactOnlyWhenItChanges) {
  const fs::path user = dir_ / "user" / "plan";
  EXPECT_FALSE(pin_of(user));
  const Pin pin{"3c9a", "planner-v16"};
  ASSERT_TRUE(save_pin(user, pin));
  EXPECT_EQ(get(pin_path(user)), golden("pinned.json"));
  EXPECT_EQ(pin_of(user), pin);

  // An equal stored pin is left alone, extra keys and all.
  put(pin_path(user), R"({"planner":"planner-v16","profile":"3c9a","note":1})");
  ASSERT_TRUE(save_pin(user, pin));
  EXPECT_EQ(get(pin_path(user)), R"({"planner":"planner-v16","profile":"3c9a","note":1})");
  ASSERT_TRUE(save_pin(user, Pin{"77", "planner-v16"}));
  EXPECT_EQ(get(pin_path(user)), R"({"profile":"77","planner":"planner-v16"})");

  put(pin_path(user), R"({"profile":"77"})");
  EXPECT_FALSE(pin_of(user));
  EXPECT_TRUE(fs::exists(pin_path(user)));
  put(pin_path(user), R"(["a","b"])");
  EXPECT_EQ(pin_of(user), (Pin{"a", "b"}));

  unpin(user);
  EXPECT_FALSE(fs::exists(pin_path(user)));
  unpin(user);
  ASSERT_TRUE(save_pin(user, pin));
  EXPECT_EQ(pin_of(user), pin);
}

TEST_F(PlanFiles, PlannerResultsGoThroughTheCacheUnchanged) {
  const CachedPlan stored = sample();
  vx_plan::planner::Planned planned;
  planned.plan = stored.plan;
  planned.reports = stored.keep_reports();
  planned.planned_keeps = {{0, 47000}, {96000, 144000}};
  planned.warnings = stored.warnings;
  ASSERT_EQ(planned.reports.size(), 1u);

  EXPECT_EQ(cached_from(planned), stored);
  ASSERT_TRUE(save_cached(dir_ / "plan", "k", cached_from(planned)));
  auto back = load_cached(dir_ / "plan", "k");
  ASSERT_TRUE(back);
  EXPECT_EQ(planned_from(std::move(*back)), planned);

  // One report that no longer reads drops them all, and nothing else.
  CachedPlan mixed = stored;
  mixed.reports.as_array().push_back(*json::parse(R"({"original":[0,1]})"));
  const auto kept = planned_from(mixed);
  EXPECT_TRUE(kept.reports.empty());
  EXPECT_EQ(kept.plan, stored.plan);
  EXPECT_EQ(kept.planned_keeps, planned.planned_keeps);
  EXPECT_EQ(kept.warnings, stored.warnings);
}

}  // namespace plan_test
