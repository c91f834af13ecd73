// AI answers checked against their window: the first problem named in its
// exact sentence, or the ranges and take lines read from it.

#include <gtest/gtest.h>

#include <fmt/format.h>

#include "vx_core/json.hpp"
#include "vx_retake/validate.hpp"

namespace validate_test {

namespace v = vx_retake::validate;
using vx_retake::Label;
using vx_retake::Range;

std::string problem(std::string_view answer, std::uint32_t first, std::uint32_t last) {
  auto parsed = vx_core::json::parse(answer);
  EXPECT_TRUE(parsed) << answer;
  auto r = v::validate(*parsed, first, last);
  if (auto* p = std::get_if<v::AnswerProblem>(&r)) {
    if (auto* m = std::get_if<v::AnswerProblem::Message>(&p->kind)) return m->text;
    auto s = std::get<v::AnswerProblem::StoppedEarly>(p->kind);
    return "stopped at " + std::to_string(s.end_word) + " of " + std::to_string(s.last_word);
  }
  return "ok";
}

std::string range(int first, int last, std::string_view action = "keep",
                  std::string_view label = "content") {
  return fmt::format(R"({{"first_word":{},"last_word":{},"action":"{}","label":"{}","note":"n"}})",
                     first, last, action, label);
}

TEST(AnswerValidation, FirstProblemInItsExactWords) {
  const std::string ok09 = "[" + range(0, 9) + "]";
  struct Case {
    std::string answer;
    std::string want;
  } cases[] = {
      {"[]", "the response is not a JSON object"},
      {R"({"ranges":[],"lines":[],"zz":1})", R"(unexpected top-level field "zz")"},
      {R"({"a\"b":1})", R"(unexpected top-level field "a\"b")"},
      {"{}", "\"ranges\" must be an array"},
      {R"({"ranges":{}})", "\"ranges\" must be an array"},
      {R"({"ranges":[],"lines":{}})", "\"lines\" must be an array"},
      {R"({"ranges":[],"lines":[1]})", "lines[0] is not an object"},
      {R"({"ranges":[],"lines":[{"line":"x","attempts":[],"why":1}]})",
       R"(lines[0] has an unexpected field "why")"},
      {R"({"ranges":[],"lines":[{"line":"x"}]})", "lines[0].attempts must be an array"},
      {R"({"ranges":[],"lines":[{"attempts":[7]}]})",
       "lines[0].attempts[0] needs integer first_word and last_word"},
      {R"({"ranges":[],"lines":[{"attempts":[{"first_word":1.0,"last_word":2}]}]})",
       "lines[0].attempts[0] needs integer first_word and last_word"},
      {R"({"ranges":[],"lines":[{"attempts":[{"first_word":3,"last_word":2}]}]})",
       "lines[0].attempts[0]: words 3-2 must be in order and inside words 0-9"},
      {R"({"ranges":[],"lines":[{"attempts":[{"first_word":3,"last_word":12}]}]})",
       "lines[0].attempts[0]: words 3-12 must be in order and inside words 0-9"},
      {R"({"ranges":[4]})", "ranges[0] is not an object"},
      {R"({"ranges":[{"confidence":1}]})", R"(ranges[0] has an unexpected field "confidence")"},
      {R"({"ranges":[{"first_word":3.0,"last_word":9}]})",
       "ranges[0] needs integer first_word and last_word"},
      {R"({"ranges":[{"first_word":-1,"last_word":9}]})",
       "ranges[0] needs integer first_word and last_word"},
      {R"({"ranges":[{"first_word":4294967296,"last_word":9}]})",
       "ranges[0] needs integer first_word and last_word"},
      {R"({"ranges":[{"first_word":0,"last_word":9}]})",
       "ranges[0].action is None; expected keep or cut"},
      {"{\"ranges\":[" + range(0, 9, " keep") + "]}",
       R"(ranges[0].action is Some(" keep"); expected keep or cut)"},
      {"{\"ranges\":[" + range(0, 9, "Keep\\tit") + "]}",
       R"(ranges[0].action is Some("keep\tit"); expected keep or cut)"},
      {"{\"ranges\":[" + range(0, 9, "KEEP", "tighten") + "]}",
       "ranges[0].label is not one of the schema's labels"},
      {"{\"ranges\":[" + range(0, 9, "keep", "retake") + "]}",
       "ranges[0]: \"keep\" goes with label \"content\" and \"cut\" with any other label"},
      {"{\"ranges\":[" + range(0, 9, "cut", "content") + "]}",
       "ranges[0]: \"keep\" goes with label \"content\" and \"cut\" with any other label"},
      {"{\"ranges\":[" + range(5, 4) + "]}", "ranges[0]: first_word 5 is after last_word 4"},
      {R"({"ranges":[]})", "ranges must end at word 9; they end at 0"},
      {"{\"ranges\":[" + range(0, 5) + "," + range(5, 9) + "]}",
       "ranges must cover words 0-9 contiguously in order; ranges[1] starts at 5 but 6 was "
       "expected"},
      {"{\"ranges\":[" + range(0, 4) + "," + range(6, 9) + "]}",
       "ranges must cover words 0-9 contiguously in order; ranges[1] starts at 6 but 5 was "
       "expected"},
      {"{\"ranges\":[" + range(0, 4) + "," + range(5, 7) + "]}", "stopped at 7 of 9"},
      {"{\"ranges\":[" + range(0, 4) + "," + range(5, 12) + "]}",
       "ranges must end at word 9; they end at 12"},
      {"{\"ranges\":" + ok09 + "}", "ok"},
      {"{\"ranges\":" + ok09 + R"(,"lines":[{"attempts":[[1,2]]}]})",
       "lines[0].attempts[0] needs integer first_word and last_word"},
  };
  for (const auto& c : cases) EXPECT_EQ(problem(c.answer, 0, 9), c.want) << c.answer;
  EXPECT_EQ(problem(R"({"ranges":[]})", 10, 20), "ranges must end at word 20; they end at 9");
  EXPECT_EQ(problem(R"({"ranges":[]})", 0, 5), "ranges must end at word 5; they end at 0");
}

TEST(AnswerValidation, ReadsRangesAndLines) {
  auto answer = vx_core::json::parse(
      R"({"lines":[{"line":"Hi all","unsure":true,"attempts":[
            {"first_word":10,"last_word":11,"kind":"False Start","extra":1},
            {"first_word":12,"last_word":14,"kind":"last complete"}]},
          {"attempts":[],"unsure":"yes"}],
         "ranges":[{"first_word":10,"last_word":11,"action":"CUT","label":" Off-Camera ",
                    "note":"  one   two  "},
                   {"first_word":12,"last_word":14,"action":"keep","label":"content",
                    "note":"a b c d e f g h i j k l m n o"}]})");
  auto r = v::validate(*answer, 10, 14);
  ASSERT_TRUE(std::holds_alternative<v::ValidatedAnswer>(r));
  const auto& got = std::get<v::ValidatedAnswer>(r);
  EXPECT_EQ(got.ranges, (std::vector<Range>{{10, 11, Label::OffCamera, "one two"},
                                            {12, 14, Label::Content, "a b c d e f g h i j k l"}}));
  ASSERT_EQ(got.lines.size(), 2u);
  EXPECT_EQ(got.lines[0].line, "Hi all");
  EXPECT_TRUE(got.lines[0].unsure);
  EXPECT_EQ(got.lines[0].attempts[0].kind, "false start");
  EXPECT_EQ(got.lines[1], (vx_retake::TakeLine{"", false, {}}));
  EXPECT_TRUE(got.warnings.empty());
  EXPECT_EQ(v::inconsistent(got), std::nullopt);
}

TEST(AnswerValidation, LabelNames) {
  EXPECT_EQ(v::parse_label(" Off-Camera "), Label::OffCamera);
  EXPECT_EQ(v::parse_label("off_camera"), Label::OffCamera);
  EXPECT_EQ(v::parse_label("PRE_ROLL"), Label::PreRoll);
  for (auto no : {"", "tighten", "outside_clip", "off camera", "pause"})
    EXPECT_EQ(v::parse_label(no), std::nullopt) << no;
}

TEST(AnswerValidation, RangesAgainstTheirOwnTakeLines) {
  v::ValidatedAnswer a;
  a.ranges = {{0, 4, Label::Content, ""}, {5, 6, Label::Content, ""}, {7, 14, Label::Retake, ""}};
  a.lines = {{"x", false, {{10, 14, "last complete"}, {3, 6, "false start"}}},
             {"y", false, {{8, 8, "last complete"}}}};
  EXPECT_EQ(v::inconsistent(a),
            "word 10 (an end of the last complete attempt 10-14) is cut; word 14 (an end of the "
            "last complete attempt 10-14) is cut; word 3 of the earlier attempt 3-6 (false start) "
            "is kept; word 8 (an end of the last complete attempt 8-8) is cut");
  a.lines = {{"x", true, {{3, 6, "false start"}}}};
  EXPECT_EQ(v::inconsistent(a), std::nullopt);  // unsure lines keep their earlier attempts

  a.lines.clear();
  for (std::uint32_t k = 7; k < 14; ++k) a.lines.push_back({"z", false, {{k, k, "last complete"}}});
  const auto many = v::inconsistent(a);
  ASSERT_TRUE(many);
  EXPECT_EQ(std::count(many->begin(), many->end(), ';'), 5);
  EXPECT_TRUE(many->ends_with("word 12 (an end of the last complete attempt 12-12) is cut"));
}

}  // namespace validate_test
