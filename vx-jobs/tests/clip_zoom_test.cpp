// Clip zooms as the layers document stores them and as the application core
// reads them from value trees: one table of outcomes for both readers.

#include <gtest/gtest.h>

#include <string>

#include "job_files.hpp"
#include "vx_core/json.hpp"
#include "vx_jobs/motion_json.hpp"

namespace clip_zoom_test {

using namespace vx_jobs::motion;
using namespace job_files;
namespace json = vx_core::json;

// The outcome from text (with its position) and from a parsed value tree.
template <class T>
std::pair<std::string, std::string> both(std::string_view text) {
  auto v = json::parse(text);
  EXPECT_TRUE(v) << text;
  auto r = json::from_value<T>(v ? *v : json::Value());
  return {read_error<T>(text), r ? "ok" : r.error().message};
}

const std::string kKeep = R"({"a_in":0,"a_out":48000,"v_in_pts":0,"v_out_pts":1001})";
const std::string kPart =
    R"({"kind":"punch","amount_pct":120,"start":0,"end":30,"keys":[{"at":0,"v":1,"ease":true}]})";

TEST(ClipZoomJson, ReadsTheSameFromTextAndValues) {
  ClipZoom want{{vx_core::time::SampleTime{0}, vx_core::time::SampleTime{48000}, 0, 1001},
                0,
                {{Kind::Punch, 120, 0, 30, {{0, 1.0, true, false}}, {}}}};
  for (const std::string& text :
       {R"({"keep":)" + kKeep + R"(,"zooms":[)" + kPart + "]}",
        R"({"note":[1],"zooms":[)" + kPart + R"(],"keep":)" + kKeep + "}",
        std::string("[[0,48000,0,1001],0,[[\"punch\",120,0,30,[[0,1,true]]]]]")}) {
    auto text_read = json::parse_json_bytes<ClipZoom>(text);
    ASSERT_TRUE(text_read) << text << ": " << text_read.error().text();
    EXPECT_EQ(*text_read, want) << text;
    EXPECT_EQ(json::from_value<ClipZoom>(*json::parse(text)).value(), want) << text;
  }

  auto full = json::parse_json_bytes<ClipZoom>(
      R"({"keep":)" + kKeep +
      R"(,"from":-12,"zooms":[{"kind":"custom","amount_pct":4294967295,"start":-5,"end":5,)"
      R"("keys":[{"at":1,"v":1.5,"ease":false,"linear":true,"x":null}],)"
      R"("faces":[[0.1,0.2,0.3,0.4],[0,0,1,1]],"extra":{}}]})");
  ASSERT_TRUE(full) << full.error().text();
  EXPECT_EQ(full->from, -12);
  const ClipZoomPart& p = full->zooms.at(0);
  EXPECT_EQ(p.kind, Kind::Custom);
  EXPECT_EQ(p.amount_pct, 4294967295u);
  EXPECT_EQ(p.keys, (std::vector<Key>{{1, 1.5, false, true}}));
  EXPECT_EQ(p.faces, (std::vector<FaceBox>{{0.1, 0.2, 0.3, 0.4}, {0, 0, 1, 1}}));

  // Written with every key in declaration order; read back equal.
  const std::string written = compact(*full);
  EXPECT_EQ(written, R"({"keep":{"a_in":0,"a_out":48000,"v_in_pts":0,"v_out_pts":1001},"from":-12,)"
                     R"("zooms":[{"kind":"custom","amount_pct":4294967295,"start":-5,"end":5,)"
                     R"("keys":[{"at":1,"v":1.5,"ease":false,"linear":true}],)"
                     R"("faces":[[0.1,0.2,0.3,0.4],[0.0,0.0,1.0,1.0]]}]})");
  EXPECT_EQ(json::parse_json_bytes<ClipZoom>(written).value(), *full);
  EXPECT_EQ(json::from_value<ClipZoom>(*json::to_value(*full)).value(), *full);
}

TEST(ClipZoomJson, RefusalTexts) {
  const std::string kinds = "expected one of `push`, `punch`, `slow`, `list`, `custom`";
  struct Case {
    std::string text;
    std::string from_text;
    std::string from_value;
  } cases[] = {
      {R"({"zooms":[]})", "missing field `keep` at line 1 column 12", "missing field `keep`"},
      {R"({"keep":)" + kKeep + "}", "missing field `zooms` at line 1 column 63",
       "missing field `zooms`"},
      {R"({"keep":)" + kKeep + R"(,"zooms":null})",
       "invalid type: null, expected a sequence at line 1 column 75",
       "invalid type: null, expected a sequence"},
      {R"({"keep":)" + kKeep + R"(,"from":null,"zooms":[]})",
       "invalid type: null, expected i64 at line 1 column 74", "invalid type: null, expected i64"},
      {R"({"keep":{"a_in":0,"a_out":1,"v_in_pts":0,"v_out_pts":1,"x":0},"zooms":[]})",
       "unknown field `x`, expected one of `a_in`, `a_out`, `v_in_pts`, `v_out_pts` at line 1 "
       "column 58",
       "unknown field `x`, expected one of `a_in`, `a_out`, `v_in_pts`, `v_out_pts`"},
      {"[]", "invalid length 0, expected struct ClipZoom with 3 elements at line 1 column 2",
       "invalid length 0, expected struct ClipZoom with 3 elements"},
      {"[[0,1,0,1],0]",
       "invalid length 2, expected struct ClipZoom with 3 elements at line 1 "
       "column 13",
       "invalid length 2, expected struct ClipZoom with 3 elements"},
      {R"({"keep":[0,1,0,1],"zooms":[{"kind":"zoom"}]})",
       "unknown variant `zoom`, " + kinds + " at line 1 column 41",
       "unknown variant `zoom`, " + kinds},
      {R"({"keep":[0,1,0,1],"zooms":[{"amount_pct":1,"start":0,"end":1,"keys":[]}]})",
       "missing field `kind` at line 1 column 71", "missing field `kind`"},
      {R"({"keep":[0,1,0,1],"zooms":[{"kind":"push","start":0,"end":1,"keys":[]}]})",
       "missing field `amount_pct` at line 1 column 70", "missing field `amount_pct`"},
      {R"({"keep":[0,1,0,1],"zooms":[{"kind":"push","amount_pct":1,"start":0,"end":1}]})",
       "missing field `keys` at line 1 column 75", "missing field `keys`"},
      {R"({"keep":[0,1,0,1],"zooms":[["push",1,0,1]]})",
       "invalid length 4, expected struct ClipZoomPart with 6 elements at line 1 column 41",
       "invalid length 4, expected struct ClipZoomPart with 6 elements"},
      {R"({"keep":[0,1,0,1],"zooms":[["push",-5,0,1,[]]]})",
       "invalid value: integer `-5`, expected u32 at line 1 column 37",
       "invalid value: integer `-5`, expected u32"},
      {R"({"keep":[0,1,0,1],"zooms":[["push",1,0,1,[],[[0.1,0.2,0.3]]]]})",
       "invalid length 3, expected an array of length 4 at line 1 column 58",
       "invalid length 3, expected an array of length 4"},
      {R"({"keep":[0,1,0,1],"zooms":[["push",1,0,1,[],[[0.1,0.2,0.3,"x"]]]]})",
       "invalid type: string \"x\", expected f64 at line 1 column 61",
       "invalid type: string \"x\", expected f64"},
      {R"({"keep":[0,1,0,1],"zooms":[["push",1,0,1,[],[0.1]]]})",
       "invalid type: floating point `0.1`, expected an array of length 4 at line 1 column 48",
       "invalid type: floating point `0.1`, expected an array of length 4"},
      {R"({"keep":[0,1,0,1],"zooms":[["push",1,0,1,[{"at":0,"v":1}]]]})",
       "missing field `ease` at line 1 column 56", "missing field `ease`"},
      {R"({"keep":[0,1,0,1],"zooms":[["push",1,0,1,[{"at":0,"v":1,"ease":"smooth"}]]]})",
       "invalid type: string \"smooth\", expected a boolean at line 1 column 71",
       "invalid type: string \"smooth\", expected a boolean"},
      {R"({"keep":[0,1,0,1],"zooms":[["push",1,0,1,[[0,1]]]]})",
       "invalid length 2, expected struct Key with 4 elements at line 1 column 47",
       "invalid length 2, expected struct Key with 4 elements"},
      {R"({"keep":[0,1,0,1],"zooms":[],"zooms":[]})", "duplicate field `zooms` at line 1 column 36",
       "ok"},
  };
  for (const auto& c : cases) {
    auto [text, value] = both<ClipZoom>(c.text);
    EXPECT_EQ(text, c.from_text) << c.text;
    EXPECT_EQ(value, c.from_value) << c.text;
  }
}

}  // namespace clip_zoom_test
