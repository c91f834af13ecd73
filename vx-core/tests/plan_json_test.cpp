// The edit plan's stored form: what every record reads, refuses and writes,
// from text and from value trees.

#include <gtest/gtest.h>

#include <string>

#include "vx_core/json.hpp"
#include "vx_core/schema/plan_json.hpp"

namespace plan_json_test {

using namespace vx_core;
using namespace vx_core::schema::plan;

template <class T>
std::string err(std::string_view text) {
  auto r = json::parse_json_bytes<T>(text);
  return r ? "ok" : r.error().text();
}

template <class T>
T ok(std::string_view text) {
  auto r = json::parse_json_bytes<T>(text);
  EXPECT_TRUE(r) << text << ": " << (r ? "" : r.error().text());
  return r ? *r : T{};
}

template <class T>
std::string compact(const T& v) {
  return *json::to_json(v, json::Layout::Compact);
}

const std::string kProvenance =
    R"({"params_hash":"h","llm_model":null,"prompt_version":null,"fallback_used":false})";
const std::string kMinimal =
    R"({"version":1,"media_blake3":"ab","source_rate":48000,"fps":"30000/1001",)"
    R"("keeps":[],"cuts":[],"seams":[],"provenance":)" +
    kProvenance + "}";

// The minimal plan with one member's text replaced.
std::string minimal_replacing(std::string_view from, std::string_view to) {
  std::string p = kMinimal;
  p.replace(p.find(from), from.size(), to);
  return p;
}

// A plan in which every list holds one element and every optional member is set.
const std::string kFull =
    R"({"version":1,"media_blake3":"ab","source_rate":48000,"fps":"30/1",)"
    R"("keeps":[{"a_in":0,"a_out":48000,"v_in_pts":0,"v_out_pts":30}],)"
    R"("cuts":[{"a_in":48000,"a_out":50000,"label":"retake","origin":"llm","enabled":true,)"
    R"("word_range":[3,5],"note":"n","category":"R5","tier":"suggest","signals":["claude: retake"]}],)"
    R"("seams":[{"at_output_sample":48000,"left_tail_ms":120,"right_head_ms":80,"verifier_moves":2,)"
    R"("status":"extended","xfade_samples":480,"approved":true}],)"
    R"("gains":[{"a_in":0,"a_out":100,"gain_db":-3}],)"
    R"("gaps":[{"before":1,"frames":15,"samples":24000}],)"
    R"("considered":[{"a_in":7,"a_out":9,"label":"filler","category":"R3","word_range":[1,1],)"
    R"("reason":"kept","signals":[]}],)"
    R"("stills":[{"v_in_pts":0,"v_out_pts":10,"image":"a.png","cx":540,"cy":960,"w":100,"h":50,)"
    R"("rotation_mdeg":-1500}],)"
    R"("pictures":[{"v_in_pts":0,"v_out_pts":10,"video":"b.mp4","from":3,"x":-20,"y":0,"w":1080,"h":608}],)"
    R"("provenance":{"params_hash":"h","llm_model":"m","prompt_version":"p","fallback_used":true,)"
    R"("rules_version":"r"}})";

TEST(PlanJson, WritesEveryMemberAndReadsItBack) {
  EditPlan full = ok<EditPlan>(kFull);
  EXPECT_EQ(compact(full), kFull);
  EXPECT_EQ(full.cuts.at(0).word_range, (WordRange{3, 5}));
  EXPECT_EQ(full.fps.get().to_string(), "30/1");

  // Empty lists and unset members are left out; what stays reads back equal.
  EditPlan minimal = ok<EditPlan>(kMinimal);
  EXPECT_EQ(compact(minimal), kMinimal);
  Cut bare{
      SampleTime{5}, SampleTime{9}, CutLabel::Pause, CutOrigin::Pause, false, {}, {}, {}, {}, {}};
  EXPECT_EQ(compact(bare),
            R"({"a_in":5,"a_out":9,"label":"pause","origin":"pause","enabled":false})");
  EXPECT_EQ(ok<Cut>(compact(bare)), bare);
  Seam seam = ok<Seam>(R"({"at_output_sample":1,"left_tail_ms":2,"right_head_ms":3,)"
                       R"("verifier_moves":4,"status":{"flagged":null},"xfade_samples":5})");
  EXPECT_EQ(seam.status, SeamStatus::Flagged);
  EXPECT_EQ(compact(seam),
            R"({"at_output_sample":1,"left_tail_ms":2,"right_head_ms":3,"verifier_moves":4,)"
            R"("status":"flagged","xfade_samples":5,"approved":false})");
  Provenance p = ok<Provenance>(R"({"params_hash":"h","fallback_used":false})");
  EXPECT_EQ(compact(p), kProvenance);
  StillPicture still = ok<StillPicture>(R"([0,1,"a",2,3,4,5])");
  EXPECT_EQ(
      compact(still),
      R"({"v_in_pts":0,"v_out_pts":1,"image":"a","cx":2,"cy":3,"w":4,"h":5,"rotation_mdeg":0})");
  Considered c = ok<Considered>(R"([1,2,"visual","R7",null,"why",["a"]])");
  EXPECT_EQ(
      compact(c),
      R"({"a_in":1,"a_out":2,"label":"visual","category":"R7","reason":"why","signals":["a"]})");

  // Rates: any separator, reduced, written "num/den".
  for (auto [text, back] : {std::pair{"60000/2002", "30000/1001"},
                            {"30000:1001", "30000/1001"},
                            {" 30 ", "30/1"},
                            {"+25/1", "25/1"}}) {
    EditPlan r = ok<EditPlan>(minimal_replacing("\"30000/1001\"", json::quote(text)));
    EXPECT_EQ(r.fps.get().to_string(), back) << text;
  }
}

TEST(PlanJson, RefusesWhatTheFormDoesNot) {
  struct Case {
    std::string text;
    std::string want;
  } plans[] = {
      {minimal_replacing(R"("seams":[],)", ""), "missing field `seams` at line 1 column 187"},
      {minimal_replacing(R"(,"provenance":)" + kProvenance, ""),
       "missing field `provenance` at line 1 column 104"},
      {minimal_replacing(kProvenance, "null"),
       "invalid type: null, expected struct Provenance at line 1 column 121"},
      {minimal_replacing(R"("cuts":[])", R"("gains":null,"cuts":[])"),
       "invalid type: null, expected a sequence at line 1 column 95"},
      {minimal_replacing("48000", "0"), "sample rate must be positive, got 0 at line 1 column 48"},
      {minimal_replacing("48000", "48000.0"),
       "invalid type: floating point `48000.0`, expected u32 at line 1 column 54"},
      {minimal_replacing("\"30000/1001\"", "30"),
       "invalid type: integer `30`, expected a string at line 1 column 61"},
      {minimal_replacing("30000/1001", "-30/1"),
       "frame rate must be positive, got -30/1 at line 1 column 66"},
      {minimal_replacing("30000/1001", "30/-1"),
       "frame rate must be positive, got -30/1 at line 1 column 66"},
      {minimal_replacing("30000/1001", "30/0"),
       "zero denominator in rational 30/0 at line 1 column 65"},
      {minimal_replacing("30000/1001", "29.97"),
       "invalid rational \"29.97\": expected \"num/den\" or an integer at line 1 column 66"},
      {minimal_replacing(R"("version":1,)", R"("version":1,"note":"x",)"),
       "unknown field `note`, expected one of `version`, `media_blake3`, `source_rate`, `fps`, "
       "`keeps`, `cuts`, `seams`, `gains`, `gaps`, `considered`, `stills`, `pictures`, "
       "`provenance` at line 1 column 19"},
      {R"([1,"ab",48000,"30/1",[],[],[]])",
       "invalid length 12, expected struct EditPlan with 13 elements at line 1 column 30"},
      {R"([1,"ab",48000,"30/1",[],[],[],[],[],[],[],[],)" + kProvenance + "]", "ok"},
  };
  for (const auto& c : plans) EXPECT_EQ(err<EditPlan>(c.text), c.want) << c.text;

  EXPECT_EQ(err<Keep>(R"({"a_in":0,"a_out":1,"v_in_pts":0,"v_out_pts":1,"x":0})"),
            "unknown field `x`, expected one of `a_in`, `a_out`, `v_in_pts`, `v_out_pts` at line 1 "
            "column 50");
  EXPECT_EQ(err<Keep>("[0,1,2]"),
            "invalid length 3, expected struct Keep with 4 elements at line 1 column 7");
  EXPECT_EQ(err<Keep>(R"({"a_in":9,"a_out":1,"v_in_pts":0,"v_out_pts":1})"), "ok");
  EXPECT_EQ(err<Cut>(R"([0,1,"pause","pause"])"),
            "invalid length 4, expected struct Cut with 10 elements at line 1 column 21");
  EXPECT_EQ(err<Cut>(R"({"a_in":0,"a_out":1,"label":"pause","origin":"Pause","enabled":true})"),
            "unknown variant `Pause`, expected one of `llm`, `rules`, `pause`, `user` at line 1 "
            "column 52");
  EXPECT_EQ(err<Cut>(R"({"a_in":0,"a_out":1,"label":"pause","origin":"user"})"),
            "missing field `enabled` at line 1 column 52");
  EXPECT_EQ(err<Cut>(R"([0,1,"manual","user",true,[1,2,3]])"),
            "trailing characters at line 1 column 32");
  EXPECT_EQ(err<Cut>(R"([0,1,"manual","user",true,[1]])"),
            "invalid length 1, expected an array of length 2 at line 1 column 29");
  EXPECT_EQ(err<Cut>(R"([0,1,"manual","user",true,null,null,"r1"])"),
            "unknown variant `r1`, expected one of `R1`, `R2`, `R3`, `R4`, `R5`, `R6`, `R7`, `R8`, "
            "`User`, `Clips` at line 1 column 40");
  EXPECT_EQ(err<Cut>(R"([0,1,"manual","user",true,null,null,"Clips","Auto"])"),
            "unknown variant `Auto`, expected `auto` or `suggest` at line 1 column 50");
  EXPECT_EQ(err<Cut>(R"([0,1,"manual","user",true,null,null,null,null])"), "ok");
  EXPECT_EQ(
      err<Seam>(R"([1,2,3,4,"OK",5])"),
      "unknown variant `OK`, expected one of `ok`, `extended`, `flagged` at line 1 column 13");
  EXPECT_EQ(err<Seam>(R"({"at_output_sample":1,"left_tail_ms":2,"right_head_ms":3,)"
                      R"("verifier_moves":4,"status":"ok","xfade_samples":5,"approved":null})"),
            "invalid type: null, expected a boolean at line 1 column 123");
  EXPECT_EQ(err<GainSpan>(R"({"a_in":0,"a_out":1,"gain_db":-3.5})"),
            "invalid type: floating point `-3.5`, expected i32 at line 1 column 34");
  EXPECT_EQ(err<Considered>(R"({"a_in":0,"a_out":1,"label":"pause","reason":"r","signals":[]})"),
            "missing field `category` at line 1 column 62");
  EXPECT_EQ(err<Considered>(R"([0,1,"pause","R1","r",[]])"),
            "invalid type: string \"r\", expected an array of length 2 at line 1 column 21");
  EXPECT_EQ(err<StillPicture>(R"([0,1,"a",2,3,4,5,null])"),
            "invalid type: null, expected i32 at line 1 column 21");
  EXPECT_EQ(err<MergedPicture>(R"([0,1,"a",2,-3,4,-5,6])"),
            "invalid value: integer `-5`, expected u32 at line 1 column 18");
  EXPECT_EQ(err<MergedPicture>(R"([0,1,"a",2,3,4,5])"),
            "invalid length 7, expected struct MergedPicture with 8 elements at line 1 column 17");
  EXPECT_EQ(err<Provenance>(R"(["h",null,null,false])"), "ok");
  EXPECT_EQ(err<Provenance>(R"(["h",null,null])"),
            "invalid length 3, expected struct Provenance with 5 elements at line 1 column 15");
  EXPECT_EQ(err<Provenance>(R"({"params_hash":"h"})"),
            "missing field `fallback_used` at line 1 column 19");
}

TEST(PlanJson, ValueTreesReadTheSameAndSortKeys) {
  EditPlan full = ok<EditPlan>(kFull);
  auto tree = json::to_value(full.cuts.at(0));
  ASSERT_TRUE(tree);
  EXPECT_EQ(json::write(*tree, json::Layout::Compact),
            R"({"a_in":48000,"a_out":50000,"category":"R5","enabled":true,"label":"retake",)"
            R"("note":"n","origin":"llm","signals":["claude: retake"],"tier":"suggest",)"
            R"("word_range":[3,5]})");
  auto whole = json::to_value(full);
  ASSERT_TRUE(whole);
  EXPECT_EQ(json::from_value<EditPlan>(*whole), full);
  auto bad = json::from_value<Keep>(*json::parse("[0,1,2,3,4]"));
  ASSERT_FALSE(bad);
  EXPECT_EQ(bad.error().text(), "invalid length 5, expected fewer elements in array");
}

TEST(PlanJson, LabelsNameTheirCategory) {
  struct Case {
    CutLabel label;
    std::string_view name;
    Category category;
  } cases[] = {
      {CutLabel::Pause, "pause", Category::R1},
      {CutLabel::PreRoll, "pre_roll", Category::R2},
      {CutLabel::PostRoll, "post_roll", Category::R2},
      {CutLabel::Retake, "retake", Category::R5},
      {CutLabel::Stumble, "stumble", Category::R4},
      {CutLabel::Filler, "filler", Category::R3},
      {CutLabel::OffCamera, "off_camera", Category::R6},
      {CutLabel::Reaction, "reaction", Category::R8},
      {CutLabel::FalseStart, "false_start", Category::R4},
      {CutLabel::RepeatedCta, "repeated_cta", Category::R5},
      {CutLabel::Visual, "visual", Category::R7},
      {CutLabel::Manual, "manual", Category::User},
      {CutLabel::Tighten, "tighten", Category::Clips},
      {CutLabel::OutsideClip, "outside_clip", Category::Clips},
  };
  for (const auto& c : cases) {
    EXPECT_EQ(name(c.label), c.name);
    EXPECT_EQ(category_of(c.label), c.category) << c.name;
  }
  EXPECT_EQ(name(CutOrigin::Pause), "pause");
  EXPECT_EQ(name(Category::Clips), "Clips");
  EXPECT_EQ(name(Tier::Suggest), "suggest");
  EXPECT_EQ(name(SeamStatus::Extended), "extended");
}

}  // namespace plan_json_test
