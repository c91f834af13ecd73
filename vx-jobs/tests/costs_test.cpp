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

}  // namespace costs_test
