// The corpus of real clips: its records, loading with the registry beside
// it, saving, and the approve and not-right verdicts.

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "support.hpp"
#include "vx_core/json.hpp"
#include "vx_core/schema/plan.hpp"
#include "vx_jobs/real_corpus.hpp"
#include "vx_jobs/real_corpus_json.hpp"

namespace real_corpus_test {

using namespace vx_jobs::real_corpus;
using namespace support;
namespace fs = std::filesystem;
namespace json = vx_core::json;

Versions v1() {
  return {"r1|last-take-v20+second-sign-v1|rule-engine-v6|policy-v4", "planner-v16", "1.0.4"};
}

Snapshot sample_snapshot(std::int64_t at_ms) {
  return {at_ms, 450,  v1(), {{0, 4}, {9, 12}}, {{5, 8}}, {{1.5, 2.25, "retake", true}},
          10.5,  12.0, 13};
}

const std::string kSnapshot =
    R"({"at_ms":1000,"cap_ms":450,"versions":{"retake":"r","planner":"p","app":"a"},)"
    R"("kept_words":[[0,4]],"cut_words":[],"cuts":[],"kept_s":12,"duration_s":12.5,"words":5})";

using CorpusFiles = TempDir;

TEST(RealCorpusJson, ReadingRules) {
  EXPECT_EQ(ok<Corpus>("{}"), Corpus{});
  EXPECT_EQ(ok<Corpus>("[]"), Corpus{});
  const Snapshot snap = ok<Snapshot>(kSnapshot);
  EXPECT_EQ(snap.kept_s, 12.0);
  EXPECT_EQ(snap.kept_words, (std::vector<WordRun>{{0, 4}}));
  const Clip clip = ok<Clip>(R"({"media_blake3":"b","path":"/c.mov","name":"c","hand":1})");
  EXPECT_EQ(clip, (Clip{"b", "/c.mov", "c", {}, {}, {}}));
  EXPECT_EQ(ok<Clip>(R"(["b","/c.mov","c"])"), clip);
  const Issue issue =
      ok<Issue>(R"({"at_ms":5,"versions":{"retake":"r","planner":"p","app":"a"},"status":"closed",)"
                R"("fixed_at_ms":null})");
  EXPECT_EQ(issue.status, "closed");
  EXPECT_EQ(issue.fixed_at_ms, std::nullopt);
  const Case snapshots[] = {
      {with(kSnapshot, R"(,"words":5)", ""), "missing field `words` at line 1 column 153"},
      {with(kSnapshot, R"("words":5)", R"("words":4294967296)"),
       "invalid value: integer `4294967296`, expected u32 at line 1 column 171"},
  };
  for (const auto& c : snapshots) EXPECT_EQ(err<Snapshot>(c.text), c.want) << c.text;
  const Case cases[] = {
      {R"({"speakers":{"ann":"held_out"}})",
       "unknown variant `held_out`, expected `tune` or `heldout` at line 1 column 29"},
      {R"({"speakers":{"ann":"tuning"}})",
       "unknown variant `tuning`, expected `tune` or `heldout` at line 1 column 27"},
      {R"({"clips":[],"clips":[]})", "duplicate field `clips` at line 1 column 19"},
      {R"({"clips":[["b","p"]]})",
       "invalid length 2, expected struct Clip with 6 elements at line 1 column 19"},
  };
  for (const auto& c : cases) EXPECT_EQ(err<Corpus>(c.text), c.want) << c.text;
  EXPECT_EQ(err<Issue>(R"([null,null,5,["r","p","a"]])"),
            "invalid length 4, expected struct Issue with 6 elements at line 1 column 27");
}

TEST_F(CorpusFiles, SavedWithTheNoteAndWhatWasRead) {
  const fs::path file = dir_ / "corpus" / "real_clip_corpus.json";
  EXPECT_EQ(default_path(dir_ / "corpus"), file);
  EXPECT_EQ(load(file), Corpus{});
  write(file, R"({"_comment":"old","speakers":{"ann":"heldout"},"clips":[)"
              R"({"media_blake3":"b1","path":"/a.mov","name":"a","speaker":"ann","extra":true,)"
              R"("not_right":[{"note":null,"time_s":null,"at_ms":7,)"
              R"("versions":{"retake":"r","planner":"p","app":"a"},"status":"open"}]}]})");
  Corpus corpus = load(file);
  EXPECT_EQ(corpus.speakers.at("ann"), Split::Heldout);
  EXPECT_EQ(corpus.clips.at(0).speaker, "ann");
  ASSERT_TRUE(save(file, corpus));
  EXPECT_EQ(read(file), golden("real_clip_corpus.json"));
  // Speakers and each clip's speaker come back from what was written.
  Corpus again = load(file);
  EXPECT_EQ(again.speakers, corpus.speakers);
  EXPECT_EQ(again.clips, corpus.clips);

  Corpus empty;
  ASSERT_TRUE(save(file, empty));
  EXPECT_EQ(read(file),
            "{\n  \"_comment\": \"" + std::string(kComment) + "\",\n  \"clips\": []\n}\n");
}

TEST_F(CorpusFiles, ADamagedCorpusIsKeptWhenTheNextVerdictIsSaved) {
  const fs::path file = dir_ / "real_clip_corpus.json";
  const std::string damaged = R"({"clips":[{"media_blake3":"b","path":"p"}]})";
  write(file, damaged);
  Corpus corpus = load(file);
  EXPECT_TRUE(corpus.clips.empty());
  approve(corpus, "b2", "/b.mov", "b", sample_snapshot(1));
  ASSERT_TRUE(save(file, corpus));
  EXPECT_EQ(set_aside_copy(file), damaged);
}

TEST_F(CorpusFiles, TheRegistryNamesTheRawRecordings) {
  const fs::path file = dir_ / "real_clip_corpus.json";
  write(dir_ / "pairs" / "registry.json",
        R"([{"raw_name":"day1/a.mov","raw_blake3":"h1"},{"raw_blake3":"h2"},)"
        R"({"raw_name":3,"raw_blake3":4},"x"])");
  EXPECT_EQ(load(file).registered,
            (std::vector<std::pair<std::string, std::string>>{{"h1", "day1/a.mov"}, {"h2", ""}}));
  write(dir_ / "pairs" / "registry.json", R"({"raw_name":"a","raw_blake3":"h1"})");
  EXPECT_TRUE(load(file).registered.empty());
  const std::vector<json::Value> entries{json::parse(R"({"raw_name":"a"})").value(),
                                         json::parse(R"({"raw":"b"})").value(),
                                         json::parse("7").value()};
  EXPECT_EQ(registry_raws(entries), (std::vector<std::string>{"a", "", ""}));
}

TEST(RealCorpus, Verdicts) {
  Corpus corpus;
  not_right(corpus, "b1", "/a.mov", "a", "too tight", 2.5, 100, v1());
  not_right(corpus, "b1", "/a.mov", "a", std::nullopt, std::nullopt, 110, v1());
  // The same time replaces the open issue; absent times count as the same.
  not_right(corpus, "b1", "/a.mov", "a", "tighter", 2.5, 120, v1());
  not_right(corpus, "b1", "/a.mov", "a", "again", std::nullopt, 130, v1());
  ASSERT_EQ(corpus.clips.size(), 1u);
  auto& issues = corpus.clips[0].not_right;
  ASSERT_EQ(issues.size(), 2u);
  EXPECT_EQ(issues[0].note, "tighter");
  EXPECT_EQ(issues[1].note, "again");
  issues.push_back({"", 1.0, 5, v1(), "closed", std::nullopt});
  approve(corpus, "b1", "/moved.mov", "renamed", sample_snapshot(500));
  EXPECT_EQ(corpus.clips[0].path, "/moved.mov");
  EXPECT_EQ(corpus.clips[0].approved, sample_snapshot(500));
  EXPECT_EQ(issues[0].status, "fixed");
  EXPECT_EQ(issues[0].fixed_at_ms, 500);
  EXPECT_EQ(issues[2].status, "closed");
  EXPECT_EQ(issues[2].fixed_at_ms, std::nullopt);
  not_right(corpus, "b1", "/moved.mov", "renamed", std::nullopt, 9.0, 600, v1());
  EXPECT_EQ(corpus.clips[0].approved, std::nullopt);
}

TEST(RealCorpus, SnapshotCuts) {
  namespace plan = vx_core::schema::plan;
  std::vector<plan::Cut> cuts(3);
  cuts[0].a_in = {24000};
  cuts[0].a_out = {36000};
  cuts[0].label = plan::CutLabel::PreRoll;
  cuts[1].a_in = {1};
  cuts[1].a_out = {48024};
  cuts[1].label = plan::CutLabel::Retake;
  cuts[1].enabled = false;
  cuts[2].label = plan::CutLabel::OffCamera;
  EXPECT_EQ(snapshot_cuts(cuts, 48000), (std::vector<Cut>{{0.5, 0.75, "preroll", true},
                                                          {0.0, 1.001, "retake", false},
                                                          {0.0, 0.0, "offcamera", true}}));
}

}  // namespace real_corpus_test
