// The AI cost ledger's lines and the monthly allowance summary.

#include <gtest/gtest.h>

#include <cmath>
#include <thread>

#include "job_files.hpp"
#include "vx_core/json.hpp"
#include "vx_jobs/corrections.hpp"
#include "vx_jobs/costs.hpp"
#include "vx_jobs/costs_json.hpp"

namespace costs_test {

using namespace vx_core;
using namespace vx_jobs::costs;
using namespace job_files;

class CostLedger : public TempDir {};

TEST_F(CostLedger, LinesLeaveOutWhatIsEmpty) {
  const fs::path file = dir_ / "data" / "costs.jsonl";
  Ledger ledger(file);
  CallLine bare{1, "v1", "retake", "", "claude", "", 10, 20, 0, 0, 5, 0, true, false, false, 0.25};
  CallLine all{2, "v1", "captions", "r2", "claude", "m", 1, 2, 3, 4, 5, 6.5, false, true, true, 1};
  ledger.append(bare);
  ledger.append(all);
  const std::int64_t before = vx_jobs::corrections::now_ms();
  ledger.allow_more("v1", "Clips");
  const std::string text = get(file);
  const std::string calls = golden("costs_calls.jsonl");
  ASSERT_EQ(text.substr(0, calls.size()), calls);
  auto allow =
      json::parse_json_text<AllowLine>(text.substr(calls.size(), text.size() - calls.size() - 1));
  ASSERT_TRUE(allow);
  EXPECT_EQ(allow->video, "v1");
  EXPECT_EQ(allow->allow, "Clips");
  EXPECT_GE(allow->at_ms, before);
  EXPECT_EQ(text.back(), '\n');
  EXPECT_EQ(std::count(text.begin(), text.end(), '\n'), 3);

  // Lines read back by their keys.
  EXPECT_EQ(json::parse_json_text<CallLine>(calls.substr(0, calls.find('\n'))), bare);
}

TEST_F(CostLedger, ConcurrentLinesNeverInterleaveAndFailuresAreSilent) {
  Ledger ledger(dir_ / "costs.jsonl");
  std::vector<std::thread> threads;
  for (int t = 0; t < 4; ++t)
    threads.emplace_back([&ledger, t] {
      for (int i = 0; i < 50; ++i)
        ledger.append(CallLine{i, std::string(200, static_cast<char>('a' + t)), "s", "", "x", "", 0,
                               0, 0, 0, 0, 0, true, false, false, 0});
    });
  for (auto& t : threads) t.join();
  const std::string text = get(dir_ / "costs.jsonl");
  std::size_t lines = 0;
  for (std::size_t at = 0; at < text.size(); ++lines) {
    const std::size_t end = text.find('\n', at);
    ASSERT_NE(end, std::string::npos);
    EXPECT_TRUE(json::parse_json_text<CallLine>(std::string_view(text).substr(at, end - at)));
    at = end + 1;
  }
  EXPECT_EQ(lines, 200u);

  put(dir_ / "file", "");
  Ledger nowhere(dir_ / "file" / "costs.jsonl");
  nowhere.allow_more("v", "f");  // dropped without a word
  EXPECT_FALSE(fs::exists(dir_ / "file" / "costs.jsonl"));
}

TEST(Allowance, LevelsAndMessages) {
  struct Case {
    std::uint64_t allowance;
    double month_use;
    std::string json;
  } cases[] = {
      {10000, 7.9999,
       R"({"allowance":10000,"level":"ok","message":null,"percent":79,"remaining":2000.1,"used":7999.9})"},
      {10000, 8.0,
       R"({"allowance":10000,"level":"warn","message":"You've used 80% of this month's 10,000 )"
       R"(tokens: 2,000 left.","percent":80,"remaining":2000.0,"used":8000.0})"},
      {10000, 9.99951,
       R"({"allowance":10000,"level":"warn","message":"You've used 99% of this month's 10,000 )"
       R"(tokens: 1 left.","percent":99,"remaining":0.5,"used":9999.5})"},
      {10000, 10.0,
       R"({"allowance":10000,"level":"over","message":"You're out of tokens: this month's 10,000 )"
       R"(are used (10,000 used). New generations are stopped until next month; finished videos )"
       R"(still export.","percent":100,"remaining":0.0,"used":10000.0})"},
      {10000, 10.2504,
       R"({"allowance":10000,"level":"over","message":"You're out of tokens: this month's 10,000 )"
       R"(are used (10,251 used). New generations are stopped until next month; finished videos )"
       R"(still export.","percent":102,"remaining":0.0,"used":10250.4})"},
      {0, 0.001,
       R"({"allowance":0,"level":"over","message":"You're out of tokens: this month's 0 are used )"
       R"((1 used). New generations are stopped until next month; finished videos still export.",)"
       R"("percent":100,"remaining":0.0,"used":1.0})"},
      {0, 0,
       R"({"allowance":0,"level":"ok","message":null,"percent":0,"remaining":1.0,"used":0.0})"},
  };
  for (const auto& c : cases) {
    auto v = json::to_value(Allowance::of(c.allowance, c.month_use));
    ASSERT_TRUE(v);
    EXPECT_EQ(json::write(*v, json::Layout::Compact), c.json) << c.allowance << " " << c.month_use;
  }
  EXPECT_EQ(group(std::uint64_t{0}), "0");
  EXPECT_EQ(group(std::uint64_t{999}), "999");
  EXPECT_EQ(group(std::uint64_t{1000}), "1,000");
  EXPECT_EQ(group(std::uint64_t{1234567}), "1,234,567");
  EXPECT_EQ(group(std::uint64_t{18446744073709551615ull}), "18,446,744,073,709,551,615");
  EXPECT_EQ(group(-3.0), "0");
  EXPECT_EQ(group(NAN), "0");
  EXPECT_EQ(group(10251.0), "10,251");
}

TEST(CostTexts, TokenAmountsForPeople) {
  const std::pair<double, std::string_view> cases[] = {
      {0.2, "1"},        {-5, "0"},       {1234.0, "1,234"}, {0.0, "0"},
      {999.01, "1,000"}, {INFINITY, "0"}, {NAN, "0"},
  };
  for (const auto& [amount, text] : cases) EXPECT_EQ(tokens_text(amount), text) << amount;
  EXPECT_EQ(group(std::uint64_t{100000}), "100,000");
  const std::int64_t wall = std::chrono::duration_cast<std::chrono::milliseconds>(
                                std::chrono::system_clock::now().time_since_epoch())
                                .count();
  EXPECT_LE(std::abs(now_ms() - wall), 1000);
}

TEST(CostPricing, RepliesArePricedByTheirUsage) {
  struct Row {
    const char* what;
    CallLine call;
    double usd;
  };
  const Row rows[] = {
      {"1-hour writes above all writes count as all 1-hour",
       CallLine::anthropic("v", "Clips", "r1", 200,
                           R"({"model":"m1","usage":{"input_tokens":0,"output_tokens":0,)"
                           R"("cache_creation_input_tokens":1000,)"
                           R"("cache_creation":{"ephemeral_1h_input_tokens":1500}}})"),
       0.004},
      {"every price at once",
       CallLine::anthropic(
           "v", "Clips", "r1", 200,
           R"({"usage":{"input_tokens":1000000,"output_tokens":1000000,)"
           R"("cache_creation_input_tokens":3000000,"cache_read_input_tokens":1000000,)"
           R"("cache_creation":{"ephemeral_1h_input_tokens":1000000}}})"),
       2.0 + 10.0 + 5.0 + 4.0 + 0.1},
      {"overloaded", CallLine::anthropic("v", "Clips", "", 529, R"({"usage":{"input_tokens":5}})"),
       0},
      {"not JSON, negative and fractional counts",
       CallLine::anthropic("v", "Clips", "", 200,
                           R"({"usage":{"input_tokens":-5,"output_tokens":1.5}})"),
       0},
      {"no metadata", CallLine::deepgram("v", 200, "{}"), 0},
      {"two minutes",
       CallLine::deepgram("v", 200,
                          R"({"metadata":{"duration":120,"model_info":)"
                          R"({"b":{"name":"later"},"a":{"name":"first"}}}})"),
       2 * 0.0043},
  };
  for (const auto& r : rows) EXPECT_NEAR(r.call.usd, r.usd, 1e-12) << r.what;
  EXPECT_EQ(rows[0].call.model, "m1");
  EXPECT_EQ(rows[0].call.cache_write_1h_tokens, 1500u);
  EXPECT_FALSE(rows[2].call.ok);
  EXPECT_EQ(rows[4].call.model, "nova-3");
  EXPECT_EQ(rows[5].call.model, "first");
  EXPECT_EQ(rows[5].call.step, "Transcription");

  auto batch = CallLine::anthropic("v", "Clips", "", 200, R"({"usage":{"input_tokens":1000000}})");
  EXPECT_DOUBLE_EQ(batch.usd, 2.0);
  batch.batch = true;
  EXPECT_DOUBLE_EQ(CallLine::priced(batch).usd, 1.0);
  batch.service = "other";
  EXPECT_EQ(CallLine::priced(batch).usd, 0.0);
}

TEST(CostPricing, LocalDates) {
  const auto day = Local::of(0, 0);
  EXPECT_EQ(std::tuple(day.year, day.month, day.day), std::tuple(1970, 1u, 1u));
  const auto before = Local::of(-1, 0);  // a millisecond before the epoch
  EXPECT_EQ(std::tuple(before.year, before.month, before.day), std::tuple(1969, 12u, 31u));
  // 2024-02-29 23:30 UTC is already 1 March two hours east.
  const auto leap = Local::of(1709249400000, 7200);
  EXPECT_EQ(std::tuple(leap.year, leap.month, leap.day), std::tuple(2024, 3u, 1u));
  struct Case {
    std::int64_t ms, offset;
    std::int64_t year;
    std::uint32_t month, day;
  };
  const Case cases[] = {
      {0, -3600, 1969, 12, 31},           // an hour west of the epoch
      {951782400000, 0, 2000, 2, 29},     // a 400th year leaps
      {4107542400000, 0, 2100, 3, 1},     // a 100th year does not
      {1714519800000, 3600, 2024, 5, 1},  // 23:30 on the last of April, an hour east
      {1714519800000, 0, 2024, 4, 30},
  };
  for (const auto& c : cases) {
    const auto d = Local::of(c.ms, c.offset);
    EXPECT_EQ(std::tuple(d.year, d.month, d.day, d.offset_s),
              std::tuple(c.year, c.month, c.day, c.offset))
        << c.ms;
  }
}

TEST_F(CostLedger, TotalsOverTheFile) {
  const fs::path file = dir_ / "costs.jsonl";
  const std::int64_t day1 = 1709251200000;  // 2024-03-01 00:00 UTC
  const std::int64_t day2 = day1 + 86'400'000;
  put(file,
      std::string(R"({"at_ms":)") + std::to_string(day1) +
          R"(,"video":"a","step":"Music","run":"r1","ok":true,"usd":0.5,"input_tokens":10,"output_tokens":1})"
          "\n"
          R"({"at_ms":)" +
          std::to_string(day2) +
          R"(,"video":"a","step":"Music","run":"r2","ok":true,"usd":0.25,"input_tokens":0,"output_tokens":0})"
          "\n"
          R"({"at_ms":)" +
          std::to_string(day2) +
          R"(,"video":"a","step":"Music","ok":false,"usd":0,"input_tokens":99})"
          "\n"
          R"({"at_ms":)" +
          std::to_string(day2) +
          R"(,"video":"b","step":"Music","run":"tune","ok":true,"usd":7})"
          "\n"
          R"({"at_ms":)" +
          std::to_string(day2) +
          R"(,"video":"b","ok":true,"usd":9,"dev":true})"
          "\n"
          "not json\n"
          R"({"at_ms":)" +
          std::to_string(day2) +
          R"(,"video":"a","ok":true,"usd":0.125})"
          "\n"
          R"({"at_ms":)" +
          std::to_string(day1 - 86'400'000) +
          R"(,"video":"b","step":"Clips","ok":true,"usd":1})"
          "\n");
  Ledger ledger(file);
  const auto today = Local::of(day2, 0);
  EXPECT_DOUBLE_EQ(ledger.spent("Music"), 0.75);
  EXPECT_DOUBLE_EQ(ledger.spent("Music", "a", today), 0.25);
  EXPECT_EQ(ledger.spent("Music", "b"), 0.0);
  EXPECT_EQ(ledger.tokens("Music", "a"), (Tokens{10, 1, 0, 0, 1}));
  EXPECT_EQ(ledger.per_run_usd("a", "Music"), 0.375);
  EXPECT_EQ(ledger.per_run_usd("b", "Clips"), std::nullopt);

  auto s = ledger.summary("a", today);
  EXPECT_DOUBLE_EQ(s.month_usd, 0.875);
  EXPECT_DOUBLE_EQ(s.today_usd, 0.375);
  EXPECT_EQ(s.by_day, (std::map<std::uint32_t, double>{{1, 0.5}, {2, 0.375}}));
  EXPECT_EQ(s.video_calls, 4u);  // the refused call counts, at 0
  EXPECT_EQ(s.by_step, (std::map<std::string, double>{{"?", 0.125}, {"Music", 0.75}}));
  EXPECT_FALSE(ledger.summary(std::nullopt, today).video_usd);

  EXPECT_FALSE(ledger.allowance(today));
  EXPECT_TRUE(ledger.may_spend(today));
  ledger.set_allowance(2000);
  EXPECT_EQ(ledger.allowance(today)->level, Level::Ok);
  ledger.set_allowance(875);
  EXPECT_EQ(ledger.may_spend(today).error(),
            "You're out of tokens: this month's 875 are used (875 used). New generations are "
            "stopped until next month; finished videos still export.");
  ledger.set_allowance(std::nullopt);
  EXPECT_TRUE(ledger.may_spend(today));
}

TEST_F(CostLedger, NothingSpentIsPositiveZero) {
  Ledger ledger(dir_ / "costs.jsonl");
  const double none = ledger.spent("Music");
  EXPECT_EQ(none, 0.0);
  EXPECT_FALSE(std::signbit(none));
  EXPECT_FALSE(std::signbit(ledger.spent("Music", "v", Local::of(0, 0))));
}

TEST_F(CostLedger, AStepRunsTwicePerVideoUntilAllowedMore) {
  const fs::path file = dir_ / "costs.jsonl";
  {
    Ledger ledger(file);
    ledger.record(
        CallLine{1, "v", "Music", "a", "anthropic", "", 1, 1, 0, 0, 0, 0, true, false, false, 0.1});
    ledger.record(
        CallLine{2, "v", "Music", "b", "anthropic", "", 1, 1, 0, 0, 0, 0, true, false, false, 0.1});
    EXPECT_TRUE(ledger.start_run("v", "Music", "a"));
    EXPECT_FALSE(ledger.would_start("v", "Music", "c"));
    EXPECT_EQ(ledger.start_run("v", "Music", "c").error(),
              "Music has already planned this video 2 times, so it didn't plan again "
              "automatically (to save cost). Try again to plan it once more.");
    EXPECT_TRUE(ledger.would_start("w", "Music", "c"));
    ledger.allow_more("v", "Music");
    EXPECT_TRUE(ledger.start_run("v", "Music", "c"));
  }
  // After a restart the allow line is replayed, and run c, which recorded no
  // call, is forgotten.
  Ledger again(file);
  EXPECT_TRUE(again.start_run("v", "Music", "d"));
  EXPECT_TRUE(again.start_run("v", "Music", "e"));
  EXPECT_FALSE(again.would_start("v", "Music", "f"));

  // A development ledger marks its calls, and they count nowhere.
  Ledger dev(dir_ / "dev.jsonl");
  dev.set_dev(true);
  dev.record(
      CallLine{1, "v", "Music", "x", "anthropic", "", 1, 1, 0, 0, 0, 0, true, false, false, 0.1});
  EXPECT_NE(get(dir_ / "dev.jsonl").find(R"("dev":true)"), std::string::npos);
  EXPECT_EQ(dev.spent("Music"), 0.0);
  EXPECT_TRUE(dev.would_start("v", "Music", "y"));
}

}  // namespace costs_test
