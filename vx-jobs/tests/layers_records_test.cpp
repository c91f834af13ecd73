// The records inside the layers document: rows, items, sources, texts,
// graphics, points, merged clips, item transitions, track flags, solo, the
// per-clip records of the main video and the items the interface adds; each
// read from text and from a value tree and written back.

#include <gtest/gtest.h>

#include <string>
#include <string_view>

#include "record_support.hpp"
#include "vx_core/json.hpp"
#include "vx_jobs/graphic_fill_json.hpp"
#include "vx_jobs/layers_json.hpp"

namespace layers_records_test {

namespace json = vx_core::json;
namespace ly = vx_jobs::layers;

const std::string kTransform = R"({"x":0,"y":0,"w":1,"h":1,"opacity":1})";
const std::string kTransformOut =
    R"({"x":0.0,"y":0.0,"w":1.0,"h":1.0,"rotation_deg":0.0,"opacity":1.0})";

TEST(LayerRecords, RowsAndItems) {
  const auto layer = &recs::outcome<ly::Layer>;
  const auto item = &recs::outcome<ly::Item>;
  const auto audio = &recs::outcome<ly::Audio>;
  const std::string image =
      R"({"id":1,"kind":"image","at":0,"len":48000,"transform":)" + kTransform;
  const std::string image_out =
      R"(= {"id":1,"kind":"image","at":0,"anchor_src":null,"linked":true,"len":48000,)"
      R"("src_in_s":0.0,"transform":)" +
      kTransformOut + R"(,"audio":{"volume_db":0.0,"muted":false}})";
  recs::expect_outcomes({
      {layer, R"({"id":3,"kind":"captions"})",
       R"(= {"id":3,"kind":"captions","name":"","hidden":false,"locked":false})"},
      {layer, R"({"id":3,"kind":"user","muted":true,"items":[]})",
       R"(= {"id":3,"kind":"user","name":"","hidden":false,"locked":false,"muted":true})"},
      {layer, R"({"id":3,"kind":"text"})",
       "unknown variant `text`, expected one of `user`, `captions`, `explainer`, "
       "`green_screen` at line 1 column 21"},
      {layer, R"({"id":3,"kind":"User"})",
       "unknown variant `User`, expected one of `user`, `captions`, `explainer`, "
       "`green_screen` at line 1 column 21"},
      {layer, R"({"id":3,"kind":"user","solo":true})",
       "unknown field `solo`, expected one of `id`, `kind`, `name`, `hidden`, `locked`, `muted`, "
       "`items` at line 1 column 28"},
      {layer, R"({"kind":"user"})", "missing field `id` at line 1 column 15"},
      {audio, R"({"volume_db":-6})", "missing field `muted` at line 1 column 16"},
      {audio, R"({"volume_db":-6,"muted":false,"pan":0})",
       "unknown field `pan`, expected `volume_db` or `muted` at line 1 column 35"},
      {audio, "[-6,true]", R"(= {"volume_db":-6.0,"muted":true})"},
      {item, image + "}", image_out},
      {item, image + R"(,"linked":false,"anchor_src":null,"anchor_off":0,"keyframes":{}})",
       std::string(image_out).replace(image_out.find("true"), 4, "false")},
      {item, image + R"(,"anchor_src":96000,"anchor_off":-10})",
       R"(= {"id":1,"kind":"image","at":0,"anchor_src":96000,"linked":true,"anchor_off":-10,)"
       R"("len":48000,"src_in_s":0.0,"transform":)" +
           kTransformOut + R"(,"audio":{"volume_db":0.0,"muted":false}})"},
      {item, image + R"(,"audio":{"volume_db":-3}})", "missing field `muted` at line 1 column 116"},
      {item, R"({"id":1,"kind":"image","at":0,"len":48000,"transform":null})",
       "invalid type: null, expected struct Transform at line 1 column 58"},
      {item, image + R"(,"zoom":null,"color":null,"animation":null,"mask":null})", image_out},
      {item, image + R"(,"start":0})",
       "unknown field `start`, expected one of `id`, `kind`, `source`, `text`, `graphic`, `at`, "
       "`anchor_src`, `linked`, `anchor_off`, `len`, `src_in_s`, `transform`, `audio`, `zoom`, "
       "`color`, `animation`, `mask`, `keyframes` at line 1 column 99"},
      {item, R"({"id":1,"kind":"audio"})",
       "unknown variant `audio`, expected one of `video`, `image`, `text`, `sticker`, `graphic`, "
       "`compound` at line 1 column 22"},
      {item, R"({"kind":"video","at":0,"len":1,"transform":)" + kTransform + "}",
       "missing field `id` at line 1 column 81"},
      {item, R"({"id":1,"kind":"video","len":1})", "missing field `at` at line 1 column 31"},
      {item,
       R"({"id":1,"kind":{"video":null},"at":0,"len":1,"transform":)" + kTransform +
           R"(,"text":{"content":"Hi"},"source":{"path":"/a.mov","size":1}})",
       R"(= {"id":1,"kind":"video","source":{"path":"/a.mov","size":1,"duration_s":0.0,"width":0,)"
       R"("height":0,"has_audio":false},"text":{"content":"Hi","style":"","color":""},"at":0,)"
       R"("anchor_src":null,"linked":true,"len":1,"src_in_s":0.0,"transform":)" +
           kTransformOut + R"(,"audio":{"volume_db":0.0,"muted":false}})"},
      {item, R"([1,"image",null,null,null,0,null,true,0,48000,0,)" + kTransform + "]", image_out},
      {item, R"([1,"image",null,null,null,0,null,true,0,48000,0])",
       "invalid length 11, expected struct Item with 18 elements at line 1 column 48"},
      {item, image + R"(,"keyframes":{"y":{"keys":[]},"x":{"keys":[{"at":0,"value":1}]}}})",
       image_out.substr(0, image_out.size() - 1) +
           R"(,"keyframes":{"x":{"keys":[{"at":0,"value":1.0,"ease":"ease_in_out"}]},)"
           R"("y":{"keys":[]}}})"},
  });
}

TEST(LayerRecords, SourcesTextsGraphicsAndPoints) {
  const auto source = &recs::outcome<ly::Source>;
  const auto text = &recs::outcome<ly::Text>;
  const auto graphic = &recs::outcome<ly::Graphic>;
  const auto at = &recs::outcome<ly::At>;
  const auto fill = &recs::outcome<vx_jobs::graphic_fill::FillInfo>;
  const std::string kSourceKeys =
      "expected one of `path`, `size`, `duration_s`, `width`, `height`, `has_audio`, `matrix`";
  recs::expect_outcomes({
      {source, R"({"path":"/m/a.mov","size":10})",
       R"(= {"path":"/m/a.mov","size":10,"duration_s":0.0,"width":0,"height":0,"has_audio":false})"},
      {source, R"({"path":"/m/a.mov","size":10,"matrix":null})",
       R"(= {"path":"/m/a.mov","size":10,"duration_s":0.0,"width":0,"height":0,"has_audio":false})"},
      {source, R"(["/m/a.mov",10,2.5,1920,1080,true,"bt709"])",
       R"(= {"path":"/m/a.mov","size":10,"duration_s":2.5,"width":1920,"height":1080,)"
       R"("has_audio":true,"matrix":"bt709"})"},
      {source, R"({"path":"/m/a.mov","size":-1})",
       "invalid value: integer `-1`, expected u64 at line 1 column 28"},
      {source, R"({"path":"/m/a.mov","size":1,"blake3":"00"})",
       "unknown field `blake3`, " + kSourceKeys + " at line 1 column 36"},
      {source, R"({"path":7,"size":1})",
       "invalid type: integer `7`, expected path string at line 1 column 9"},
      {source, R"({"size":1})", "missing field `path` at line 1 column 10"},
      {source, R"(["/m/a.mov"])",
       "invalid length 1, expected struct Source with 7 elements at line 1 column 12"},
      {text, R"({"content":"Hi"})", R"(= {"content":"Hi","style":"","color":""})"},
      {text, R"({"style":"bold"})", "missing field `content` at line 1 column 16"},
      {text, R"({"content":null})", "invalid type: null, expected a string at line 1 column 15"},
      {text, R"({"content":"Hi","font":"x"})",
       "unknown field `font`, expected one of `content`, `style`, `color` at line 1 column 22"},
      {text, "[]", "invalid length 0, expected struct Text with 3 elements at line 1 column 2"},
      {graphic, R"({"template":"list"})", R"(= {"template":"list","slots":{}})"},
      {graphic,
       R"({"template":"stat","slots":{"b":"2","a":"1"},"accent":"#FF0000","auto":"stat:3",)"
       R"("edited":true,"anchor":"center","at":{"x":0.5,"y":0.25,"z":1},"scale":1.5,)"
       R"("rotation_deg":0.5,"hand":["a"],"hand_len":true,)"
       R"("fill":{"source":"spoken","words":[3,7],"mood":"x"},"items_at":[0.1,0.6]})",
       R"(= {"template":"stat","slots":{"a":"1","b":"2"},"accent":"#FF0000","auto":"stat:3",)"
       R"("edited":true,"anchor":"center","at":{"x":0.5,"y":0.25},"scale":1.5,)"
       R"("rotation_deg":0.5,"hand":["a"],"hand_len":true,)"
       R"("fill":{"source":"spoken","words":[3,7]},"items_at":[0.1,0.6]})"},
      {graphic, R"({"template":"list","rotation_deg":0,"edited":false,"hand_len":false})",
       R"(= {"template":"list","slots":{}})"},
      {graphic, R"({"template":"list","anchor":"centre"})",
       "unknown variant `centre`, expected one of `top_left`, `top_center`, `top_right`, "
       "`mid_left`, `mid_right`, `lower_left`, `center`, `lower_center`, `lower_right` at line 1 "
       "column 36"},
      {graphic, R"({"template":"list","at":{"x":0.5}})", "missing field `y` at line 1 column 33"},
      {graphic, R"({"template":"list","slots":{"title":3}})",
       "invalid type: integer `3`, expected a string at line 1 column 37"},
      {graphic, R"({"template":"list","slots":null})",
       "invalid type: null, expected a map at line 1 column 31"},
      {graphic, R"({"template":"list","look":"x"})",
       "unknown field `look`, expected one of `template`, `slots`, `accent`, `auto`, `edited`, "
       "`anchor`, `at`, `scale`, `rotation_deg`, `hand`, `hand_len`, `fill`, `items_at` at line 1 "
       "column 25"},
      {graphic, R"(["list"])", R"(= {"template":"list","slots":{}})"},
      {at, "[0.5,0.25]", R"(= {"x":0.5,"y":0.25})"},
      {fill, R"({"source":"spoken"})", R"(= {"source":"spoken"})"},
      {fill, R"({"source":"spoken","note":null,"words":null})", R"(= {"source":"spoken"})"},
      {fill, R"(["spoken"])", R"(= {"source":"spoken"})"},
      {fill, R"(["settings",null,"no_name"])", R"(= {"source":"settings","note":"no_name"})"},
      {fill, R"({"source":"spoken","words":[12]})",
       "invalid length 1, expected an array of length 2 at line 1 column 31"},
      {fill, R"({"source":"spoken","words":[1,-2]})",
       "invalid value: integer `-2`, expected u32 at line 1 column 32"},
      {fill, "[]", "invalid length 0, expected struct FillInfo with 3 elements at line 1 column 2"},
  });
}

TEST(LayerRecords, MergedClipsTransitionsFlagsAndSolo) {
  const auto compound = &recs::outcome<ly::Compound>;
  const auto transition = &recs::outcome<ly::ItemTransition>;
  const auto flags = &recs::outcome<ly::TrackFlags>;
  const auto solo = &recs::outcome<ly::Solo>;
  const std::string kTransitionKeys =
      "expected one of `id`, `a`, `b`, `kind`, `frames_a`, `frames_b`, `color`";
  recs::expect_outcomes({
      {compound, R"({"id":7})", R"(= {"id":7,"name":""})"},
      {compound,
       R"({"id":7,"name":"Merged 1","items":[2],"clips":[[0,4000]],"sounds":["s1"],)"
       R"("lines":[[1,2]],"linked":[9]})",
       R"(= {"id":7,"name":"Merged 1","items":[2],"clips":[[0,4000]],"sounds":["s1"],)"
       R"("lines":[[1,2]],"linked":[9]})"},
      {compound, R"({"id":7,"clips":[[0]]})",
       "invalid length 1, expected an array of length 2 at line 1 column 20"},
      {compound, R"({"id":7,"lines":[[1,-1]]})",
       "invalid value: integer `-1`, expected u32 at line 1 column 22"},
      {compound, R"({"id":7,"open":true})",
       "unknown field `open`, expected one of `id`, `name`, `items`, `clips`, `sounds`, `lines`, "
       "`linked` at line 1 column 14"},
      {compound, "[]",
       "invalid length 0, expected struct Compound with 7 elements at line 1 column 2"},
      {transition,
       R"({"id":1,"a":2,"b":3,"kind":"zoom_in","frames_a":4,"frames_b":5,"color":null})",
       R"(= {"id":1,"a":2,"b":3,"kind":"zoom_in","frames_a":4,"frames_b":5})"},
      {transition, R"([1,2,3,"dip",4,5,"#000000"])",
       R"(= {"id":1,"a":2,"b":3,"kind":"dip","frames_a":4,"frames_b":5,"color":"#000000"})"},
      {transition, R"({"id":1,"a":2,"b":3,"kind":"Zoom","frames_a":4,"frames_b":5})",
       "unknown variant `Zoom`, expected one of `whip`, `zoom`, `flash`, `glitch`, `blur`, "
       "`circle`, `blob`, `tiles`, `torn`, `leak`, `push`, `slide`, `zoom_in`, `zoom_out`, "
       "`spin`, `dissolve`, `dip`, `split`, `iris`, `clock`, `ink`, `pixelate`, `page`, `wipe`, "
       "`shake` at line 1 column 33"},
      {transition, R"({"id":1,"a":2,"b":3,"kind":"dip","frames_a":4})",
       "missing field `frames_b` at line 1 column 46"},
      {transition, R"({"id":1,"a":2,"b":3,"kind":"dip","frames_a":4294967296,"frames_b":1})",
       "invalid value: integer `4294967296`, expected u32 at line 1 column 54"},
      {transition, R"({"id":1,"a":2,"b":3,"kind":"dip","frames_a":4,"frames_b":5,"x":1})",
       "unknown field `x`, " + kTransitionKeys + " at line 1 column 62"},
      {transition, R"([1,2,3,"dip",4])",
       "invalid length 5, expected struct ItemTransition with 7 elements at line 1 column 15"},
      {flags, "{}", R"(= {"hidden":false,"muted":false})"},
      {flags, "[]", R"(= {"hidden":false,"muted":false})"},
      {flags, R"({"muted":true,"solo":[1]})", R"(= {"hidden":false,"muted":true})"},
      {flags, R"({"hidden":null})", "invalid type: null, expected a boolean at line 1 column 14"},
      {solo, R"({"track":"music","kind":"sound","before":{"sfx":{"muted":true}},"x":1})",
       R"(= {"track":"music","kind":"sound","before":{"sfx":{"hidden":false,"muted":true}}})"},
      {solo, R"({"track":"music","kind":"sound"})", "missing field `before` at line 1 column 32"},
      {solo, R"(["main","picture"])",
       "invalid length 2, expected struct Solo with 3 elements at line 1 column 18"},
  });
}

TEST(LayerRecords, ClipOverrides) {
  const auto style = &recs::outcome<ly::ClipStyle>;
  const auto spec = &recs::outcome<ly::ClipStyleSpec>;
  const auto caption = &recs::outcome<ly::ClipCaption>;
  const auto place = &recs::outcome<ly::ClipPlace>;
  const auto keys = &recs::outcome<ly::ClipKeyframes>;
  const auto mask = &recs::outcome<ly::ClipMask>;
  const auto volume = &recs::outcome<ly::ClipVolume>;
  recs::expect_outcomes({
      {style, R"({"a_in":5,"a_out":-5,"style":{}})", R"(= {"a_in":5,"a_out":-5,"style":{}})"},
      {style, R"({"a_in":0,"a_out":1})", "missing field `style` at line 1 column 20"},
      {style, R"({"a_in":0,"a_out":1,"style":{},"clip":2})",
       "unknown field `clip`, expected one of `a_in`, `a_out`, `style` at line 1 column 37"},
      {spec, "[]", "= {}"},
      {spec, R"(["paper"])", R"(= {"look":"paper"})"},
      {spec, R"({"look":""})", R"(= {"look":""})"},
      {spec, R"({"look":null,"accent":"#FFCC00","caption":{"style":"bold"}})",
       R"(= {"accent":"#FFCC00","caption":{"style":"bold"}})"},
      {spec, R"({"look":"paper","size_pct":null})",
       "unknown field `size_pct`, expected one of `look`, `accent`, `caption` at line 1 column "
       "26"},
      {spec, R"({"look":3})", "invalid type: integer `3`, expected a string at line 1 column 9"},
      {spec, R"({"caption":"bold"})",
       "invalid type: string \"bold\", expected struct ClipCaption at line 1 column 17"},
      {caption, R"({"style":"clean"})", R"(= {"style":"clean"})"},
      {caption, R"({"style":"clean","size_pct":110,"nudge_pct":-2,"letter_em":null})",
       R"(= {"style":"clean","size_pct":110.0,"nudge_pct":-2.0})"},
      {caption, R"({"style":"clean","size_pct":"120"})",
       "invalid type: string \"120\", expected f64 at line 1 column 33"},
      {caption,
       R"({"box_color":"#000000","accent":"#FFFFFF","size_pct":1,"nudge_pct":1,)"
       R"("letter_em":1,"line_height":1})",
       "missing field `style` at line 1 column 99"},
      {caption, R"(["bold",null,"#FF0000"])", R"(= {"style":"bold","accent":"#FF0000"})"},
      {caption, "[]",
       "invalid length 0, expected struct ClipCaption with 7 elements at line 1 column 2"},
      {place, R"({"a_in":0,"a_out":48000,"place":{"x":0.5,"y":0.5}})",
       R"(= {"a_in":0,"a_out":48000,"place":{"x":0.5,"y":0.5,"scale":1.0,"rotation_deg":0.0}})"},
      {place, R"([0,48000,[0.5,0.5]])",
       R"(= {"a_in":0,"a_out":48000,"place":{"x":0.5,"y":0.5,"scale":1.0,"rotation_deg":0.0}})"},
      {place, "[0,48000]",
       "invalid length 2, expected struct ClipPlace with 3 elements at line 1 column 9"},
      {place, R"({"a_in":0,"a_out":48000,"place":{"x":0.5,"y":0.5},"note":1})",
       "unknown field `note`, expected one of `a_in`, `a_out`, `place` at line 1 column 56"},
      {keys, R"({"a_in":0,"a_out":48000,"keyframes":{}})",
       R"(= {"a_in":0,"a_out":48000,"keyframes":{}})"},
      {keys, R"({"a_in":0,"a_out":48000})", "missing field `keyframes` at line 1 column 24"},
      {keys, R"({"a_in":0,"a_out":1,"keyframes":{"x":{"keys":[[5,1,"hold"]],"label":"a"}}})",
       R"(= {"a_in":0,"a_out":1,"keyframes":{"x":{"keys":[{"at":5,"value":1.0,"ease":"hold"}]}}})"},
      {mask, R"([0,1,["star"]])",
       R"(= {"a_in":0,"a_out":1,"mask":{"shape":"star","x":0.5,"y":0.5,"w":0.6,"h":0.6,)"
       R"("rotation_deg":0.0,"feather":0.0,"corner":0.0,"invert":false}})"},
      {mask, R"({"a_in":0,"a_out":1,"mask":null})",
       "invalid type: null, expected struct Mask at line 1 column 31"},
      {volume, R"({"a_in":0,"a_out":48000,"volume_db":-6,"muted":false})",
       R"(= {"a_in":0,"a_out":48000,"volume_db":-6.0,"muted":false})"},
      {volume, "[0,48000,0,true]", R"(= {"a_in":0,"a_out":48000,"volume_db":0.0,"muted":true})"},
      {volume, "[0,48000,0]",
       "invalid length 3, expected struct ClipVolume with 4 elements at line 1 column 11"},
      {volume, R"({"a_in":0,"a_out":48000,"volume_db":-3.5})",
       "missing field `muted` at line 1 column 41"},
      {volume, R"({"a_in":0,"a_out":1,"volume_db":0,"muted":false,"gain":1})",
       "unknown field `gain`, expected one of `a_in`, `a_out`, `volume_db`, `muted` at line 1 "
       "column 54"},
  });
}

TEST(LayerRecords, NewItemsFromTheInterface) {
  const auto item = &recs::outcome<ly::NewItem>;
  const auto graphic = &recs::outcome<ly::NewGraphic>;
  recs::expect_outcomes({
      {item, R"({"kind":"text","text":{"content":"Hello"}})",
       R"(= {"kind":"text","text":{"content":"Hello","style":"","color":""}})"},
      {item, R"({"kind":{"video":null},"path":"/m/a.mov","len":null})",
       R"(= {"kind":"video","path":"/m/a.mov"})"},
      {item, R"(["graphic"])", R"(= {"kind":"graphic"})"},
      {item, "[]", "invalid length 0, expected struct NewItem with 7 elements at line 1 column 2"},
      {item, R"({"kind":"banner"})",
       "unknown variant `banner`, expected one of `video`, `image`, `text`, `sticker`, "
       "`graphic`, `compound` at line 1 column 16"},
      {item, R"({"kind":"video","path":"/m/a.mov","extra":1})",
       "unknown field `extra`, expected one of `kind`, `path`, `text`, `graphic`, `len`, "
       "`transform`, `src_in_s` at line 1 column 41"},
      {item, R"({"kind":"video","len":4.5})",
       "invalid type: floating point `4.5`, expected i64 at line 1 column 25"},
      {item, R"({"kind":"video","path":5})",
       "invalid type: integer `5`, expected path string at line 1 column 24"},
      {graphic, R"({"template":"list"})", R"(= {"template":"list","slots":{},"fill":false})"},
      {graphic, R"({"template":"list","slots":{"title":5}})",
       "invalid type: integer `5`, expected a string at line 1 column 37"},
      {graphic, R"({"template":"list","slots":null})",
       "invalid type: null, expected a map at line 1 column 31"},
      {graphic, R"({"template":"list","fill":"yes"})",
       "invalid type: string \"yes\", expected a boolean at line 1 column 31"},
      {graphic, "[]",
       "invalid length 0, expected struct NewGraphic with 4 elements at line 1 column 2"},
  });
}

// The value trees the application writes for the interface and for edit
// operations: keys in byte order, unset values left out.
TEST(LayerRecords, ValueTreesTheApplicationWrites) {
  EXPECT_EQ(recs::tree_text(ly::ClipStyleSpec{}), "{}");
  EXPECT_EQ(recs::tree_text(ly::ClipStyleSpec{.caption = ly::ClipCaption{"bold"}}),
            R"({"caption":{"style":"bold"}})");
  EXPECT_EQ(recs::tree_text(ly::ClipCaption{.style = "bold", .size_pct = 110}),
            R"({"size_pct":110.0,"style":"bold"})");
  EXPECT_EQ(
      recs::tree_text(ly::Transform{1, 2, 3, 4, 0, 1, std::array{0.5, 0.5}}),
      R"({"cover":[0.5,0.5],"h":4.0,"opacity":1.0,"rotation_deg":0.0,"w":3.0,"x":1.0,"y":2.0})");
  EXPECT_EQ(recs::tree_text(ly::At{0.25, 0.75}), R"({"x":0.25,"y":0.75})");
  EXPECT_EQ(recs::tree_text(ly::ItemKind::Sticker), R"("sticker")");
}

}  // namespace layers_records_test
