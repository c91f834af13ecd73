#include <gtest/gtest.h>

#include <algorithm>
#include <atomic>
#include <thread>

#include "core_support.hpp"
#include "vx_app/routines.hpp"
#include "vx_core/json.hpp"

namespace routines_test {

using namespace vx_app;
using vx_core::json::Value;

TEST(JoinBalanced, NestsHalfAndHalf) {
  struct Case {
    std::vector<std::string> terms;
    std::string want;
  };
  const Case cases[] = {
      {{}, "0"},
      {{"a"}, "a"},
      {{"a", "b"}, "(a+b)"},
      {{"a", "b", "c"}, "(a+(b+c))"},
      {{"a", "b", "c", "d"}, "((a+b)+(c+d))"},
      {{"a", "b", "c", "d", "e"}, "((a+b)+(c+(d+e)))"},
  };
  for (const auto& c : cases) EXPECT_EQ(join_balanced(c.terms, '+', "0"), c.want);
}

TEST(WithJobState, AFailingStepLeavesTheEntry) {
  std::mutex lock;
  std::map<std::int64_t, std::string> map{{7, "before"}};
  using Out = std::expected<std::pair<int, std::string>, std::string>;
  auto failed = with_job_state(lock, map, 7, [](const std::string* entry) -> Out {
    EXPECT_TRUE(entry && *entry == "before");
    return std::unexpected("no");
  });
  ASSERT_FALSE(failed);
  EXPECT_EQ(failed.error(), "no");
  EXPECT_EQ(map.at(7), "before");
  auto done = with_job_state(lock, map, 8, [](const std::string* entry) -> Out {
    EXPECT_EQ(entry, nullptr);
    return std::pair{42, std::string("after")};
  });
  EXPECT_EQ(done, 42);
  EXPECT_EQ(map.at(8), "after");
}

TEST(Gate, ASlotIsGivenBackWhenARequestThrows) {
  Gate gate(1);
  try {
    GateSlot slot(gate);
    throw std::runtime_error("request failed");
  } catch (const std::runtime_error&) {
  }
  EXPECT_EQ(gate.busy, 0u);
  // A second request waits for the first slot to come back.
  std::atomic<bool> second{false};
  std::optional<GateSlot> first(std::in_place, gate);
  std::jthread waiter([&] {
    GateSlot slot(gate);
    second = true;
  });
  std::this_thread::sleep_for(std::chrono::milliseconds(20));
  EXPECT_FALSE(second);
  first.reset();
  waiter.join();
  EXPECT_TRUE(second);
}

TEST(SortOrders, CoreListsSortAsTheInterfaceShowsThem) {
  std::vector<std::string> looks{"a", "b", "c", "b"};
  current_first(looks, "b");
  EXPECT_EQ(looks, (std::vector<std::string>{"b", "b", "a", "c"}));

  std::vector<TimedName> clips{{0.0005, "clip10"},
                               {std::nullopt, "b"},
                               {0.0, "clip2"},
                               {std::nullopt, "a"},
                               {0.002, "early"}};
  std::stable_sort(clips.begin(), clips.end(), timed_before);
  std::vector<std::string> names;
  for (const auto& c : clips) names.push_back(c.name);
  EXPECT_EQ(names, (std::vector<std::string>{"clip2", "clip10", "early", "a", "b"}));

  auto obj = [](std::string_view start_json) {
    return *vx_core::json::parse(std::string(R"({"start":)") + std::string(start_json) + "}");
  };
  std::vector<Value> rows{
      obj("5"), obj("1.5"), obj("-3"), obj("18446744073709551615"), Value(vx_core::json::Object{}),
      obj("2")};
  sort_by_start(rows);
  std::vector<std::int64_t> starts;
  for (const auto& r : rows) starts.push_back(start_of(r));
  EXPECT_EQ(starts, (std::vector<std::int64_t>{-3, 0, 0, 0, 2, 5}));

  std::vector<ClipOrder> rowsc{{std::nullopt, 1}, {2, 5}, {1, 9}, {1, 3}};
  std::stable_sort(rowsc.begin(), rowsc.end(), clip_before);
  std::vector<std::int64_t> ids;
  for (const auto& r : rowsc) ids.push_back(r.id);
  EXPECT_EQ(ids, (std::vector<std::int64_t>{3, 9, 5, 1}));
}

TEST(BatchId, OnlyATextId) {
  EXPECT_EQ(batch_id(*vx_core::json::parse(R"({"id":"b1"})")), "b1");
  for (const char* text : {R"({"id":5})", "[]", "{}", "\"id\""})
    EXPECT_EQ(batch_id(*vx_core::json::parse(text)), std::nullopt) << text;
}

TEST(QueryValue, DecodesTheFirstMatchingPiece) {
  struct Case {
    std::string query, name;
    std::optional<std::string> want;
  };
  const Case cases[] = {
      {"code=a%2Bb+c&state=x", "code", "a+b c"},
      {"code=a%2Bb+c&state=x", "state", "x"},
      {"code=a%2Bb+c&state=x", "cod", std::nullopt},
      {"code=%zz", "code", "%zz"},
      {"code=%4", "code", "%4"},
      {"a=1&a=2", "a", "1"},
      {"flag&code=1", "code", "1"},
      {"code=", "code", ""},
      {"code=%ff", "code", "\xef\xbf\xbd"},
  };
  for (const auto& c : cases) EXPECT_EQ(query_value(c.query, c.name), c.want) << c.query;
}

TEST(EscapeHtml, EscapesEachSignOnce) {
  EXPECT_EQ(escape_html("a<b & c>d"), "a&lt;b &amp; c&gt;d");
  EXPECT_EQ(escape_html("&lt;"), "&amp;lt;");
  EXPECT_EQ(escape_html("\"q\""), "\"q\"");
}

TEST(LocalOffset, ReadsTheZoneOfDate) {
  struct Case {
    std::string out;
    std::int64_t want;
  };
  const Case cases[] = {{"+0200", 7200}, {"-0430", -16200}, {"+0545\n", 20700},
                        {"+05", 0},      {"", 0},           {"+0000", 0}};
  for (const auto& c : cases) EXPECT_EQ(offset_of_zone(c.out), c.want) << c.out;
  // This machine's zone, read once; the same on every call.
  auto first = local_offset();
  EXPECT_EQ(local_offset(), first);
  EXPECT_LE(std::abs(first), 14 * 3600);
}

TEST(Told, SendsTheAccountEvents) {
  auto emitter = std::make_shared<vx_app::testing::RecordingEmitter>();
  auto told = ai::Told::emitting(emitter);
  told.update_required();
  told.consent_required();
  told.offline(true);
  told.offline(false);
  auto events = emitter->events();
  ASSERT_EQ(events.size(), 4u);
  EXPECT_EQ(events[0].name, "account://update-required");
  EXPECT_EQ(events[1].name, "account://consent-required");
  EXPECT_EQ(events[2].name, "account://offline");
  EXPECT_EQ(*events[2].payload.find("offline"), Value(true));
  EXPECT_EQ(*events[3].payload.find("offline"), Value(false));
}

TEST(CuesReadiness, StartsRunsOrRemembersAFailure) {
  cues::Wanted lists_only{false, false, true};
  cues::Stored none{nullptr, nullptr, [](std::string_view) { return false; }};
  const std::string key = cues::key_for("words", lists_only);
  EXPECT_EQ(key, "cues:words:false:false:true");

  EXPECT_TRUE(
      std::holds_alternative<cues::Ready>(cues::readiness(nullptr, "words", key, {}, none)));
  auto start = cues::readiness(nullptr, "words", key, lists_only, none);
  ASSERT_TRUE(std::holds_alternative<cues::Start>(start));
  EXPECT_EQ(std::get<cues::Start>(start).key, key);

  cues::Entry running = cues::Running{"cues:words:true:false:false"};
  EXPECT_TRUE(std::holds_alternative<cues::AlreadyRunning>(
      cues::readiness(&running, "words", key, lists_only, none)));
  cues::Entry failed = cues::Failed{key, "the AI service refused"};
  auto again = cues::readiness(&failed, "words", key, lists_only, none);
  ASSERT_TRUE(std::holds_alternative<cues::FailedBefore>(again));
  EXPECT_EQ(std::get<cues::FailedBefore>(again).message, "the AI service refused");
  const std::string changed = cues::key_for("other words", lists_only);
  EXPECT_TRUE(std::holds_alternative<cues::Start>(
      cues::readiness(&failed, "other words", changed, lists_only, none)));

  cues::Stored stored{nullptr, nullptr, [](std::string_view input) { return input == "words"; }};
  EXPECT_TRUE(std::holds_alternative<cues::Ready>(
      cues::readiness(&failed, "words", key, lists_only, stored)));
}

}  // namespace routines_test
