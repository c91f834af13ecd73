// The cost of re-analysing a finished job: the AI request caps and the
// estimate a stale job carries to the interface.

#include <gtest/gtest.h>

#include "vx_app/estimate.hpp"
#include "vx_core/json.hpp"

namespace estimate_test {

using namespace vx_app::estimate;
using vx_core::json::Value;

TEST(Estimate, RequestCaps) {
  EXPECT_EQ(title_cap(0), 7u);
  EXPECT_EQ(title_cap(233), 7u);
  EXPECT_EQ(title_cap(234), 8u);
  EXPECT_EQ(cut_cap(0, 5000), 0u);
  // More words never cost less, and a transcript past one request's words
  // is sent in several, each paying the fixed part again.
  EXPECT_GE(cut_cap(1, 5), 1u);
  EXPECT_LT(cut_cap(100, 500), cut_cap(1000, 5000));
  EXPECT_GT(cut_cap(2501, 12505) - cut_cap(2500, 12500), cut_cap(100, 500));
}

Value stale(std::vector<std::string> steps, std::uint64_t calls, bool free) {
  vx_core::json::Array list;
  for (auto& s : steps) list.emplace_back(std::move(s));
  return Value(vx_core::json::Object{
      {"reason", Value("made by an older build")},
      {"steps", Value(std::move(list))},
      {"estimate", Value(vx_core::json::Object{{"claude_calls", Value(calls)},
                                               {"tokens", Value(std::uint64_t{99})},
                                               {"free", Value(free)},
                                               {"approximate", Value(true)}})}});
}

TEST(Estimate, AStaleJobsEstimate) {
  JobFacts job{120, 600, false, 90};
  const std::uint64_t title = title_cap(720), cut = cut_cap(120, 600);
  struct Case {
    const char* what;
    std::vector<std::string> steps;
    std::uint64_t calls;
    bool free;
    bool cloud_kept;
    std::uint64_t tokens;  // 99: left as it was
    bool paid;
  } cases[] = {
      {"free", {"planning"}, 3, true, false, 99, false},
      {"planning only", {"planning"}, 0, false, false, 0, false},
      {"title, one call", {"title"}, 1, false, false, title, true},
      {"title and cut", {"title", "retake"}, 2, false, false, title + cut, true},
      {"cut alone", {"retake"}, 1, false, false, cut, true},
      // ceil(90 / 60 * 4.3) = 7 for listening again.
      {"merging", {"merging"}, 0, false, false, 7, true},
      {"merging with a kept cloud transcript", {"merging"}, 0, false, true, 0, false},
  };
  for (const auto& c : cases) {
    Value v = stale(c.steps, c.calls, c.free);
    JobFacts facts = job;
    facts.cloud_transcript = c.cloud_kept;
    complete(v, facts);
    const Value* e = v.find("estimate");
    EXPECT_EQ(*e->find("tokens"), Value(c.tokens)) << c.what;
    EXPECT_EQ(*e->find("paid"), Value(c.paid)) << c.what;
  }
}

}  // namespace estimate_test
