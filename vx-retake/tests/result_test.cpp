// Retake results from text and from the relay's parsed answers, with their
// exact messages, and as the retake stage writes them.

#include <gtest/gtest.h>

#include <string>

#include "vx_core/json.hpp"
#include "vx_retake/result_json.hpp"

namespace result_test {

using namespace vx_retake;
namespace json = vx_core::json;
using vx_core::schema::visual::VisualKind;

struct Case {
  std::string text;
  std::string want;
};

template <class T>
std::string text_err(std::string_view text) {
  auto r = json::parse_json_bytes<T>(text);
  return r ? "ok" : r.error().text();
}

template <class T>
std::string tree_err(std::string_view text) {
  auto v = json::parse(text);
  EXPECT_TRUE(v) << text;
  auto r = json::from_value<T>(v ? *v : json::Value());
  return r ? "ok" : r.error().text();
}

template <class T>
T ok(std::string_view text) {
  auto r = json::parse_json_bytes<T>(text);
  EXPECT_TRUE(r) << text << ": " << (r ? "" : r.error().text());
  return r ? *r : T{};
}

const std::string kUsage =
    R"({"calls":1,"input_tokens":2,"output_tokens":3,"cache_read_input_tokens":4,"cache_creation_input_tokens":5})";
const std::string kLeast = R"({"ranges":[{"first":0,"last":3,"label":"content","note":"kept"}],)"
                           R"("source":"llm","fallback_used":false,"warnings":[],"usage":)" +
                           kUsage + "}";

std::string least_with(std::string_view extra) {
  std::string s = kLeast;
  s.insert(s.size() - 1, extra);
  return s;
}

const char* kLabels =
    "expected one of `content`, `retake`, `stumble`, `filler`, `off_camera`, `reaction`, "
    "`false_start`, `repeated_cta`, `pre_roll`, `post_roll`, `visual`, `tighten`, "
    "`outside_clip`";

TEST(RetakeResult, LeastResultAndWriting) {
  auto r = ok<RetakeResult>(kLeast);
  EXPECT_EQ(r.ranges, (std::vector<Range>{{0, 3, Label::Content, "kept"}}));
  EXPECT_EQ(r.usage, (client::Usage{1, 2, 3, 4, 5}));
  EXPECT_FALSE(r.llm_model);
  EXPECT_TRUE(r.rules_ranges.empty() && r.suggest_spans.empty() && r.llm_ranges.empty() &&
              r.takes.empty() && r.visual_words.empty());
  EXPECT_EQ(
      *json::to_json(r, json::Layout::Compact),
      R"({"ranges":[{"first":0,"last":3,"label":"content","note":"kept"}],"source":"llm",)"
      R"("llm_model":null,"prompt_version":null,"fallback_used":false,"warnings":[],"usage":)" +
          kUsage + R"(,"rules_ranges":[],"suggest_spans":[]})");
  EXPECT_EQ(ok<RetakeResult>(*json::to_json(r)), r);

  r.llm_ranges = {{4, 9, Label::OffCamera, "looked away"}};
  r.takes = {{"Hi all", true, {{0, 2, "false start"}, {3, 5, "complete"}}}};
  r.visual_words = {{12, {VisualKind::FaceAway}}, {3, {VisualKind::Animal, VisualKind::Intrusion}}};
  const auto text = *json::to_json(r, json::Layout::Compact);
  EXPECT_NE(text.find(R"("visual_words":{"3":["animal","intrusion"],"12":["face_away"]})"),
            std::string::npos);
  EXPECT_NE(text.find(R"("takes":[{"line":"Hi all","unsure":true,"attempts":[{"first":0,)"),
            std::string::npos);
  EXPECT_EQ(ok<RetakeResult>(text), r);
  EXPECT_EQ(json::from_value<RetakeResult>(*json::to_value(r)), r);
}

TEST(RetakeResult, ReadingRules) {
  EXPECT_EQ(ok<RetakeResult>(least_with(R"(,"timing_ms":{"a":[1,null,{}]},"debug":true)")),
            ok<RetakeResult>(kLeast));
  EXPECT_EQ(ok<Range>(R"({"first":0,"last":1,"label":{"retake":null},"note":""})").label,
            Label::Retake);
  EXPECT_EQ(ok<TakeLine>(R"({"line":"x","attempts":[]})"), (TakeLine{"x", false, {}}));
  EXPECT_EQ(ok<TakeLine>(R"(["Hi",true,[[0,2,"full"]]])"),
            (TakeLine{"Hi", true, {{0, 2, "full"}}}));
  EXPECT_EQ(ok<Attempt>(R"({"first":0,"last":1,"kind":"anything at all"})").kind,
            "anything at all");
  // The array form may end after "usage"; the optional texts must be given.
  EXPECT_EQ(ok<RetakeResult>(R"([[],"rules",null,null,true,["w"],)" + kUsage + "]").source,
            Source::Rules);
  auto words = ok<RetakeResult>(least_with(R"(,"visual_words":{"7":["animal"]})"));
  EXPECT_EQ(words.visual_words.at(7), std::vector{VisualKind::Animal});

  Case text_cases[] = {
      {R"({"ranges":[],"source":"llm","fallback_used":false,"warnings":[]})",
       "missing field `usage` at line 1 column 64"},
      {R"({"first":0,"last":1,"label":"off-camera","note":""})",
       std::string("unknown variant `off-camera`, ") + kLabels + " at line 1 column 40"},
      {R"({"first":-1,"last":1,"label":"retake","note":""})",
       "invalid value: integer `-1`, expected u32 at line 1 column 11"},
      {R"({"first":4294967296,"last":1,"label":"retake","note":""})",
       "invalid value: integer `4294967296`, expected u32 at line 1 column 19"},
  };
  for (const auto& c : text_cases) {
    auto got = c.text.starts_with(R"({"first")") ? text_err<Range>(c.text)
                                                 : text_err<RetakeResult>(c.text);
    EXPECT_EQ(got, c.want) << c.text;
  }
  EXPECT_EQ(text_err<RetakeResult>(least_with(R"(,"visual_words":{"x":[]})")),
            "invalid value: expected key to be a number in quotes at line 1 column 249");
  EXPECT_EQ(text_err<TakeLine>(R"({"line":"x"})"), "missing field `attempts` at line 1 column 12");
  EXPECT_EQ(text_err<TakeLine>(R"(["Hi",[[0,2,"full"]]])"),
            "invalid type: sequence, expected a boolean at line 1 column 7");
  EXPECT_EQ(text_err<RetakeResult>(R"([[],"rules",true,["w"],)" + kUsage + "]"),
            "invalid type: boolean `true`, expected a string at line 1 column 16");
}

TEST(RetakeResult, FromTheRelaysAnswer) {
  // The least answer: no usage, model or prompt version.
  auto least = json::parse(
      R"({"ranges":[],"source":{"rules":null},"fallback_used":true,"warnings":[],"timing_ms":12})");
  auto r = read_cut_reply(*least);
  ASSERT_TRUE(r) << r.error().text();
  EXPECT_EQ(r->source, Source::Rules);
  EXPECT_EQ(r->usage, client::Usage{});
  EXPECT_FALSE(r->llm_model);
  EXPECT_FALSE(r->prompt_version);

  Case cases[] = {
      {R"({"ranges":[],"source":"llm","fallback_used":true})", "missing field `warnings`"},
      {R"({"ranges":[],"source":"ai","fallback_used":true,"warnings":[]})",
       "unknown variant `ai`, expected `llm` or `rules`"},
      {R"({"ranges":[{"first":3.0,"last":1,"label":"retake","note":""}],"source":"llm",)"
       R"("fallback_used":true,"warnings":[]})",
       "invalid type: floating point `3.0`, expected u32"},
      {R"({"ranges":[{"first":0,"last":1,"label":"keep","note":""}],"source":"llm",)"
       R"("fallback_used":true,"warnings":[]})",
       std::string("unknown variant `keep`, ") + kLabels},
      {R"({"ranges":[],"source":"llm","fallback_used":true,"warnings":[],"visual_words":{"12a":[]}})",
       "invalid value: expected key to be a number in quotes"},
      {R"({"ranges":[],"source":"llm","fallback_used":true,"warnings":[],"visual_words":{"-1":[]}})",
       "invalid value: integer `-1`, expected u32"},
      {R"({"ranges":[],"source":"llm","fallback_used":true,"warnings":[],)"
       R"("usage":{"calls":4294967296,"input_tokens":0,"output_tokens":0,)"
       R"("cache_read_input_tokens":0,"cache_creation_input_tokens":0}})",
       "invalid value: integer `4294967296`, expected u32"},
      {R"([])", "invalid length 0, expected struct RetakeResult with 12 elements"},
      {R"("x")", "invalid type: string \"x\", expected struct RetakeResult"},
  };
  for (const auto& c : cases) {
    auto v = json::parse(c.text);
    ASSERT_TRUE(v) << c.text;
    auto got = read_cut_reply(*v);
    EXPECT_EQ(got ? "ok" : got.error().text(), c.want) << c.text;
  }
  EXPECT_EQ(tree_err<Range>(R"([0,1,"retake","",5])"),
            "invalid length 5, expected fewer elements in array");
  EXPECT_EQ(tree_err<TakeLine>(R"(["Hi",true])"),
            "invalid length 2, expected struct TakeLine with 3 elements");
}

}  // namespace result_test
