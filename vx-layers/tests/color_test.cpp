// The job's colour file, the colour operations as the interface and the
// history send them, and which grade each kept clip shows.

#include <gtest/gtest.h>

#include <string>

#include "job_files.hpp"
#include "vx_core/args.hpp"
#include "vx_core/json.hpp"
#include "vx_core/ops.hpp"
#include "vx_layers/color.hpp"
#include "vx_layers/color_json.hpp"

namespace color_test {

using namespace vx_jobs::color;
using namespace job_files;
using vx_color::Params;
namespace json = vx_core::json;
namespace sp = vx_core::schema::plan;

Params exposure(double ev) {
  Params p;
  p.exposure = ev;
  return p;
}

ColorEdits sample_file() {
  Params measured = exposure(0.5);
  measured.skin_hue = 25;
  measured.auto_applied = true;
  ColorEdits f;
  f.clips = {{0, 48000, measured}, {96000, 144000, exposure(-1)}};
  f.undo = {{}, {{0, 48000, Params{}}}};
  f.redo = {{{5, 2, exposure(5)}}};
  return f;
}

TEST(ColorFile, ReadingRules) {
  const std::string entry = R"({"a_in":0,"a_out":10,"color":{}})";
  struct Case {
    std::string text;
    std::string want;
  } cases[] = {
      {"{}", "ok"},
      {"[]", "ok"},
      {"[[]]", "ok"},
      {R"({"clips":[)" + entry + R"(],"undo":[[]],"later":{"x":1}})", "ok"},
      {R"({"clips":[{"a_in":0,"a_out":10,"color":{},"note":"x"}]})", "ok"},
      {R"({"clips":[[0,10,[]]]})", "ok"},
      {R"({"clips":null})", "invalid type: null, expected a sequence at line 1 column 13"},
      {R"({"clips":[{"a_in":0,"a_out":10}]})", "missing field `color` at line 1 column 31"},
      {R"({"clips":[{"a_out":10,"color":{}}]})", "missing field `a_in` at line 1 column 33"},
      {R"({"clips":[[0,10]]})",
       "invalid length 2, expected struct Entry with 3 elements at line 1 column 16"},
      {R"({"clips":[{"a_in":0,"a_out":10,"color":null}]})",
       "invalid type: null, expected struct Params at line 1 column 43"},
      {R"({"redo":[[{"a_in":0.5,"a_out":10,"color":{}}]]})",
       "invalid type: floating point `0.5`, expected i64 at line 1 column 21"},
      {R"({"undo":[[{"a_in":0,"a_out":1,"color":{"exposure":"1"}}]]})",
       "invalid type: string \"1\", expected f64 at line 1 column 53"},
      {R"({"clips":[],"clips":[]})", "duplicate field `clips` at line 1 column 19"},
      {R"([[],[],[],[]])", "trailing characters at line 1 column 11"},
  };
  for (const auto& c : cases) EXPECT_EQ(read_error<ColorEdits>(c.text), c.want) << c.text;

  auto dropped = json::parse_json_bytes<ColorEdits>(
      R"({"clips":[{"a_in":1,"note":"x","a_out":2,"color":{"protect_skin":false}}]})");
  ASSERT_TRUE(dropped);
  EXPECT_EQ(compact(*dropped),
            R"({"clips":[{"a_in":1,"a_out":2,"color":)" + compact(Params{}) + "}]}");
}

using ColorFiles = TempDir;

TEST_F(ColorFiles, WrittenAsTheGoldenFileAndReadBack) {
  const fs::path review = dir_ / "job" / "review";
  ASSERT_TRUE(save(review, sample_file()));
  EXPECT_EQ(get(color_path(review)), golden("color.json"));
  EXPECT_EQ(load(review), sample_file());

  // Empty histories are left out and read back empty.
  ColorEdits one;
  one.clips = {{0, 10, Params{}}};
  ASSERT_TRUE(save(review, one));
  EXPECT_EQ(load(review), one);
  EXPECT_EQ(get(color_path(review)).find("undo"), std::string::npos);
  ASSERT_TRUE(save(review, ColorEdits{}));
  EXPECT_EQ(get(color_path(review)), "{\n  \"clips\": []\n}");

  put(dir_ / "file", "");
  auto refused = save(dir_ / "file" / "review", one);
  ASSERT_FALSE(refused);
  EXPECT_EQ(refused.error().step, "creating review dir");
}

TEST_F(ColorFiles, DamagedFileIsSetAsideAndReadAsEmpty) {
  EXPECT_EQ(load(dir_), ColorEdits{});
  put(color_path(dir_), R"({"clips":[{"a_in":0,"a_out":10,"color":null}]})");
  EXPECT_EQ(load(dir_), ColorEdits{});
  EXPECT_FALSE(fs::exists(color_path(dir_)));
  int kept = 0;
  for (const auto& e : fs::directory_iterator(dir_))
    kept += e.path().filename().string().starts_with("color.json.corrupt-");
  EXPECT_EQ(kept, 1);
}

TEST(ColorOps, Decoded) {
  Params plain;
  struct Case {
    std::string text;
    Op want;
  } cases[] = {
      {R"({"op":"set","clips":[]})", Set{}},
      {R"({"op":"set","clips":[],"color":null,"note":"x","version":2})", Set{}},
      {R"({"op":"set","clips":[{"kIn":0,"kOut":48000}]})", Set{{{0, 48000}}, std::nullopt}},
      {R"({"op":"set","clips":[[5,2],{"kOut":4,"kIn":1,"clip":3}],"color":{}})",
       Set{{{5, 2}, {1, 4}}, plain}},
      {R"({"clips":[[0,48000]],"note":1,"op":"set","color":{"exposure":1}})",
       Set{{{0, 48000}}, exposure(1)}},
      {R"(["set",[]])", Set{}},
      {R"(["set",[[0,1]],[1,0,0,2]])", Set{{{0, 1}}, exposure(2)}},
      {R"({"op":"undo","clips":[]})", Undo{}},
      {R"(["redo"])", Redo{}},
  };
  for (const auto& c : cases) {
    auto got = vx_core::ops::decode<Op>(json::parse(c.text).value());
    ASSERT_TRUE(got) << c.text << ": " << got.error();
    EXPECT_EQ(*got, c.want) << c.text;
  }
  EXPECT_EQ(vx_core::ops::history_step<Op>(vx_core::ops::Step::Undo), Op{Undo{}});
  EXPECT_EQ(vx_core::ops::history_step<Op>(vx_core::ops::Step::Redo), Op{Redo{}});
  EXPECT_EQ(compact(Op{Set{{{5, 2}}, std::nullopt}}),
            R"({"op":"set","clips":[{"kIn":5,"kOut":2}],"color":null})");
  const Op set{Set{{{1, 2}}, exposure(-1)}};
  EXPECT_EQ(vx_core::ops::decode<Op>(json::to_value(set).value()), set);
}

TEST(ColorOps, RefusedAsTheColourEditCommandReportsIt) {
  const std::string prefix = "invalid args `op` for command `color_edit`: ";
  struct Case {
    std::string text;
    std::string want;
  } cases[] = {
      {R"({"op":"set","color":{}})", "missing field `clips`"},
      {R"({"op":"set"})", "missing field `clips`"},
      {R"({"op":"set","clips":{}})", "invalid type: map, expected a sequence"},
      {R"({"op":"set","clips":[5]})", "invalid type: integer `5`, expected struct ClipRange"},
      {R"({"op":"set","clips":[{"kIn":0}]})", "missing field `kOut`"},
      {R"({"op":"set","clips":[{"k_in":0,"kOut":10}]})", "missing field `kIn`"},
      {R"({"op":"set","clips":[[10]]})",
       "invalid length 1, expected struct ClipRange with 2 elements"},
      {R"({"op":"set","clips":[[1,2,3]]})", "invalid length 3, expected 2 elements in sequence"},
      {R"({"op":"set","clips":[[1,9223372036854775808]]})",
       "invalid value: integer `9223372036854775808`, expected i64"},
      {R"({"op":"set","clips":[],"color":[1,0,0,0,0,0,0,0,0,0,0,0,true,null,false,0]})",
       "invalid length 16, expected 15 elements in sequence"},
      {R"({"op":"set","clips":[],"color":{"colorMathVersion":1.0}})",
       "invalid type: floating point `1.0`, expected u32"},
      {R"({"op":"set","clips":[],"color":{"protectSkin":0}})",
       "invalid type: integer `0`, expected a boolean"},
      {R"(["set"])", "invalid length 0, expected struct variant Op::Set with 2 elements"},
      {R"(["set",[],null,1])", "invalid length 3, expected 2 elements in sequence"},
      {R"({"op":"grade"})", "unknown variant `grade`, expected one of `set`, `undo`, `redo`"},
      {R"("undo")", "invalid type: string \"undo\", expected internally tagged enum Op"},
  };
  for (const auto& c : cases) {
    json::Value body(json::Object{{"jobId", 1}, {"op", json::parse(c.text).value()}});
    auto got = vx_core::args::read_arg<Op>(vx_core::args::Call("color_edit", body), "op");
    ASSERT_FALSE(got) << c.text;
    EXPECT_EQ(got.error(), prefix + c.want) << c.text;
  }
  // Only text can repeat a member.
  EXPECT_EQ(read_error<Op>(R"({"op":"set","clips":[],"color":{},"color":{}})"),
            "duplicate field `color` at line 1 column 41");
}

TEST(ClipColors, LargestOverlapWinsTheLastOfEqualOnes) {
  auto keep = [](std::int64_t a_in, std::int64_t a_out) {
    return sp::Keep{vx_core::time::SampleTime{a_in}, vx_core::time::SampleTime{a_out}, 0, 0};
  };
  ColorEdits file;
  file.clips = {
      {0, 100, exposure(1)},     // 0
      {100, 150, exposure(2)},   // 1: second half of the keep 50..150
      {50, 100, exposure(3)},    // 2: first half of it, later in the list
      {200, 1000, exposure(4)},  // 3: long, overlaps 190..230 by 30
      {180, 215, exposure(5)},   // 4: short, overlaps it by 25
      {225, 230, exposure(6)},   // 5
  };
  const std::vector<sp::Keep> keeps = {keep(-50, 0),   keep(50, 150),    keep(190, 230),
                                       keep(150, 180), keep(1000, 1010), keep(0, 1)};
  struct Want {
    std::int64_t a_in, a_out;
    int entry;  // -1: none
  } want[] = {{-50, 0, -1},   {50, 150, 2},     {190, 230, 3},
              {150, 180, -1}, {1000, 1010, -1}, {0, 1, 0}};
  auto got = clip_colors(keeps, file);
  ASSERT_EQ(got.size(), std::size(want));
  for (std::size_t i = 0; i < got.size(); ++i) {
    EXPECT_EQ(got[i].a_in, want[i].a_in);
    EXPECT_EQ(got[i].a_out, want[i].a_out);
    const Entry* w = want[i].entry < 0 ? nullptr : &file.clips[want[i].entry];
    EXPECT_EQ(got[i].entry, w) << "keep " << i;
  }

  // A short entry overlapping more beats a long one overlapping less.
  ColorEdits two;
  two.clips = {{-1000, 10, exposure(1)}, {15, 35, exposure(2)}};
  EXPECT_EQ(clip_colors(std::vector{keep(0, 40)}, two)[0].entry, &two.clips[1]);
  EXPECT_EQ(clip_colors(std::vector{keep(-100, 20)}, two)[0].entry, &two.clips[0]);
  EXPECT_EQ(clip_colors(std::vector{keep(10, 15)}, two)[0].entry, nullptr);
  // Ranges spanning most of the 64-bit positions do not overflow.
  ColorEdits wide;
  wide.clips = {{INT64_MIN, INT64_MAX, exposure(1)}, {-10, 10, exposure(2)}};
  EXPECT_EQ(clip_colors(std::vector{keep(INT64_MIN, INT64_MAX)}, wide)[0].entry, &wide.clips[0]);
  EXPECT_EQ(best_overlap(wide.clips, 0, 5, nullptr), &wide.clips[1]);

  EXPECT_EQ(clip_colors(keeps, ColorEdits{})[1].entry, nullptr);
  EXPECT_TRUE(clip_colors({}, file).empty());
}

class ColorForExport : public TempDir {};

// Each graded keep gets its grade's table over its own output span; keeps
// without a grade, or with one that changes nothing, get none.
TEST_F(ColorForExport, GradedKeepsGetTheirTablesOverTheirOutputSpans) {
  sp::EditPlan plan;
  plan.source_rate = *vx_core::time::SampleRate::make(48000);
  plan.keeps = {{{0}, {48000}, 0, 0},
                {{96000}, {144000}, 0, 0},
                {{200000}, {224000}, 0, 0},
                {{300000}, {348000}, 0, 0}};
  ColorEdits file;
  file.clips = {{96000, 144000, exposure(1)},
                {200000, 224000, Params{}},  // the identity
                {300000, 348000, exposure(1)}};
  auto got = for_export(file, plan, dir_);
  ASSERT_TRUE(got) << got.error().text();
  ASSERT_EQ(got->size(), 2u);
  EXPECT_DOUBLE_EQ((*got)[0].span.first, 1.0);
  EXPECT_DOUBLE_EQ((*got)[0].span.second, 2.0);
  EXPECT_DOUBLE_EQ((*got)[1].span.first, 2.5);
  EXPECT_DOUBLE_EQ((*got)[1].span.second, 3.5);
  // One grade, one table, made on disk.
  EXPECT_EQ((*got)[0].lut, (*got)[1].lut);
  EXPECT_TRUE(fs::is_regular_file((*got)[0].lut));
  EXPECT_EQ((*got)[0].lut.parent_path().parent_path(), dir_);

  // A table that cannot be made ends the whole list.
  const fs::path blocked = dir_ / "blocked";
  put(blocked, "a file where the tables' folder goes");
  EXPECT_FALSE(for_export(file, plan, blocked / "x"));
}

}  // namespace color_test
