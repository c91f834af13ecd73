// The layers edit operations as the interface sends them to the layers edit,
// as the application core builds them, and as the history steps them.

#include <gtest/gtest.h>

#include <expected>
#include <string>
#include <vector>

#include "vx_core/json.hpp"
#include "vx_core/ops.hpp"
#include "vx_layers/layers_ops_json.hpp"

namespace layers_ops_test {

namespace json = vx_core::json;
namespace lo = vx_jobs::layers::op;
using vx_animate::Kind;
using vx_animate::keyframes::KeyEase;
using vx_jobs::edits::NewLayer;
using vx_jobs::layers::EditOp;

// The operation, or the text the layers edit answers with.
std::expected<EditOp, std::string> decode(std::string_view text) {
  auto v = json::parse(text);
  EXPECT_TRUE(v) << text;
  auto op = vx_core::ops::decode<EditOp>(v ? *v : json::Value());
  if (!op) return std::unexpected("not a layer edit: " + op.error());
  return op;
}

lo::Given given(std::string_view text) {
  return {true, json::parse(text).value()};
}

TEST(LayerEditOps, ItemLayerAndPlacementOperationsDecode) {
  vx_jobs::layers::NewItem text_item;
  text_item.kind = vx_jobs::layers::ItemKind::Text;
  const vx_jobs::layers::Transform box{540, 960, 864, 192, 0, 1, std::nullopt};
  struct Case {
    std::string text;
    EditOp want;
  } cases[] = {
      {R"({"op":"add_item","item":{"kind":"text"},"at":480,"layer":2})",
       lo::AddItem{text_item, 480, 2}},
      {R"(["add_item",{"kind":"text"},0])", lo::AddItem{text_item, 0, std::nullopt}},
      {R"({"op":"add_layer"})", lo::AddLayer{}},
      {R"(["add_layer",1,"B-roll"])", lo::AddLayer{1, "B-roll"}},
      {R"({"op":"move","item":3,"at":0,"new_layer":true})", lo::Move{3, 0, {}, NewLayer::Top}},
      {R"({"op":"move","item":3,"at":0,"new_layer":"top"})", lo::Move{3, 0, {}, NewLayer::Top}},
      {R"({"op":"move","item":3,"at":0,"new_layer":"bottom","layer":null})",
       lo::Move{3, 0, {}, NewLayer::Bottom}},
      {R"({"op":"move","item":3,"at":-5,"new_layer":false,"layer":4})",
       lo::Move{3, -5, 4, NewLayer::None}},
      {R"({"op":"move","item":3,"at":0,"new_layer":null})", lo::Move{3, 0, {}, NewLayer::None}},
      {R"({"linked":false,"item":3,"op":"link"})", lo::Link{3, false}},
      {R"(["trim",3,480,960])", lo::Trim{3, 480, 960}},
      {R"({"op":"split","item":3,"at":720})", lo::Split{3, 720}},
      {R"({"op":"delete","item":7})", lo::Delete{7}},
      {R"({"op":"delete_layer","layer":2})", lo::DeleteLayer{2}},
      {R"({"op":"reorder","layer":2,"index":0})", lo::Reorder{2, 0}},
      {R"({"op":"transform","item":1,"transform":[540,960,864,192,0,1,null]})",
       lo::Transform{1, box}},
      {R"({"op":"set_text","item":1,"content":null,"color":"#FFFFFF"})",
       lo::SetText{1, std::nullopt, std::nullopt, "#FFFFFF", std::nullopt}},
      {R"(["set_text",1,"Hi"])", lo::SetText{1, "Hi", std::nullopt, std::nullopt, std::nullopt}},
      {R"({"op":"undo"})", lo::Undo{}},
      {R"(["redo"])", lo::Redo{}},
  };
  for (const auto& c : cases) {
    auto got = decode(c.text);
    ASSERT_TRUE(got) << c.text << ": " << got.error();
    EXPECT_EQ(*got, c.want) << c.text;
  }
}

TEST(LayerEditOps, SoundColourAndAnimationOperationsDecode) {
  vx_animate::Slot pop;
  pop.preset = "pop";
  vx_color::Params warm;
  warm.temperature = 10;
  vx_animate::Animation looped;
  looped.loop = pop;
  struct Case {
    std::string text;
    EditOp want;
  } cases[] = {
      {R"({"op":"volume","item":4,"volume_db":-6,"muted":false})", lo::Volume{4, -6.0, false}},
      {R"(["volume",4,-2.5,true])", lo::Volume{4, -2.5, true}},
      {R"({"op":"main_volume","volume_db":-3,"muted":true})", lo::MainVolume{-3, true}},
      {R"({"op":"clip_volume","a_in":96000,"volume_db":0})",
       lo::ClipVolume{96000, std::nullopt, 0, false}},
      {R"(["clip_volume",0,null,-6.0])", lo::ClipVolume{0, std::nullopt, -6, false}},
      {R"(["clip_volume",0,48000,-6.0,true])", lo::ClipVolume{0, 48000, -6, true}},
      {R"({"op":"color","items":[1,2]})", lo::Color{{1, 2}, std::nullopt}},
      {R"({"op":"color","items":[1],"color":{"temperature":10,"note":1}})", lo::Color{{1}, warm}},
      {R"({"op":"animate","items":[1],"slot":"out"})", lo::Animate{{1}, Kind::Out, std::nullopt}},
      {R"({"op":"animate","items":[1],"slot":{"loop":null},"value":{"preset":"pop"}})",
       lo::Animate{{1}, Kind::Loop, pop}},
      {R"({"op":"animate","items":[],"slot":{"combo":{}}})",
       lo::Animate{{}, Kind::Combo, std::nullopt}},
      {R"({"op":"animate_each","slot":"in","set":[[1,null],[2,{"preset":"pop"}]]})",
       lo::AnimateEach{Kind::In, {{1, std::nullopt}, {2, pop}}}},
      {R"({"op":"set_animation","items":[],"animation":null})", lo::SetAnimation{}},
      {R"({"op":"set_animation","items":[5],"animation":{"loop":{"preset":"pop"}}})",
       lo::SetAnimation{{5}, looped}},
  };
  for (const auto& c : cases) {
    auto got = decode(c.text);
    ASSERT_TRUE(got) << c.text << ": " << got.error();
    EXPECT_EQ(*got, c.want) << c.text;
  }
}

TEST(LayerEditOps, TrackGraphicMergeMaskAndKeyOperationsDecode) {
  vx_jobs::layers::ClipStyleSpec bold;
  bold.look = "bold";
  vx_render::masks::Mask star;
  star.shape = vx_render::masks::Shape::Star;
  const vx_animate::keyframes::Track one{{{0, 1.0, KeyEase::Hold}}};
  struct Case {
    std::string text;
    EditOp want;
  } cases[] = {
      {R"(["hide",3,true])", lo::Hide{3, true}},
      {R"({"op":"lock","layer":3,"locked":false})", lo::Lock{3, false}},
      {R"({"op":"clip_style","style":{}})", lo::ClipStyle{std::nullopt, {}}},
      {R"({"op":"clip_style","clips":[],"style":{"look":"bold"}})",
       lo::ClipStyle{std::vector<std::int64_t>{}, bold}},
      {R"(["clip_style",null,{}])", lo::ClipStyle{std::nullopt, {}}},
      {R"({"op":"refill_graphic","item":9})", lo::RefillGraphic{9}},
      {R"({"op":"set_graphic","item":9})", lo::SetGraphic{9, {}, {}, {}, {}, {}}},
      {R"({"op":"set_graphic","item":9,"at":null,"slots":{}})",
       lo::SetGraphic{9, {}, {}, {}, {}, given("null")}},
      {R"({"op":"set_graphic","item":9,"template":"lower_third","slots":{"name":"Ada"},)"
       R"("accent":"","anchor":"auto","at":"top"})",
       lo::SetGraphic{9, "lower_third", {{"name", "Ada"}}, "", "auto", given(R"("top")")}},
      {R"({"op":"set_transform","element":"captions","transform":{"x":0.5,"y":0.8}})",
       lo::SetTransform{"captions", {0.5, 0.8, 1.0, std::nullopt, std::nullopt, 0}}},
      {R"({"op":"reset_transform","element":"layer:4"})", lo::ResetTransform{"layer:4"}},
      {R"({"op":"set_track","track":"main"})", lo::SetTrack{"main", {}, {}}},
      {R"(["set_track","layer:2",null,true])", lo::SetTrack{"layer:2", {}, true}},
      {R"({"op":"solo","track":"music","kind":"sound","on":true})",
       lo::Solo{"music", "sound", true}},
      {R"({"op":"merge"})", lo::Merge{}},
      {R"({"op":"merge","items":[1],"clips":[[0,48000]],"sounds":["sfx:1"],"lines":[[2,3]]})",
       lo::Merge{{1}, {{0, 48000}}, {"sfx:1"}, {{{2, 3}}}}},
      {R"({"op":"unmerge","id":5})", lo::Unmerge{5}},
      {R"({"op":"rename_merged","id":5,"name":" Intro "})", lo::RenameMerged{5, " Intro "}},
      {R"({"op":"set_transition","a":1,"b":2,"kind":"push"})",
       lo::SetTransition{1, 2, vx_render::transitions::Kind::Push, {}, {}, {}}},
      {R"(["set_transition",1,2,{"leak":null},12,null,null])",
       lo::SetTransition{1, 2, vx_render::transitions::Kind::Leak, 12, {}, given("null")}},
      {R"({"op":"set_transition","a":1,"b":2,"kind":"shake","color":255})",
       lo::SetTransition{1, 2, vx_render::transitions::Kind::Shake, {}, {}, given("255")}},
      {R"({"op":"remove_transition","a":2,"b":1})", lo::RemoveTransition{2, 1}},
      {R"({"op":"set_mask","items":[4]})", lo::SetMask{{4}, std::nullopt}},
      {R"(["set_clip_mask",[[0,48000]],{"shape":"star"}])", lo::SetClipMask{{{0, 48000}}, star}},
      {R"({"op":"open"})", lo::Open{}},
      {R"({"op":"open","id":null})", lo::Open{}},
      {R"({"op":"open","id":3})", lo::Open{3}},
      {R"(["set_keys",null,null,true,0,{"x":1}])",
       lo::SetKeys{{}, {}, true, 0, {{"x", 1.0}}, std::nullopt}},
      {R"({"op":"set_keys","clip":[500,500],"at":10,"values":{"x":0.5},"ease":{"hold":{}}})",
       lo::SetKeys{{}, {{500, 500}}, false, 10, {{"x", 0.5}}, KeyEase::Hold}},
      {R"({"op":"delete_keys","item":7,"video":true,"keys":[]})", lo::DeleteKeys{7, {}, true, {}}},
      {R"(["move_keys",1,null,false,[{"prop":"x","at":5}],-5])",
       lo::MoveKeys{1, {}, false, {{"x", 5}}, -5}},
      {R"({"op":"set_key_ease","keys":[{"prop":"scale","at":12}],"ease":"hold"})",
       lo::SetKeyEase{{}, {}, false, {{"scale", 12}}, KeyEase::Hold}},
      {R"({"op":"put_keys","clip":[0,48000],"keyframes":{"x":{"keys":[[0,1,"hold"]]}}})",
       lo::PutKeys{{0, 48000}, {{"x", one}}}},
      {R"({"op":"paste_keys","video":true,"at":100,"keyframes":{}})",
       lo::PasteKeys{{}, {}, true, 100, {}}},
      {R"({"op":"clear_keys"})", lo::ClearKeys{}},
      {R"(["clear_keys",2,null,false,["x","y"]])", lo::ClearKeys{2, {}, false, {"x", "y"}}},
  };
  for (const auto& c : cases) {
    auto got = decode(c.text);
    ASSERT_TRUE(got) << c.text << ": " << got.error();
    EXPECT_EQ(*got, c.want) << c.text;
  }
}

TEST(LayerEditOps, RefusedWithTheReadersText) {
  const std::string move = R"({"op":"move","item":3,"at":0,"new_layer":)";
  const std::string ease = R"({"op":"set_key_ease","video":true,"keys":[],"ease":)";
  const std::string slot = R"({"op":"animate","items":[1],"slot":)";
  const std::string each = R"({"op":"animate_each","slot":"in","set":)";
  const std::string put = R"({"op":"put_keys","keyframes":{},"clip":)";
  struct Case {
    std::string text;
    std::string want;
  } cases[] = {
      {"7", "invalid type: integer `7`, expected internally tagged enum EditOp"},
      {R"({"item":3})", "missing field `op`"},
      {R"({"op":"fade"})",
       "unknown variant `fade`, expected one of `add_item`, `add_layer`, `move`, `link`, `trim`, "
       "`split`, `delete`, `delete_layer`, `reorder`, `transform`, `set_text`, `volume`, "
       "`color`, `animate`, `animate_each`, `set_animation`, `main_volume`, `clip_volume`, "
       "`hide`, `lock`, `clip_style`, `refill_graphic`, `set_graphic`, `set_transform`, "
       "`reset_transform`, `set_track`, `solo`, `merge`, `unmerge`, `rename_merged`, "
       "`set_transition`, `remove_transition`, `set_mask`, `set_clip_mask`, `open`, "
       "`set_keys`, `delete_keys`, `move_keys`, `set_key_ease`, `put_keys`, `paste_keys`, "
       "`clear_keys`, `undo`, `redo`"},
      // Unknown keys, missing keys, wrong kinds.
      {R"({"op":"delete","item":7,"layer":1})", "unknown field `layer`, expected `item`"},
      {R"({"op":"link","item":1,"linked":true,"x":1})",
       "unknown field `x`, expected `item` or `linked`"},
      {R"({"op":"move","item":1,"at":0,"x":1})",
       "unknown field `x`, expected one of `item`, `at`, `layer`, `new_layer`"},
      {R"({"op":"volume","item":1,"volume_db":0,"muted":false,"gain":1})",
       "unknown field `gain`, expected one of `item`, `volume_db`, `muted`"},
      {R"({"op":"animate_each","slot":"in","set":[],"x":1})",
       "unknown field `x`, expected `slot` or `set`"},
      {R"({"op":"hide","layer":3,"hidden":true,"extra":1})",
       "unknown field `extra`, expected `layer` or `hidden`"},
      {R"({"op":"hide","layer":3})", "missing field `hidden`"},
      {R"({"op":"trim","item":3,"start":480})", "missing field `end`"},
      {R"({"op":"main_volume","volume_db":-3})", "missing field `muted`"},
      {R"({"op":"volume","item":4,"volume_db":-6})", "missing field `muted`"},
      {R"({"op":"clip_volume","a_out":144000,"volume_db":0})", "missing field `a_in`"},
      {R"({"op":"clip_style","clips":[]})", "missing field `style`"},
      {R"({"op":"put_keys","clip":[0,1]})", "missing field `keyframes`"},
      {R"({"op":"volume","item":4,"volume_db":-6,"muted":1})",
       "invalid type: integer `1`, expected a boolean"},
      {R"({"op":"color","items":7})", "invalid type: integer `7`, expected a sequence"},
      {R"({"op":"add_layer","index":-1})", "invalid value: integer `-1`, expected usize"},
      {R"({"op":"split","item":3,"at":1.5})", "invalid type: floating point `1.5`, expected i64"},
      {R"({"op":"delete","item":-3})", "invalid value: integer `-3`, expected u64"},
      {R"({"op":"set_keys","video":null,"at":0,"values":{"x":1}})",
       "invalid type: null, expected a boolean"},
      {R"({"op":"set_graphic","item":1,"slots":null})", "invalid type: null, expected a map"},
      {R"({"op":"set_transition","a":1,"b":2,"kind":"fade"})",
       "unknown variant `fade`, expected one of `whip`, `zoom`, `flash`, `glitch`, `blur`, "
       "`circle`, `blob`, `tiles`, `torn`, `leak`, `push`, `slide`, `zoom_in`, `zoom_out`, "
       "`spin`, `dissolve`, `dip`, `split`, `iris`, `clock`, `ink`, `pixelate`, `page`, `wipe`, "
       "`shake`"},
      // The new-layer choice names what it got.
      {move + "2}", R"(new_layer: true, "top" or "bottom", not 2)"},
      {move + R"("left"})", R"(new_layer: true, "top" or "bottom", not "left")"},
      {move + "{}}", R"(new_layer: true, "top" or "bottom", not {})"},
      // Key easing and slot names, as a name or a one-key map.
      {ease + R"("Linear"})",
       "unknown variant `Linear`, expected one of `linear`, `ease_in`, `ease_out`, "
       "`ease_in_out`, `hold`"},
      {ease + R"({"hold":1}})", "invalid type: integer `1`, expected unit"},
      {ease + "5}", "invalid type: integer `5`, expected string or map"},
      {ease + "{}}", "invalid value: map, expected map with a single key"},
      {slot + R"("intro"})",
       "unknown variant `intro`, expected one of `in`, `out`, `loop`, `combo`"},
      {slot + R"(["in"]})", "invalid type: sequence, expected string or map"},
      // Clip pairs, item slot pairs and track maps.
      {put + "[48000]}", "invalid length 1, expected an array of length 2"},
      {put + "[1,2,3]}", "invalid length 3, expected 2 elements in sequence"},
      {put + "5}", "invalid type: integer `5`, expected an array of length 2"},
      {R"({"op":"put_keys","clip":[0,48000],"keyframes":[]})",
       "invalid type: sequence, expected a map"},
      {each + "[[1]]}", "invalid length 1, expected a tuple of size 2"},
      {each + "[[1,null,3]]}", "invalid length 3, expected 2 elements in sequence"},
      {each + "[5]}", "invalid type: integer `5`, expected a tuple of size 2"},
      // The array form counts the position of the first field missing.
      {R"(["add_item",{"kind":"text"}])",
       "invalid length 1, expected struct variant EditOp::AddItem with 3 elements"},
      {R"(["set_key_ease",7])",
       "invalid length 3, expected struct variant EditOp::SetKeyEase with 5 elements"},
      {R"(["paste_keys",null,null,true,0])",
       "invalid length 4, expected struct variant EditOp::PasteKeys with 5 elements"},
      {R"(["clip_volume",0])",
       "invalid length 2, expected struct variant EditOp::ClipVolume with 4 elements"},
      {R"(["main_volume",-3.5])",
       "invalid length 1, expected struct variant EditOp::MainVolume with 2 elements"},
      {R"(["delete_keys",3,null,false])",
       "invalid length 3, expected struct variant EditOp::DeleteKeys with 4 elements"},
      {R"(["main_volume",-3.5,false,1])", "invalid length 3, expected 2 elements in sequence"},
      {R"(["delete",3,4])", "invalid length 2, expected 1 element in sequence"},
      {R"(["clear_keys",1,null,false,[],5])", "invalid length 5, expected 4 elements in sequence"},
  };
  for (const auto& c : cases) {
    auto got = decode(c.text);
    ASSERT_FALSE(got) << c.text;
    EXPECT_EQ(got.error(), "not a layer edit: " + c.want) << c.text;
  }
}

// What the application core builds as a value (the history's steps, a
// preset on several items) reads back as the operation it was made from.
TEST(LayerEditOps, BuiltValuesReadBack) {
  EXPECT_EQ(vx_core::ops::history_step<EditOp>(vx_core::ops::Step::Undo), EditOp{lo::Undo{}});
  EXPECT_EQ(vx_core::ops::history_step<EditOp>(vx_core::ops::Step::Redo), EditOp{lo::Redo{}});
  vx_animate::Slot pop;
  pop.preset = "pop";
  const EditOp built[] = {
      lo::AnimateEach{Kind::In, {{1, pop}, {2, std::nullopt}}},
      lo::PutKeys{{0, 48000}, {{"x", {{{0, 0.5, KeyEase::Linear}}}}}},
      lo::SetGraphic{9, {}, {}, {}, {}, {}},
      lo::SetGraphic{9, {}, {}, {}, {}, given("null")},
      lo::SetTransition{1, 2, vx_render::transitions::Kind::Dip, 3, 4, given(R"("#112233")")},
      lo::Move{3, 0, 2, NewLayer::Bottom},
  };
  for (const auto& op : built) {
    auto value = json::to_value(op);
    ASSERT_TRUE(value);
    EXPECT_EQ(vx_core::ops::decode<EditOp>(*value), op)
        << json::write(*value, json::Layout::Compact);
  }
}

}  // namespace layers_ops_test
