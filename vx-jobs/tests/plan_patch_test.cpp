// Plan patches as the review editor sends them (the "patch" argument of
// update_plan) and as the history builds and writes them back.

#include <gtest/gtest.h>

#include <string>

#include "vx_core/args.hpp"
#include "vx_core/json.hpp"
#include "vx_core/ops.hpp"
#include "vx_jobs/edits_json.hpp"

namespace plan_patch_test {

using namespace vx_core;
using namespace vx_jobs::edits;

std::expected<PlanPatch, std::string> decode(std::string_view text) {
  auto v = json::parse(text);
  EXPECT_TRUE(v) << text;
  return ops::decode<PlanPatch>(v ? *v : json::Value());
}

TEST(PlanPatchJson, DecodesEveryOperation) {
  const vx_jobs::layers::Transform full{540, 960, 1080, 1920, 0, 1, std::nullopt};
  struct Case {
    std::string text;
    PlanPatch want;
  } cases[] = {
      {R"({"op":"set_enabled","a_in":48000,"a_out":96000,"enabled":false})",
       SetEnabled{48000, 96000, false}},
      {R"({"op":"move_cut","a_in":1,"a_out":2,"new_in":0,"new_out":3})", MoveCut{1, 2, 0, 3}},
      {R"({"op":"add_cut","a_in":48000,"a_out":52800})", AddCut{48000, 52800, false}},
      {R"(["add_cut",48000,52800])", AddCut{48000, 52800, false}},
      {R"({"op":"cut_words","first":3,"last":2})", CutWords{3, 2, false}},
      {R"(["cut_words",12,15])", CutWords{12, 15, false}},
      {R"({"op":"restore_words","first":1,"last":4})", RestoreWords{1, 4}},
      {R"({"op":"nudge_edge","a_in":100,"a_out":900,"side":"in","delta_ms":-40})",
       NudgeEdge{100, 900, Edge::In, -40.0}},
      {R"({"op":"nudge_edge","a_in":100,"a_out":900,"side":{"out":null},"delta_ms":40})",
       NudgeEdge{100, 900, Edge::Out, 40.0}},
      {R"({"op":"nudge_edge","a_in":100,"a_out":900,"side":{"out":{}},"delta_ms":2.5})",
       NudgeEdge{100, 900, Edge::Out, 2.5}},
      {R"({"op":"shorten_pause","a_in":5,"a_out":6})", ShortenPause{5, 6}},
      {R"({"op":"trim","k_in":0,"k_out":96000,"side":"out","to":90000,"exact":true})",
       Trim{0, 96000, Edge::Out, 90000, false, true}},
      {R"({"op":"place_clip","k_in":0,"k_out":10,"at":0,"to_index":null})",
       PlaceClip{0, 10, 0, std::nullopt}},
      {R"(["place_clip",0,48000,24000,2])", PlaceClip{0, 48000, 24000, 2}},
      {R"({"op":"set_gap","before":0,"frames":0})", SetGap{0, 0}},
      {R"({"op":"move_clip","k_in":0,"k_out":48000,"at":96000})", MoveClip{0, 48000, 96000, true}},
      {R"({"op":"move_clip","k_in":0,"k_out":48000,"at":96000,"magnet":false})",
       MoveClip{0, 48000, 96000, false}},
      {R"({"op":"clip_to_layer","k_in":0,"k_out":48000,"at":0})",
       ClipToLayer{0, 48000, 0, std::nullopt, NewLayer::None, false, std::nullopt}},
      {R"(["clip_to_layer",0,48000,0])",
       ClipToLayer{0, 48000, 0, std::nullopt, NewLayer::None, false, std::nullopt}},
      {R"({"op":"clip_to_layer","k_in":0,"k_out":48000,"at":0,"new_layer":"bottom"})",
       ClipToLayer{0, 48000, 0, std::nullopt, NewLayer::Bottom, false, std::nullopt}},
      {R"({"op":"clip_to_layer","k_in":0,"k_out":1,"at":0,"new_layer":true,"layer":3,)"
       R"("transform":{"x":540,"y":960,"w":1080,"h":1920,"opacity":1}})",
       ClipToLayer{0, 1, 0, 3, NewLayer::Top, false, full}},
      {R"({"op":"clip_to_layer","k_in":0,"k_out":1,"at":0,"new_layer":"top","transform":null})",
       ClipToLayer{0, 1, 0, std::nullopt, NewLayer::Top, false, std::nullopt}},
      {R"({"op":"clip_to_layer","k_in":0,"k_out":1,"at":0,"new_layer":null,"gap":true})",
       ClipToLayer{0, 1, 0, std::nullopt, NewLayer::None, true, std::nullopt}},
      {R"({"op":"clip_to_layer","k_in":0,"k_out":1,"at":0,"new_layer":false})",
       ClipToLayer{0, 1, 0, std::nullopt, NewLayer::None, false, std::nullopt}},
      {R"({"op":"layer_to_main","item":7,"at":0})", LayerToMain{7, 0, true}},
      {R"({"op":"reset","a_in":5})", Reset{}},
      {R"({"op":"undo","anything":[1,2]})", Undo{}},
      {R"(["redo"])", Redo{}},
  };
  for (const auto& c : cases) {
    auto got = decode(c.text);
    ASSERT_TRUE(got) << c.text << ": " << got.error();
    EXPECT_EQ(*got, c.want) << c.text;
  }
}

TEST(PlanPatchJson, RefusalTexts) {
  struct Case {
    std::string text;
    std::string want;
  } cases[] = {
      {"{}", "missing field `op`"},
      {R"("undo")", "invalid type: string \"undo\", expected internally tagged enum PlanPatch"},
      {R"({"op":"Undo"})",
       "unknown variant `Undo`, expected one of `set_enabled`, `move_cut`, `add_cut`, `cut_words`, "
       "`restore_words`, `nudge_edge`, `shorten_pause`, `trim`, `place_clip`, `set_gap`, "
       "`move_clip`, `clip_to_layer`, `layer_to_main`, `reset`, `undo`, `redo`"},
      {R"({"op":"set_enabled","a_in":0,"a_out":10})", "missing field `enabled`"},
      {R"(["set_enabled",0,10])",
       "invalid length 2, expected struct variant PlanPatch::SetEnabled with 3 elements"},
      {R"(["cut_words",12])",
       "invalid length 1, expected struct variant PlanPatch::CutWords with 3 elements"},
      {R"(["clip_to_layer",0,48000])",
       "invalid length 2, expected struct variant PlanPatch::ClipToLayer with 7 elements"},
      {R"(["add_cut",1000,2000,true,5])", "invalid length 4, expected 3 elements in sequence"},
      {R"(["reset",5])", "invalid length 1, expected 0 elements in sequence"},
      {R"({"op":"set_gap","before":-1,"frames":12})", "invalid value: integer `-1`, expected u32"},
      {R"({"op":"place_clip","k_in":0,"k_out":10,"at":0,"to_index":-1})",
       "invalid value: integer `-1`, expected usize"},
      {R"({"op":"add_cut","a_in":1.5,"a_out":9})",
       "invalid type: floating point `1.5`, expected i64"},
      {R"({"op":"trim","k_in":0,"k_out":96000,"side":"out","to":90000.5})",
       "invalid type: floating point `90000.5`, expected i64"},
      {R"({"op":"move_clip","k_in":0,"k_out":48000,"at":96000,"magnet":null})",
       "invalid type: null, expected a boolean"},
      {R"({"op":"nudge_edge","a_in":0,"a_out":4800,"side":"start","delta_ms":-40})",
       "unknown variant `start`, expected `in` or `out`"},
      {R"({"op":"nudge_edge","a_in":0,"a_out":4800,"side":{"start":null},"delta_ms":1})",
       "unknown variant `start`, expected `in` or `out`"},
      {R"({"op":"nudge_edge","a_in":0,"a_out":4800,"side":1,"delta_ms":1})",
       "invalid type: integer `1`, expected string or map"},
      {R"({"op":"nudge_edge","a_in":0,"a_out":4800,"side":{},"delta_ms":1})",
       "invalid value: map, expected map with a single key"},
      {R"({"op":"nudge_edge","a_in":0,"a_out":4800,"side":{"in":1},"delta_ms":1})",
       "invalid type: integer `1`, expected unit"},
      {R"({"op":"nudge_edge","a_in":0,"a_out":4800,"side":"in","delta_ms":"1"})",
       "invalid type: string \"1\", expected f64"},
      {R"({"op":"cut_words","first":3,"last":7,"note":"x"})",
       "unknown field `note`, expected one of `first`, `last`, `gap`"},
      {R"({"op":"restore_words","first":3,"last":7,"gap":true})",
       "unknown field `gap`, expected `first` or `last`"},
      {R"({"op":"set_enabled","a_in":0,"a_out":1,"enabled":true,"note":1})",
       "unknown field `note`, expected one of `a_in`, `a_out`, `enabled`"},
      {R"({"op":"layer_to_main","item":7,"at":0,"A":1})",
       "unknown field `A`, expected one of `item`, `at`, `magnet`"},
      {R"({"op":"clip_to_layer","k_in":0,"k_out":1,"at":0,"new_layer":"Top"})",
       "new_layer: true, \"top\" or \"bottom\", not \"Top\""},
      {R"({"op":"clip_to_layer","k_in":0,"k_out":1,"at":0,"new_layer":"middle"})",
       "new_layer: true, \"top\" or \"bottom\", not \"middle\""},
      {R"({"op":"clip_to_layer","k_in":0,"k_out":1,"at":0,"new_layer":1})",
       "new_layer: true, \"top\" or \"bottom\", not 1"},
      {R"({"op":"clip_to_layer","k_in":0,"k_out":1,"at":0,"new_layer":2.5})",
       "new_layer: true, \"top\" or \"bottom\", not 2.5"},
      {R"({"op":"clip_to_layer","k_in":0,"k_out":1,"at":0,"new_layer":[1, {"b":"a"}]})",
       "new_layer: true, \"top\" or \"bottom\", not [1,{\"b\":\"a\"}]"},
      {R"({"op":"clip_to_layer","k_in":0,"k_out":1,"at":0,"transform":{"x":1}})",
       "missing field `y`"},
      {R"({"op":"clip_to_layer","k_in":0,"k_out":1,"at":0,"transform":[1,2,3,4]})",
       "invalid length 5, expected struct Transform with 7 elements"},
      {R"({"op":"clip_to_layer","k_in":0,"k_out":1,"at":0,)"
       R"("transform":{"x":1,"y":1,"w":1,"h":1,"opacity":1,"cover":[0.5]}})",
       "invalid length 1, expected an array of length 2"},
  };
  for (const auto& c : cases) {
    auto got = decode(c.text);
    ASSERT_FALSE(got) << c.text;
    EXPECT_EQ(got.error(), c.want) << c.text;
  }
}

TEST(PlanPatchJson, WrittenBackWithTheTagFirstAndReadUnchanged) {
  struct Case {
    PlanPatch patch;
    std::string text;
  } cases[] = {
      {ClipToLayer{0, 48000, 0, std::nullopt, NewLayer::None, false, std::nullopt},
       R"({"op":"clip_to_layer","k_in":0,"k_out":48000,"at":0,"layer":null,"new_layer":false,)"
       R"("gap":false,"transform":null})"},
      {ClipToLayer{0, 1, 2, 3, NewLayer::Bottom, true,
                   vx_jobs::layers::Transform{1, 2, 3, 4, 0, 0.5, std::array{0.0, 1.0}}},
       R"({"op":"clip_to_layer","k_in":0,"k_out":1,"at":2,"layer":3,"new_layer":"bottom",)"
       R"("gap":true,"transform":{"x":1.0,"y":2.0,"w":3.0,"h":4.0,"rotation_deg":0.0,)"
       R"("opacity":0.5,"cover":[0.0,1.0]}})"},
      {ClipToLayer{0, 1, 2, std::nullopt, NewLayer::Top, false, std::nullopt},
       R"({"op":"clip_to_layer","k_in":0,"k_out":1,"at":2,"layer":null,"new_layer":"top",)"
       R"("gap":false,"transform":null})"},
      {PlaceClip{0, 10, 5, std::nullopt},
       R"({"op":"place_clip","k_in":0,"k_out":10,"at":5,"to_index":null})"},
      {NudgeEdge{1, 2, Edge::Out, -40},
       R"({"op":"nudge_edge","a_in":1,"a_out":2,"side":"out","delta_ms":-40.0})"},
      {Undo{}, R"({"op":"undo"})"},
  };
  for (const auto& c : cases) {
    auto text = json::to_json(c.patch, json::Layout::Compact);
    ASSERT_TRUE(text);
    EXPECT_EQ(*text, c.text);
    EXPECT_EQ(decode(*text), c.patch) << *text;
  }
}

TEST(PlanPatchJson, TheCommandArgumentAndTheHistoryStep) {
  auto body = json::parse(R"({"jobId":7,"patch":{"op":"set_enabled","a_in":0,"a_out":10}})");
  ASSERT_TRUE(body);
  args::Call call("update_plan", *body);
  EXPECT_EQ(args::read_arg<std::int64_t>(call, "jobId"), 7);
  EXPECT_EQ(args::read_arg<PlanPatch>(call, "patch").error(),
            "invalid args `patch` for command `update_plan`: missing field `enabled`");
  auto no_op = json::parse(R"({"jobId":7,"patch":{"a_in":0}})");
  EXPECT_EQ(args::read_arg<PlanPatch>(args::Call("update_plan", *no_op), "patch").error(),
            "invalid args `patch` for command `update_plan`: missing field `op`");
  auto good = json::parse(R"({"jobId":7,"patch":["add_cut",1000,2000]})");
  EXPECT_EQ(args::read_arg<PlanPatch>(args::Call("update_plan", *good), "patch"),
            PlanPatch(AddCut{1000, 2000, false}));

  EXPECT_EQ(ops::history_step<PlanPatch>(ops::Step::Undo), PlanPatch{Undo{}});
  EXPECT_EQ(ops::history_step<PlanPatch>(ops::Step::Redo), PlanPatch{Redo{}});
}

}  // namespace plan_patch_test
