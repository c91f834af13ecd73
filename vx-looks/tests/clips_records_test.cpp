// The clip-finding records: candidates and their marks, the length range,
// tightening results and the clip record, and the small rules that make them.

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "record_support.hpp"
#include "vx_core/files.hpp"
#include "vx_core/json.hpp"
#include "vx_looks/clips_json.hpp"

namespace clips_records_test {

using namespace vx_jobs::clips;
using find::Candidate;
using find::Scores;
using job::ClipRecord;
using recs::outcome;
using tighten::Tightened;

constexpr std::string_view kScores =
    R"({"hook":4,"standalone":5,"single_idea":4,"payoff":2,"energy":3})";

std::string candidate_text(std::string_view more = "") {
  return R"({"first":3,"last":5,"w0":40,"w1":88,"start":1200,"end":16000,"topic":"Light",)"
         R"("hook_quote":"Stop buying gear","scores":)" +
         std::string(kScores) + R"(,"score":3.6,"kind":"hook","why":"It lands.")" +
         std::string(more) + "}";
}

TEST(ClipRecords, ReadFromText) {
  const std::string candidate_written =
      R"(= {"first":3,"last":5,"w0":40,"w1":88,"start":1200,"end":16000,"topic":"Light",)"
      R"("hook_quote":"Stop buying gear","scores":{"hook":4,"standalone":5,"single_idea":4,)"
      R"("payoff":2,"energy":3},"score":3.6,"kind":"hook","why":"It lands."})";
  const std::string length = R"({"min_s":13,"max_s":17,"target_s":15})";
  const std::string record_head =
      R"({"project":7,"index":2,"candidate":)" + candidate_text() + R"(,"length":)" + length;
  const std::string record_written =
      R"(= {"project":7,"index":2,"candidate":)" + candidate_written.substr(2) +
      R"(,"length":{"min_s":13.0,"max_s":17.0,"target_s":15.0},"tightened_by":"code",)"
      R"("tightened":null,"flags":[],"length_s":0.0})";
  recs::expect_outcomes({
      {&outcome<Scores>, std::string(kScores),
       R"(= {"hook":4,"standalone":5,"single_idea":4,"payoff":2,"energy":3})"},
      {&outcome<Scores>, R"({"hook":7,"standalone":0,"single_idea":3,"payoff":255,"energy":1})",
       R"(= {"hook":7,"standalone":0,"single_idea":3,"payoff":255,"energy":1})"},
      {&outcome<Scores>, R"({"hook":256})",
       "invalid value: integer `256`, expected u8 at line 1 column 11"},
      {&outcome<Scores>, R"({"hook":2.0})",
       "invalid type: floating point `2.0`, expected u8 at line 1 column 11"},
      {&outcome<Candidate>, candidate_text(), candidate_written},
      {&outcome<Candidate>, candidate_text(R"(,"reason":{"nested":[1,2]})"), candidate_written},
      {&outcome<Candidate>, R"({"first":3,"last":5,"w0":1.5})",
       "invalid type: floating point `1.5`, expected usize at line 1 column 28"},
      {&outcome<Candidate>, R"({"first":3,"last":5,"w0":-1})",
       "invalid value: integer `-1`, expected usize at line 1 column 27"},
      {&outcome<Candidate>, candidate_text().substr(0, candidate_text().find(R"(,"why")")) + "}",
       "missing field `why` at line 1 column 208"},
      {&outcome<Tightened>, R"({"keep":[40,41,45],"cuts":1,"est_s":14.5,"summary":"ums"})",
       R"(= {"keep":[40,41,45],"cuts":1,"est_s":14.5,"summary":"ums","hook":null})"},
      {&outcome<Tightened>, R"([[40],1,14.5,"ums",[44,45]])",
       R"(= {"keep":[40],"cuts":1,"est_s":14.5,"summary":"ums","hook":[44,45]})"},
      {&outcome<Tightened>, R"([[40],1,14.5,"ums"])",
       "invalid length 4, expected struct Tightened with 5 elements at line 1 column 19"},
      {&outcome<Tightened>, R"({"keep":[],"cuts":0,"est_s":0,"summary":"","hook":[44]})",
       "invalid length 1, expected a tuple of size 2 at line 1 column 54"},
      {&outcome<Tightened>, R"({"keep":[],"cuts":0,"est_s":0,"summary":"","hook":[44,45,46]})",
       "trailing characters at line 1 column 58"},
      {&outcome<Tightened>, "{}", "missing field `keep` at line 1 column 2"},
      {&outcome<ClipRecord>, "{}", "missing field `project` at line 1 column 2"},
      {&outcome<ClipRecord>, record_head + R"(,"tightened_by":"code"})", record_written},
      {&outcome<ClipRecord>, record_head + R"(,"tightened_by":"code","tightened":null})",
       record_written},
      {&outcome<ClipRecord>, R"([7,2,)" + candidate_text() + "," + length + R"(,"code"])",
       record_written},
      {&outcome<ClipRecord>, R"([7,2,)" + candidate_text() + "," + length + "]",
       "invalid length 4, expected struct ClipRecord with 8 elements at line 1 column 270"},
      {&outcome<ClipRecord>, R"({"project":7,"index":-2})",
       "invalid value: integer `-2`, expected u32 at line 1 column 23"},
      {&outcome<ClipRecord>, record_head + R"(,"tightened_by":"ai","tightened":{}})",
       "missing field `keep` at line 1 column 343"},
  });
}

TEST(ClipRecords, ClipFileIsWrittenPrettyAndReadsBack) {
  recs::TempDir dir;
  Candidate c = find::next_best(3, 5, 40, 88, 1200, 16000);
  ClipRecord record{7,
                    2,
                    c,
                    {13, 17, 15},
                    "ai",
                    Tightened{{40, 41, 45}, 2, 14.5, "Dropped the ums.", std::pair{44, 45}},
                    job::length_flags(17.6, {13, 17, 15}),
                    17.6};
  const auto file = dir.path() / "clip" / "clip.json";
  ASSERT_TRUE(vx_core::files::save_json(file, record));
  EXPECT_EQ(recs::read_file(file), recs::read_file(recs::golden("clip.json")));
  auto back = vx_core::files::load_json<ClipRecord>(file);
  ASSERT_TRUE(back);
  EXPECT_EQ(*back, record);
}

TEST(ClipRecords, MarksMakeTheScoreAndKind) {
  struct Row {
    Scores marks;
    double score;
    std::string kind;
  };
  const Row rows[] = {
      {{4, 5, 4, 2, 3}, 3.6, "hook"},        {{3, 3, 4, 4, 3}, 3.4, "payoff"},
      {{3, 3, 3, 3, 3}, 3.0, "hook"},        {{2, 3, 4, 4, 3}, 3.2, "payoff"},
      {{2, 1, 5, 4, 1}, 2.6, "single_idea"}, {{1, 1, 1, 1, 2}, 1.2, "hook"},
  };
  for (const auto& r : rows) {
    EXPECT_EQ(find::overall(r.marks), r.score);
    EXPECT_EQ(find::kind_of(r.marks), r.kind);
  }
  EXPECT_EQ(find::clamped(Scores{0, 6, 3, 255, 1}), (Scores{1, 5, 3, 5, 1}));
  EXPECT_EQ(find::clamp_mark(-4), 1);

  const Candidate rules = find::next_best(1, 2, 0, 9, 0, 500);
  EXPECT_EQ(rules.scores, (Scores{1, 1, 1, 1, 1}));
  EXPECT_EQ(rules.kind, "next_best");
  EXPECT_EQ(rules.why,
            "The next best moment: picked by the rules, as the AI found fewer strong ones.");
}

TEST(ClipRecords, LengthFlagsAndSummaries) {
  const text::LengthRange range{13, 17, 15};
  EXPECT_EQ(job::length_flags(17.5, range), std::vector<std::string>{});
  EXPECT_EQ(job::length_flags(17.51, range), std::vector<std::string>{"kept_longer"});
  EXPECT_EQ(job::length_flags(12.0, range), std::vector<std::string>{});
  EXPECT_EQ(job::length_flags(11.9, range), std::vector<std::string>{"kept_shorter"});

  const std::string ascii(250, 'a');
  EXPECT_EQ(tighten::cut_summary(ascii), std::string(200, 'a'));
  std::string accents;
  for (int i = 0; i < 201; ++i) accents += "é";
  EXPECT_EQ(tighten::cut_summary(accents).size(), 400u);  // 200 two-byte characters
  EXPECT_EQ(tighten::cut_summary("short"), "short");
}

TEST(ClipRecords, TighteningOutsideItsClipIsRefused) {
  struct Row {
    Tightened t;
    std::string want;
  };
  const Row rows[] = {
      {{{40, 41, 88}, 1, 9, "", std::pair{40, 41}}, "ok"},
      {{{39, 41}, 1, 9, "", std::nullopt},
       "The tightening keeps word 39, which is not in the clip (words 40 to 88)."},
      {{{40, 89}, 1, 9, "", std::nullopt},
       "The tightening keeps word 89, which is not in the clip (words 40 to 88)."},
      {{{40, 45, 45}, 1, 9, "", std::nullopt}, "The tightening keeps word 45 after word 45."},
      {{{40}, 1, 9, "", std::pair{50, 99}},
       "The tightening's hook runs from word 50 to word 99, which is not in the clip (words 40 "
       "to 88)."},
      {{{40}, 1, 9, "", std::pair{50, 49}},
       "The tightening's hook runs from word 50 to word 49, which is not in the clip (words 40 "
       "to 88)."},
  };
  for (const auto& r : rows) {
    auto checked = tighten::check_words(r.t, 40, 88);
    EXPECT_EQ(checked ? "ok" : checked.error(), r.want);
  }
}

TEST(ClipRecords, AnswersAndSentenceNames) {
  const std::pair<std::uint32_t, std::uint32_t> taken[] = {{5, 123}, {1000, 1002}};
  EXPECT_EQ(find::taken_labels(taken), (std::vector<std::string>{"s005-s123", "s1000-s1002"}));

  const std::string raw =
      R"({"start_id":"s001","end_id":"s004","first_words":"So","last_words":"done",)"
      R"("hook_quote":"So","topic":"t","scores":)" +
      std::string(kScores) + R"(,"reason":"r","note":1})";
  const std::string no_scores =
      R"({"start_id":"s001","end_id":"s004","first_words":"So","last_words":"done",)"
      R"("hook_quote":"So","topic":"t","reason":"r"})";
  const std::string numbered = R"({"start_id":2,"end_id":"s004","first_words":"So",)"
                               R"("last_words":"done","hook_quote":"So","topic":"t","scores":)" +
                               std::string(kScores) + R"(,"reason":"r"})";
  auto read = find::read_candidates(
      recs::tree(R"({"candidates":[)" + raw + "," + no_scores + "," + numbered + "," + raw + "]}"));
  ASSERT_EQ(read.size(), 2u);
  EXPECT_EQ(read[0].end_id, "s004");
  EXPECT_EQ(read[1], read[0]);
  EXPECT_TRUE(find::read_candidates(recs::tree(R"({"other":[]})")).empty());
  EXPECT_TRUE(find::read_candidates(recs::tree(R"({"candidates":{}})")).empty());

  struct Row {
    std::string_view id;
    std::optional<std::uint32_t> want;
  };
  const Row rows[] = {{"s001", 1},
                      {"s12", 12},
                      {"s012", 12},
                      {"s013", std::nullopt},
                      {"s000", std::nullopt},
                      {"12", std::nullopt},
                      {"s", std::nullopt},
                      {"s1x", std::nullopt},
                      {"s-1", std::nullopt}};
  for (const auto& r : rows) EXPECT_EQ(find::claimed_sentence(r.id, 12), r.want) << r.id;
}

}  // namespace clips_records_test
