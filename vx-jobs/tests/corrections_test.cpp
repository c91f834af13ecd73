// The corrections log: one compact line per correction, read line by line,
// appended and changed in place without losing lines.

#include <gtest/gtest.h>
#include <sys/stat.h>

#include <cmath>
#include <thread>

#include "job_files.hpp"
#include "vx_core/json.hpp"
#include "vx_jobs/corrections.hpp"
#include "vx_jobs/corrections_json.hpp"
#include "vx_jobs/real_corpus_json.hpp"

namespace corrections_test {

using namespace vx_core;
using namespace vx_jobs::corrections;
using namespace job_files;
using vx_jobs::real_corpus::Versions;

const Versions kVersions = Versions::now("retake-prompt-v7", true);

Correction minimal(std::string id) {
  Correction c;
  c.id = std::move(id);
  c.at_ms = 1718000000000;
  c.media_blake3 = "9f2c";
  c.clip = "take.mov";
  c.action = Action::Note;
  c.text = "";
  c.app.labels = {};
  c.versions = kVersions;
  return c;
}

Correction full() {
  Correction c = minimal("18ff-1");
  c.action = Action::Trim;
  c.words = std::array<std::uint32_t, 2>{4, 7};
  c.text = "so as I said";
  c.start_s = 1.5;
  c.end_s = 2.25;
  c.delta_ms = -120.5;
  c.app = {{"retake", "content"}, "llm", "retake", "llm", 2};
  c.tag = "timing";
  c.trim = Trim{"start", "in"};
  c.tags = {"x"};
  c.forced_tight = true;
  c.tight_cuts = {{1.5, 2.25}};
  c.slide = json::parse(R"({"op":"set","b":[1,2.5],"a":null})").value();
  c.undone = true;
  return c;
}

// A line with one member's text replaced.
std::string replacing(std::string line, std::string_view from, std::string_view to) {
  line.replace(line.find(from), from.size(), to);
  return line;
}

TEST(CorrectionJson, LinesReadAndWrite) {
  const std::string bare = compact(minimal("a-0"));
  EXPECT_EQ(
      bare,
      R"({"id":"a-0","at_ms":1718000000000,"media_blake3":"9f2c","clip":"take.mov",)"
      R"("action":"note","words":null,"text":"","start_s":0.0,"end_s":0.0,)"
      R"("app":{"labels":[],"source":null,"cut_label":null,"cut_origin":null},)"
      R"("versions":{"retake":"retake-prompt-v7|last-take-v20+second-sign-v1|rule-engine-v6|policy-v4",)"
      R"("planner":"planner-v17","app":"1.0.4"},"tag":null,"undone":false})");
  const std::string all = compact(full());
  EXPECT_EQ(json::parse_json_text<Correction>(all), full());
  // The slide edit is kept as a value: its object keys in byte order.
  EXPECT_NE(all.find(R"("slide":{"a":null,"b":[1,2.5],"op":"set"})"), std::string::npos);

  struct Case {
    std::string line;
    std::string want;
  } cases[] = {
      {replacing(bare, R"("words":null,)", ""), "ok"},
      {replacing(bare, R"("id":"a-0",)", R"("id":"a-0","later":{"x":[1]},)"), "ok"},
      {replacing(bare, "1718000000000", "-5"), "ok"},
      {replacing(bare, R"("note")", R"("split")"),
       "unknown variant `split`, expected one of `cut`, `restore`, `nudge`, `reset`, `shorten`, "
       "`trim`, `note`, `slide` at line 1 column 90"},
      {replacing(bare, R"("cut_origin":null)", R"("cut_origin":null,"plan_dropped":-1)"),
       "invalid value: integer `-1`, expected usize at line 1 column 224"},
      {replacing(bare, R"("tag":null)", R"("tag":null,"tight_cuts":[[1,2,3]])"),
       "trailing characters at line 1 column 372"},
      {replacing(bare, R"(,"app":"1.0.4")", ""), "missing field `app` at line 1 column 326"},
      {replacing(bare, R"("text":"")", R"("text":null)"),
       "invalid type: null, expected a string at line 1 column 114"},
      {R"(["i",1,"b","c","cut",null,"t",0,1,null,[[],null,null,null],["r","p","a"]])", "ok"},
      {R"(["i",1,"b","c","cut",null,"t",0,1,null,[[],null,null],["r","p","a"]])",
       "invalid length 3, expected struct AppCall with 5 elements at line 1 column 53"},
      {R"(["i",1,"b","c","cut",null,"t",0,1,null,[[],null,null,null]])",
       "invalid length 11, expected struct Correction with 19 elements at line 1 column 59"},
      {R"(["i",1,"b","c","cut",null,"t",0,1,null,[[],null,null,null],["r","p"]])",
       "invalid length 2, expected struct Versions with 3 elements at line 1 column 68"},
      {R"(["i",1,"b","c","cut",null,"t",0,1,null,[[],null,null,null],["r","p","a"],null,["start"]])",
       "invalid length 1, expected struct Trim with 2 elements at line 1 column 87"},
      {"", "EOF while parsing a value at line 1 column 0"},
  };
  for (const auto& c : cases) EXPECT_EQ(read_error<Correction>(c.line), c.want) << c.line;

  auto no_words = json::parse_json_text<Correction>(replacing(bare, R"("words":null,)", ""));
  ASSERT_TRUE(no_words);
  EXPECT_EQ(compact(*no_words), bare);
  auto slide = json::parse_json_text<Correction>(
      replacing(bare, R"("tag":null)", R"("tag":null,"slide":null)"));
  ASSERT_TRUE(slide);
  EXPECT_FALSE(slide->slide);
  auto extra = json::parse_json_text<Versions>(R"({"app":"a","planner":"p","retake":"r","z":1})");
  ASSERT_TRUE(extra);
  EXPECT_EQ(compact(*extra), R"({"retake":"r","planner":"p","app":"a"})");
}

TEST(CorrectionJson, SmallHelpers) {
  EXPECT_EQ(log_path("/data/jobs.db"), fs::path("/data/corrections.jsonl"));
  EXPECT_EQ(log_path("jobs.db"), fs::path("corrections.jsonl"));
  for (auto [ms, day] : {std::pair<std::int64_t, std::string>{0, "1970-01-01"},
                         {951782400000, "2000-02-29"},
                         {951868799999, "2000-02-29"},
                         {-1, "1969-12-31"},
                         {1718000000000, "2024-06-10"}})
    EXPECT_EQ(date(ms), day) << ms;
  EXPECT_GT(now_ms(), 1700000000000);
  const std::string a = next_id(0x18ff), b = next_id(0x18ff);
  ASSERT_TRUE(a.starts_with("18ff-"));
  EXPECT_EQ(std::stoull(b.substr(5), nullptr, 16), std::stoull(a.substr(5), nullptr, 16) + 1);
  EXPECT_EQ(kVersions.planner, "planner-v17");
  EXPECT_EQ(Versions::now("p", false).retake,
            "p|last-take-v20+second-sign-v1|rule-engine-v6|no-policy");
}

class CorrectionsLog : public TempDir {};

TEST_F(CorrectionsLog, AppendsMatchTheGoldenLogAndLoadBack) {
  const fs::path log = log_path(dir_ / "data" / "jobs.db");
  ASSERT_TRUE(append(log, minimal("a-0")));
  ASSERT_TRUE(append(log, full()));
  EXPECT_EQ(get(log), golden("corrections.jsonl"));
  EXPECT_EQ(load(log), (std::vector{minimal("a-0"), full()}));
  EXPECT_TRUE(load(dir_ / "none.jsonl").empty());
  EXPECT_TRUE(load(dir_).empty());
}

TEST_F(CorrectionsLog, LinesThatDoNotReadAreSkippedAndKept) {
  const fs::path log = dir_ / "corrections.jsonl";
  const std::string damaged = R"({"id":"d-1","action":"split"})";
  const std::string other =
      replacing(compact(minimal("b-2")), R"("id":"b-2",)", R"("id":"b-2","z":1,)");
  put(log, "\n" + damaged + "\nplain text\r\n" + compact(minimal("a-0")) + "\r\n" + other + "\n");
  auto loaded = load(log);
  ASSERT_EQ(loaded.size(), 2u);
  EXPECT_EQ(loaded[0].id, "a-0");
  EXPECT_EQ(loaded[1].id, "b-2");

  // Changing one record rewrites its line only; every other line stays as it was.
  auto changed = update(log, "a-0", [](Correction& c) { c.tag = "clipped_word"; });
  ASSERT_TRUE(changed);
  EXPECT_TRUE(*changed);
  Correction tagged = minimal("a-0");
  tagged.tag = "clipped_word";
  EXPECT_EQ(get(log), "\n" + damaged + "\nplain text\r\n" + compact(tagged) + "\n" + other + "\n");

  const std::string before = get(log);
  auto missing = update(log, "zz", [](Correction& c) { c.undone = true; });
  ASSERT_TRUE(missing);
  EXPECT_FALSE(*missing);
  EXPECT_EQ(get(log), before);
  auto no_log = update(dir_ / "none" / "corrections.jsonl", "a-0", [](Correction&) {});
  ASSERT_TRUE(no_log);
  EXPECT_FALSE(*no_log);
}

TEST_F(CorrectionsLog, AnUnfinishedLastLineDoesNotSwallowTheNextRecord) {
  const fs::path log = dir_ / "corrections.jsonl";
  put(log, compact(minimal("a-0")) + "\n{\"id\":\"torn");
  ASSERT_TRUE(append(log, minimal("b-1")));
  auto loaded = load(log);
  ASSERT_EQ(loaded.size(), 2u);
  EXPECT_EQ(loaded[1].id, "b-1");
  EXPECT_NE(get(log).find("{\"id\":\"torn\n"), std::string::npos);
}

TEST_F(CorrectionsLog, ChangesNeverLoseLinesAppendedMeanwhile) {
  const fs::path log = dir_ / "data" / "corrections.jsonl";
  ASSERT_TRUE(append(log, minimal("first")));
  constexpr int kWriters = 4, kEach = 40;
  std::vector<std::thread> writers;
  for (int w = 0; w < kWriters; ++w)
    writers.emplace_back([&log, w] {
      for (int i = 0; i < kEach; ++i)
        EXPECT_TRUE(append(log, minimal(std::to_string(w) + "-" + std::to_string(i))));
    });
  std::thread tagger([&log] {
    for (int i = 0; i < 60; ++i) {
      auto r = update(log, "first", [i](Correction& c) { c.undone = i % 2 == 0; });
      EXPECT_TRUE(r && *r);
    }
  });
  for (auto& t : writers) t.join();
  tagger.join();
  auto loaded = load(log);
  EXPECT_EQ(loaded.size(), 1u + kWriters * kEach);
  EXPECT_EQ(loaded.at(0).id, "first");
  EXPECT_FALSE(loaded.at(0).undone);
}

TEST_F(CorrectionsLog, NoOtherUserMayWriteTheLog) {
  const mode_t old = ::umask(0);
  const fs::path log = dir_ / "data" / "deep" / "corrections.jsonl";
  auto appended = append(log, minimal("a-0"));
  auto changed = update(log, "a-0", [](Correction& c) { c.undone = true; });
  ::umask(old);
  ASSERT_TRUE(appended);
  ASSERT_TRUE(changed && *changed);
  struct stat st {};
  ASSERT_EQ(::stat(log.c_str(), &st), 0);
  EXPECT_EQ(st.st_mode & 0777, 0600u);
  ASSERT_EQ(::stat(log.parent_path().c_str(), &st), 0);
  EXPECT_EQ(st.st_mode & 0777, 0700u);
  ASSERT_EQ(::stat((dir_ / "data").c_str(), &st), 0);
  EXPECT_EQ(st.st_mode & 0777, 0700u);
}

TEST_F(CorrectionsLog, RefusedAppends) {
  put(dir_ / "data", "a file where the folder should be");
  auto refused = append(dir_ / "data" / "corrections.jsonl", minimal("a-0"));
  ASSERT_FALSE(refused);
  EXPECT_EQ(refused.error().step, "creating the folder");

  // A float that is not finite would make its line unreadable: refused.
  Correction c = minimal("n-0");
  c.start_s = NAN;
  const fs::path log = dir_ / "corrections.jsonl";
  auto nan = append(log, c);
  ASSERT_FALSE(nan);
  EXPECT_EQ(nan.error().step, "checking the record");
  EXPECT_FALSE(fs::exists(log));
}

}  // namespace corrections_test
