// The callables stages hand on: scaled progress, cancel checks and the
// user's order over a plan's lists.

#include <gtest/gtest.h>

#include <string>

#include "vx_jobs/adapters.hpp"
#include "vx_pipeline/plan_stage.hpp"

namespace adapters_test {

namespace adapters = vx_jobs::adapters;

TEST(Adapters, ProgressIsScaledIntoTheCalleesShare) {
  struct Case {
    adapters::Progress (*make)(adapters::Progress);
    float in, out;
  };
  const Case cases[] = {
      {adapters::segments_progress, 0.0f, 0.05f},    {adapters::segments_progress, 1.0f, 1.0f},
      {adapters::full_render_progress, 0.0f, 0.08f}, {adapters::full_render_progress, 1.0f, 1.0f},
      {adapters::splice_progress, 0.5f, 0.51f},
  };
  for (const auto& c : cases) {
    std::vector<float> seen;
    c.make([&](float f) { seen.push_back(f); })(c.in);
    ASSERT_EQ(seen.size(), 1u);
    EXPECT_FLOAT_EQ(seen[0], c.out) << c.in;
  }
  adapters::splice_progress({})(0.5f);  // no callback: nothing to tell
}

TEST(Adapters, CancelChecksAnswerForTheTokenAndTheStopFlag) {
  std::atomic<bool> stop{false};
  EXPECT_FALSE(adapters::token_check(nullptr)());
  const auto no_token = adapters::token_or_stop(nullptr, stop);
  EXPECT_FALSE(no_token());
  stop = true;
  EXPECT_TRUE(no_token());

  stop = false;
  vx_media::sidecar::CancelToken token;
  const auto check = adapters::token_check(&token);
  const auto either = adapters::token_or_stop(&token, stop);
  EXPECT_FALSE(check());
  EXPECT_FALSE(either());
  token.cancel();
  EXPECT_TRUE(check());
  EXPECT_TRUE(either());
}

TEST(Adapters, AListTakesTheOrderOnlyWhenItFits) {
  const std::vector<std::string> abc = {"a", "b", "c"};
  struct Case {
    std::vector<std::size_t> order;
    std::vector<std::string> want;
  };
  const Case cases[] = {
      {{2, 0, 1}, {"c", "a", "b"}},
      {{0, 1}, abc},
      {{0, 1, 2, 0}, abc},
      {{0, 1, 3}, abc},  // a position outside the list
  };
  for (const auto& c : cases) {
    auto list = abc;
    adapters::reorder(list, std::span<const std::size_t>(c.order));
    EXPECT_EQ(list, c.want) << c.order.size();
  }
  // The plan's lists go through the same rule.
  std::vector<std::pair<std::int64_t, std::int64_t>> spans = {{0, 1}, {2, 3}};
  const std::vector<std::size_t> outside = {1, 7};
  vx_jobs::plan::reorder_spans(spans, outside);
  EXPECT_EQ(spans, (std::vector<std::pair<std::int64_t, std::int64_t>>{{0, 1}, {2, 3}}));
  const std::vector<std::size_t> swap = {1, 0};
  vx_jobs::plan::reorder_spans(spans, swap);
  EXPECT_EQ(spans, (std::vector<std::pair<std::int64_t, std::int64_t>>{{2, 3}, {0, 1}}));
}

}  // namespace adapters_test
