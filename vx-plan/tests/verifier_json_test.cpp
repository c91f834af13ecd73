// The verifier's reports as the cached plan and the review data carry them:
// written into value trees, read back from parsed values.

#include <gtest/gtest.h>

#include <string>

#include "vx_core/json.hpp"
#include "vx_plan/verifier_json.hpp"

namespace verifier_json_test {

using namespace vx_core;
using namespace vx_plan::verifier;

std::string err(std::string_view text) {
  auto v = json::parse(text);
  EXPECT_TRUE(v) << text;
  auto r = json::from_value<KeepReport>(*v);
  return r ? "ok" : r.error().text();
}

TEST(VerifierJson, ReportsRoundTripThroughValues) {
  KeepReport empty{{SampleTime{10}, SampleTime{20}}, SeamStatus::Ok, {}, {}, {}};
  auto v = json::to_value(empty);
  ASSERT_TRUE(v);
  // Empty lists are written, never left out.
  EXPECT_EQ(
      json::write(*v, json::Layout::Compact),
      R"({"flags":[],"merged":[],"moves":[],"original":{"a_in":10,"a_out":20},"status":"ok"})");
  EXPECT_EQ(json::from_value<KeepReport>(*v), empty);

  KeepReport full{{SampleTime{10}, SampleTime{20}},
                  SeamStatus::Flagged,
                  {{Edge::Out, SampleTime{20}, SampleTime{-4}, 3}},
                  {"edges still moving after 8 iterations"},
                  {{1, 2}}};
  EXPECT_EQ(*json::to_json(full, json::Layout::Compact),
            R"({"original":{"a_in":10,"a_out":20},"status":"flagged",)"
            R"("moves":[{"edge":"out","from":20,"to":-4,"iteration":3}],)"
            R"("flags":["edges still moving after 8 iterations"],"merged":[[1,2]]})");
  auto positional = json::parse(R"([[10,20],"flagged",[["out",20,-4,3]],)"
                                R"(["edges still moving after 8 iterations"],[[1,2]]])");
  ASSERT_TRUE(positional);
  auto read = json::from_value<KeepReport>(*positional);
  ASSERT_TRUE(read);
  EXPECT_EQ(*read, full);
}

TEST(VerifierJson, RefusesBadReports) {
  struct Case {
    std::string text;
    std::string want;
  } cases[] = {
      {R"({"original":[0,1],"status":"ok","moves":[],"flags":[],"merged":[],"later":{"x":[1]}})",
       "ok"},
      {R"({"original":[0,1],"status":"ok","moves":[],"flags":[]})", "missing field `merged`"},
      {R"({"original":[0,1],"status":"ok","moves":[],"flags":[],"merged":[[1,2,3]]})",
       "invalid length 3, expected fewer elements in array"},
      {R"({"original":[0,1],"status":"ok","moves":[],"flags":[],"merged":[[1]]})",
       "invalid length 1, expected an array of length 2"},
      {R"({"original":[0,1],"status":"ok","moves":[],"flags":[],"merged":[[-1,2]]})",
       "invalid value: integer `-1`, expected u64"},
      {R"({"original":[0,1],"status":"ok","moves":[["up",1,2,0]],"flags":[],"merged":[]})",
       "unknown variant `up`, expected `in` or `out`"},
      {R"({"original":[0,1],"status":"ok","moves":[["in",1.5,2,0]],"flags":[],"merged":[]})",
       "invalid type: floating point `1.5`, expected i64"},
      {R"({"original":[0,1],"status":"ok","moves":[["in",1,2,4294967296]],"flags":[],"merged":[]})",
       "invalid value: integer `4294967296`, expected u32"},
      {R"({"original":{"a_in":0},"status":"ok","moves":[],"flags":[],"merged":[]})",
       "missing field `a_out`"},
  };
  for (const auto& c : cases) EXPECT_EQ(err(c.text), c.want) << c.text;
}

}  // namespace verifier_json_test
