// Layer edits applied to a stored document: each edit is read from the JSON
// the interface sends, applied with the job's plan, saved, and checked in
// the file read back. A refused edit leaves the stored file as it was.

#include <gtest/gtest.h>

#include <cmath>
#include <string>
#include <string_view>
#include <vector>

#include "job_files.hpp"
#include "layers_plan.hpp"
#include "speech_fixture.hpp"
#include "vx_core/json.hpp"
#include "vx_layers/layers_apply.hpp"
#include "vx_jobs/layers_json.hpp"
#include "vx_layers/layers_keeps.hpp"
#include "vx_layers/layers_ops_json.hpp"
#include "vx_layers/layers_state.hpp"
#include "vx_media/sidecar.hpp"

namespace layers_apply_test {

namespace fs = std::filesystem;
namespace ly = vx_jobs::layers;

using layers_plan::three_keeps;

ly::Catalogue catalogue() {
  ly::Catalogue c;
  c.template_len = [](std::string_view id) -> std::optional<std::array<double, 2>> {
    if (id == "stat" || id == "keyword" || id == "logo_watermark") return std::array{1.0, 10.0};
    if (id == "list") return std::array{1.0, 4.0};
    return std::nullopt;
  };
  c.check_slot = [](const vx_animate::Slot& s, vx_animate::Kind,
                    char cls) -> std::expected<vx_animate::Slot, std::string> {
    if (s.preset == "typewriter" && cls != 'T') return std::unexpected("typewriter is for text");
    return s;
  };
  return c;
}

class LayersApply : public job_files::TempDir {
 protected:
  ly::EditPlan plan = three_keeps();
  ly::Features features{};

  ly::EditOp read(std::string_view text) {
    auto op = vx_core::json::parse_json_text<ly::EditOp>(text);
    EXPECT_TRUE(op) << text << ": " << op.error().text();
    return op ? *op : ly::EditOp{ly::op::Undo{}};
  }
  // Applies one operation to the stored document and saves it when it
  // succeeds: "ok" or the refusal.
  std::string apply(const ly::EditOp& op) {
    ly::Layers doc = ly::load(dir_);
    auto done = ly::apply(doc, op, plan, features, catalogue());
    if (!done) return done.error();
    auto saved = ly::save(dir_, doc);
    EXPECT_TRUE(saved);
    return "ok";
  }
  // Each in turn; the first refusal, or "ok".
  std::string edit(std::initializer_list<std::string_view> ops) {
    for (auto text : ops)
      if (auto r = apply(read(text)); r != "ok") return r;
    return "ok";
  }
  // A file laid on the timeline, as the application hands it on once the
  // media runner probed it.
  std::string add_media(ly::ItemKind kind, ly::Source source, std::int64_t at) {
    ly::op::AddItem add;
    add.item.kind = kind;
    add.item.path = source.path;
    add.item.source = std::move(source);
    add.at = at;
    return apply(add);
  }
  ly::Layers stored() { return ly::load(dir_); }
  ly::Item item(const ly::Layers& doc, std::uint64_t id) {
    for (const auto& row : doc.layers)
      for (const auto& i : row.items)
        if (i.id == id) return i;
    ADD_FAILURE() << "no item " << id;
    return {};
  }
  std::vector<std::string> row_names(const ly::Layers& doc) {
    std::vector<std::string> out;
    for (const auto& row : doc.layers) out.push_back(row.name);
    return out;
  }
};

ly::Source video(double seconds, std::uint32_t w = 1920, std::uint32_t h = 1080) {
  return ly::Source{"clip.mp4", 1000, seconds, w, h, true, std::nullopt};
}

// ---------------------------------------------------------------------------
// Layer time over the edit

TEST(LayerTime, PositionsCrossBetweenRecordingAndOutput) {
  ly::EditPlan p = three_keeps();
  struct Row {
    std::int64_t source;
    std::int64_t output;
  };
  for (const Row& r :
       {Row{1500, 500}, Row{2500, 1000}, Row{3000, 1000}, Row{500, 0}, Row{8000, 4000}})
    EXPECT_EQ(ly::output_at(p, r.source), r.output) << r.source;
  EXPECT_EQ(ly::source_at(p, 1200), 3200);
  EXPECT_EQ(ly::source_at(p, 4000), std::nullopt);
  // A gap of two frames before the second keep: its stretch anchors to the
  // keep after it, with a negative offset.
  p.gaps = {{1, 2, 200}};
  EXPECT_EQ(ly::source_at(p, 1100), std::nullopt);
  EXPECT_EQ(ly::anchor_at(p, 1100), (ly::Anchor{3000, -100}));
  EXPECT_EQ(ly::anchor_at(p, 4200), std::nullopt);
  ly::Item pinned;
  pinned.anchor_src = 3200;
  pinned.anchor_off = 5;
  EXPECT_EQ(ly::item_start(p, pinned), 1405);
}

TEST(LayerTime, WindowAroundAJoinKeepsInsideTheOutput) {
  const ly::EditPlan p = three_keeps();
  EXPECT_EQ(ly::window(p, 1049, 3, 2), (ly::Span{700, 1200}));
  EXPECT_EQ(ly::window(p, 1050, 3, 2), (ly::Span{800, 1300}));
  EXPECT_EQ(ly::window(p, 100, 5, 50), (ly::Span{0, 4000}));
}

// ---------------------------------------------------------------------------
// The frame of every edit

TEST_F(LayersApply, RefusedEditsLeaveTheStoredFileAsItWas) {
  ASSERT_EQ(
      edit(
          {R"({"op":"add_item","item":{"kind":"text","text":{"content":"hi","style":"","color":""}},"at":0})"}),
      "ok");
  struct Row {
    std::string_view op;
    std::string_view message;
  };
  const Row rows[] = {
      {R"({"op":"undo"})", "ok"},  // what follows runs on the fresh document
      {R"({"op":"undo"})", "nothing to undo"},
      {R"({"op":"redo"})", "ok"},
      {R"({"op":"redo"})", "nothing to redo"},
      {R"({"op":"open","id":77})", "that merged clip is gone"},
      {R"({"op":"trim","item":99,"start":0,"end":500})", "that item is gone"},
      {R"({"op":"trim","item":1,"start":0,"end":99})", "too short"},
      {R"({"op":"split","item":1,"at":50})", "split inside the item"},
      {R"({"op":"hide","layer":9,"hidden":true})", "that layer is gone"},
      {R"({"op":"set_text","item":1,"content":"  "})", "text needs something to say"},
      {R"({"op":"add_item","item":{"kind":"image"},"at":0})", "that item needs its file"},
      {R"({"op":"add_item","item":{"kind":"graphic"},"at":0})", "a graphic needs its template"},
      {R"({"op":"add_item","item":{"kind":"graphic","graphic":{"template":"nope"}},"at":0})",
       "no graphic template nope"},
      {R"({"op":"color","items":[1]})", "only a video or a picture has a colour adjustment"},
      {R"({"op":"set_mask","items":[]})", "no item to mask"},
      {R"({"op":"set_clip_mask","clips":[]})", "no clip to mask"},
      {R"({"op":"clip_volume","a_in":2500,"volume_db":-6})", "that clip is gone"},
      {R"({"op":"clip_volume","a_in":1000,"a_out":1000,"volume_db":-6})",
       "a clip's end is before its start"},
      {R"({"op":"delete_layer","layer":9})", "that layer is gone"},
      {R"({"op":"refill_graphic","item":1})", "that item isn't a graphic"},
      {R"({"op":"set_graphic","item":1})", "that item isn't a graphic"},
      {R"({"op":"set_track","track":"music","hidden":true})", "music has no picture to hide"},
      {R"({"op":"set_track","track":"captions","muted":true})", "captions has no sound to mute"},
      {R"({"op":"set_track","track":"layer:12","muted":true})", "that row is gone"},
      {R"({"op":"set_track","track":"lyr:12","muted":true})", "no track called lyr:12"},
      {R"({"op":"solo","track":"main","kind":"video","on":true})",
       "solo is for a track's picture or its sound"},
      {R"({"op":"solo","track":"music","kind":"picture","on":true})",
       "music has no picture to solo"},
      {R"({"op":"reset_transform","element":"captions"})", "that's already in its automatic place"},
      {R"({"op":"reset_transform","element":"main:1000"})",
       "that clip already follows the video's place"},
      {R"({"op":"set_transform","element":"nowhere","transform":{"x":0.5,"y":0.5}})",
       "nothing to place called nowhere"},
      {R"({"op":"set_transform","element":"layer:x","transform":{"x":0.5,"y":0.5}})",
       "not an item: layer:x"},
      {R"({"op":"unmerge","id":5})", "that merged clip is gone"},
      {R"({"op":"rename_merged","id":5,"name":"   "})", "A merged clip needs a name."},
      {R"({"op":"rename_merged","id":5,"name":"Intro"})", "that merged clip is gone"},
      {R"({"op":"remove_transition","a":1,"b":2})", "there's no transition between those items"},
      {R"({"op":"set_keys","item":1,"video":true,"at":0,"values":{"x":1}})",
       "keyframes go on one item, one clip or the whole video"},
      {R"({"op":"set_keys","at":10,"values":{"x":0.5}})", "keyframes go on one item or one clip"},
      {R"({"op":"set_keys","video":true,"at":0,"values":{}})", "no value to key"},
      {R"({"op":"set_keys","clip":[500,500],"at":500,"values":{"x":1}})",
       "a clip's end is before its start"},
      {R"({"op":"set_keys","item":1,"at":3001,"values":{"x":1}})",
       "a key has to be inside the clip"},
      {R"({"op":"set_keys","item":1,"at":0,"values":{"blur":1}})", "blur can't be keyframed"},
      {R"({"op":"set_keys","video":true,"at":0,"values":{"x":1}})",
       "x isn't one of the whole video's keyframes"},
      {R"({"op":"paste_keys","video":true,"at":0,"keyframes":{}})", "nothing to paste"},
  };
  for (const Row& r : rows) {
    const std::string before = job_files::get(ly::layers_path(dir_));
    EXPECT_EQ(edit({r.op}), r.message) << r.op;
    if (r.message != "ok") {
      EXPECT_EQ(job_files::get(ly::layers_path(dir_)), before) << r.op;
    }
  }
}

TEST_F(LayersApply, HistoryStepsBackAndForthAndKeepsTwoHundredSteps) {
  ASSERT_EQ(
      edit({R"({"op":"add_layer","name":"Top"})", R"({"op":"hide","layer":1,"hidden":true})"}),
      "ok");
  ASSERT_EQ(edit({R"({"op":"undo"})"}), "ok");
  EXPECT_FALSE(stored().layers[0].hidden);
  EXPECT_EQ(stored().redo.size(), 1u);
  ASSERT_EQ(edit({R"({"op":"redo"})"}), "ok");
  EXPECT_TRUE(stored().layers[0].hidden);
  // Ids handed out by an undone edit are not handed out again.
  ASSERT_EQ(edit({R"({"op":"undo"})", R"({"op":"undo"})", R"({"op":"add_layer"})"}), "ok");
  EXPECT_EQ(stored().layers.at(0).id, 2u);
  EXPECT_TRUE(stored().redo.empty());

  ly::Layers doc = stored();
  for (int i = 0; i < 205; ++i)
    ASSERT_TRUE(ly::apply(doc, ly::op::Hide{2, i % 2 == 0}, plan, features));
  EXPECT_EQ(doc.undo.size(), ly::kUndoLimit);
  ASSERT_TRUE(ly::apply(doc, ly::op::Undo{}, plan, features));
  ASSERT_TRUE(ly::apply(doc, ly::op::Redo{}, plan, features));
  EXPECT_EQ(doc.undo.size(), ly::kUndoLimit);
  EXPECT_TRUE(doc.redo.empty());
}

TEST_F(LayersApply, FirstEditAddsTheStyleRowsOnce) {
  features.captions = true;
  features.explainer = true;
  ASSERT_EQ(edit({R"({"op":"add_layer","name":"A"})"}), "ok");
  ly::Layers doc = stored();
  ASSERT_EQ(row_names(doc), (std::vector<std::string>{"Explainer", "Captions", "A"}));
  EXPECT_EQ(doc.layers[0].id, 1u);
  EXPECT_EQ(doc.layers[1].id, 2u);
  EXPECT_EQ(doc.layers[2].id, 3u);
  ASSERT_EQ(edit({R"({"op":"add_layer","name":"B"})"}), "ok");
  EXPECT_EQ(row_names(stored()), (std::vector<std::string>{"Explainer", "Captions", "A", "B"}));
  EXPECT_EQ(edit({R"({"op":"delete_layer","layer":2})"}),
            "A style's row goes with its style (Style or Captions tab).");
}

// ---------------------------------------------------------------------------
// Items and rows

TEST_F(LayersApply, AddedItemsTakeTheirRowsLengthsAndPlaces) {
  ASSERT_EQ(
      edit(
          {R"({"op":"add_layer"})", R"({"op":"add_layer"})",
           R"({"op":"add_item","item":{"kind":"text","text":{"content":"a","style":"","color":""}},"at":9000})",
           R"({"op":"add_item","item":{"kind":"graphic","graphic":{"template":"stat"}},"at":-5})",
           R"({"op":"add_item","item":{"kind":"graphic","graphic":{"template":"list"}},"at":3600})"}),
      "ok");
  ly::Layers doc = stored();
  EXPECT_EQ(row_names(doc),
            (std::vector<std::string>{"Layer 1", "Layer 2", "Layer 3", "Graphics"}));
  const ly::Item& text = doc.layers[2].items.at(0);
  EXPECT_EQ(text.at, 4000);  // past the end: at the end, where nothing anchors
  EXPECT_EQ(text.len, 3000);
  EXPECT_FALSE(text.linked);
  EXPECT_EQ(text.transform, (ly::Transform{540, 960, 864, 192, 0, 1, std::nullopt}));
  ASSERT_EQ(doc.layers[3].items.size(), 2u);
  const ly::Item& stat = doc.layers[3].items[0];
  EXPECT_EQ(stat.at, 0);
  EXPECT_EQ(stat.len, 3500);
  EXPECT_TRUE(stat.linked);
  EXPECT_EQ(stat.anchor_src, 1000);
  EXPECT_EQ(stat.transform.w, 1080);
  EXPECT_EQ(doc.layers[3].items[1].len, 4000);  // a list's 5 s held to its template's 4 s

  EXPECT_EQ(
      edit(
          {R"({"op":"add_item","item":{"kind":"graphic","graphic":{"template":"keyword"}},"at":1000})"}),
      "Another graphic is on screen then: one at a time (keyword).");

  ASSERT_EQ(add_media(ly::ItemKind::Image, ly::Source{"p.png", 1, 0, 4000, 3000, false, {}}, 100),
            "ok");
  ASSERT_EQ(add_media(ly::ItemKind::Video, video(2.5), 0), "ok");
  doc = stored();
  const ly::Item& picture = doc.layers[4].items.at(0);
  EXPECT_EQ(picture.transform, (ly::Transform{540, 960, 1080, 810, 0, 1, std::nullopt}));
  EXPECT_EQ(picture.len, 3000);
  EXPECT_EQ(doc.layers[5].items.at(0).len, 2500);
}

TEST_F(LayersApply, AddedFileIsProbedByTheMediaRunnerFirst) {
  const fs::path still = dir_ / "still.png";
  vx_acoustic::testing::must_run({"ffmpeg", "-nostdin", "-v", "error", "-y", "-f", "lavfi", "-i",
                                  "color=c=red:s=400x300", "-frames:v", "1", still.string()});
  auto tools = vx_media::sidecar::Sidecar::locate();
  ASSERT_TRUE(tools) << tools.error().message();
  auto source = ly::probe_source(*tools, still, nullptr);
  ASSERT_TRUE(source) << source.error();
  ASSERT_EQ(add_media(ly::ItemKind::Image, *source, 0), "ok");
  const ly::Item shown = stored().layers.at(0).items.at(0);
  EXPECT_EQ(shown.source->path, still);
  EXPECT_EQ(shown.transform.w, 1080);
  EXPECT_EQ(shown.transform.h, 810);
  // A folder in place of a file is refused before anything opens it.
  EXPECT_FALSE(ly::probe_source(*tools, dir_, nullptr));
}

TEST_F(LayersApply, SplitTrimAndMoveKeepSourceKeysAndRows) {
  ly::Source src = video(5);
  ASSERT_EQ(add_media(ly::ItemKind::Video, src, 0), "ok");
  ASSERT_EQ(edit({R"({"op":"set_keys","item":1,"at":0,"values":{"opacity":0},"ease":"linear"})",
                  R"({"op":"set_keys","item":1,"at":1000,"values":{"opacity":1},"ease":"linear"})",
                  R"({"op":"split","item":1,"at":500})"}),
            "ok");
  ly::Layers doc = stored();
  ASSERT_EQ(doc.layers[0].items.size(), 2u);
  const ly::Item& left = doc.layers[0].items[0];
  const ly::Item& right = doc.layers[0].items[1];
  EXPECT_EQ(left.len, 500);
  EXPECT_EQ(right.id, 3u);
  EXPECT_EQ(right.at, 500);
  EXPECT_EQ(right.len, 4500);
  EXPECT_DOUBLE_EQ(right.src_in_s, 0.5);
  const auto& lk = left.keyframes.at("opacity").keys;
  const auto& rk = right.keyframes.at("opacity").keys;
  ASSERT_EQ(lk.size(), 2u);
  EXPECT_EQ(lk[1].at, 500);
  EXPECT_DOUBLE_EQ(lk[1].value, 0.5);
  ASSERT_EQ(rk.size(), 2u);
  EXPECT_EQ(rk[0].at, 0);
  EXPECT_DOUBLE_EQ(rk[0].value, 0.5);
  EXPECT_EQ(rk[1].at, 500);

  // Trimming the right part's start later moves its source in and keeps its
  // keys where they were on the output.
  ASSERT_EQ(edit({R"({"op":"trim","item":3,"start":700,"end":1200})"}), "ok");
  const ly::Item trimmed = item(stored(), 3);
  EXPECT_DOUBLE_EQ(trimmed.src_in_s, 0.7);
  EXPECT_EQ(trimmed.len, 500);
  EXPECT_EQ(trimmed.keyframes.at("opacity").keys[0].at, -200);

  ASSERT_EQ(edit({R"({"op":"move","item":3,"at":100,"new_layer":"bottom"})"}), "ok");
  doc = stored();
  ASSERT_EQ(doc.layers.size(), 2u);
  EXPECT_EQ(doc.layers[0].items.at(0).id, 3u);
  EXPECT_EQ(doc.layers[0].name, "Layer 2");
  // Moving the last item off a row takes the row away.
  ASSERT_EQ(edit({R"({"op":"move","item":1,"at":0,"layer":4})"}), "ok");
  EXPECT_EQ(stored().layers.size(), 1u);
  ASSERT_EQ(edit({R"({"op":"lock","layer":4,"locked":true})"}), "ok");
  EXPECT_EQ(edit({R"({"op":"volume","item":1,"volume_db":-6,"muted":false})"}),
            "That layer is locked.");
  EXPECT_EQ(edit({R"({"op":"lock","layer":4,"locked":false})",
                  R"({"op":"volume","item":1,"volume_db":-100,"muted":false})"}),
            "ok");
  EXPECT_EQ(item(stored(), 1).audio.volume_db, -60);
}

TEST_F(LayersApply, DeletingAnAutomaticGraphicRemembersItsKey) {
  ASSERT_EQ(
      edit({R"({"op":"add_item","item":{"kind":"graphic","graphic":{"template":"stat"}},"at":0})"}),
      "ok");
  ly::Layers doc = stored();
  doc.layers[0].items[0].graphic->auto_key = "stat:12";
  ASSERT_TRUE(ly::save(dir_, doc));
  ASSERT_EQ(edit({R"({"op":"delete","item":1})"}), "ok");
  doc = stored();
  EXPECT_EQ(doc.dismissed, (std::set<std::string>{"stat:12"}));
  EXPECT_TRUE(doc.layers.empty());
}

// ---------------------------------------------------------------------------
// Merged clips

TEST_F(LayersApply, MergingItemsMakesANamedClipThatFollowsItsMembers) {
  ASSERT_EQ(add_media(ly::ItemKind::Video, video(1), 0), "ok");     // item 1, row 2
  ASSERT_EQ(add_media(ly::ItemKind::Video, video(1), 1500), "ok");  // item 3, row 4
  ASSERT_EQ(edit({R"({"op":"merge","items":[3,1]})"}), "ok");
  ly::Layers doc = stored();
  ASSERT_EQ(doc.compounds.size(), 1u);
  EXPECT_EQ(doc.compounds[0].name, "Merged 1");
  EXPECT_EQ(doc.compounds[0].items, (std::vector<std::uint64_t>{1, 3}));
  const ly::Item& shown = doc.layers[0].items.at(1);
  EXPECT_EQ(shown.kind, ly::ItemKind::Compound);
  EXPECT_EQ(shown.id, 5u);
  EXPECT_EQ(shown.at, 0);
  EXPECT_EQ(shown.len, 2500);

  struct Row {
    std::string_view op;
    std::string_view message;
  };
  for (const Row& r : {
           Row{R"({"op":"merge","items":[1,3]})", "That's already in a merged clip."},
           Row{R"({"op":"merge","items":[5],"sounds":["x"]})",
               "That's already a merged clip: open it to add to it, or unmerge it first."},
           Row{R"({"op":"trim","item":5,"start":0,"end":900})",
               "That's a merged clip: open it to change what's inside."},
       })
    EXPECT_EQ(edit({r.op}), r.message) << r.op;
  // Sixty accented letters are more than sixty bytes and still a name.
  std::string sixty;
  for (int i = 0; i < 60; ++i) sixty += "é";
  EXPECT_EQ(apply(ly::op::RenameMerged{5, sixty + "é"}),
            "A merged clip's name is at most 60 characters.");
  ASSERT_EQ(apply(ly::op::RenameMerged{5, "  " + sixty + " "}), "ok");
  ASSERT_EQ(edit({R"({"op":"open","id":5})"}), "ok");
  EXPECT_EQ(stored().compounds[0].name, sixty);
  EXPECT_EQ(stored().open, 5u);

  // Moving a member refits the merged clip's item; deleting the last
  // members takes the merged clip, its item and the emptied row away.
  ASSERT_EQ(edit({R"({"op":"move","item":3,"at":3000})"}), "ok");
  EXPECT_EQ(item(stored(), 5).len, 4000);
  ASSERT_EQ(edit({R"({"op":"delete","item":1})", R"({"op":"delete","item":3})"}), "ok");
  doc = stored();
  EXPECT_TRUE(doc.compounds.empty());
  EXPECT_TRUE(doc.layers.empty());
  EXPECT_EQ(doc.open, std::nullopt);
  // After an undo the counter goes on.
  ASSERT_EQ(edit({R"({"op":"undo"})", R"({"op":"undo"})", R"({"op":"undo"})", R"({"op":"undo"})",
                  R"({"op":"undo"})", R"({"op":"merge","items":[1,3]})"}),
            "ok");
  EXPECT_EQ(stored().compounds.at(0).name, "Merged 2");
}

TEST_F(LayersApply, MergingMainClipsNeedsNeighboursAndLinksItsItems) {
  ASSERT_EQ(add_media(ly::ItemKind::Video, video(0.5), 1200), "ok");  // item 1
  ASSERT_EQ(edit({R"({"op":"link","item":1,"linked":false})"}), "ok");
  EXPECT_FALSE(item(stored(), 1).linked);
  struct Row {
    std::string_view op;
    std::string_view message;
  };
  for (const Row& r : {
           Row{R"({"op":"merge","clips":[[1000,2000],[5000,7000]]})",
               "Merge clips that sit next to each other on the main track (no gap between them)."},
           Row{R"({"op":"merge","clips":[[1000,2500]],"sounds":["a"]})",
               "That clip isn't on the main track any more."},
           Row{R"({"op":"merge","sounds":["a"],"lines":[[1,2]]})",
               "Pick a clip, a video, a picture or a text to merge: sounds and captions go in with "
               "them."},
           Row{R"({"op":"merge","items":[1]})", "Pick two or more things to merge."},
           Row{R"({"op":"merge","items":[1],"clips":[[1000,2000]]})",
               "Everything merged with clips on the main track has to be within them: trim it to "
               "fit first."},
       })
    EXPECT_EQ(edit({r.op}), r.message) << r.op;
  ASSERT_EQ(
      edit({R"({"op":"merge","items":[1],"clips":[[3000,4000],[1000,2000]],"sounds":["s"]})"}),
      "ok");
  ly::Layers doc = stored();
  ASSERT_EQ(doc.compounds.size(), 1u);
  EXPECT_EQ(doc.compounds[0].clips,
            (std::vector<std::array<std::int64_t, 2>>{{1000, 2000}, {3000, 4000}}));
  EXPECT_EQ(doc.compounds[0].linked, (std::vector<std::uint64_t>{1}));
  EXPECT_EQ(item(doc, 1).anchor_src, 3200);
  EXPECT_EQ(doc.layers[0].items.size(), 1u);  // no item shows a merged clip on the main track
  for (const Row& r : {
           Row{R"({"op":"merge","clips":[[3000,4000],[5000,7000]]})",
               "That clip is already in a merged clip."},
           Row{R"({"op":"merge","clips":[[5000,7000]],"sounds":["s"]})",
               "That sound is already in a merged clip."},
           // An item already merged is found before the clip it came with.
           Row{R"({"op":"merge","items":[1],"clips":[[3000,4000]]})",
               "That's already in a merged clip."},
       })
    EXPECT_EQ(edit({r.op}), r.message) << r.op;
  ASSERT_EQ(edit({R"({"op":"unmerge","id":3})"}), "ok");
  doc = stored();
  EXPECT_TRUE(doc.compounds.empty());
  EXPECT_FALSE(item(doc, 1).linked);
  EXPECT_EQ(item(doc, 1).at, 1200);
  // Gap frames before a keep part it from the keep before.
  plan.gaps = {{1, 1, 100}};
  EXPECT_EQ(edit({R"({"op":"merge","clips":[[1000,2000],[3000,4000]]})"}),
            "Merge clips that sit next to each other on the main track (no gap between them).");
}

// ---------------------------------------------------------------------------
// Looks, sound and masks of items and clips

TEST_F(LayersApply, ClipSettingsReplaceWhatTheyOverlap) {
  ASSERT_EQ(edit({R"({"op":"clip_volume","a_in":1500,"volume_db":0.5})",
                  R"({"op":"clip_volume","a_in":3000,"volume_db":20,"muted":true})"}),
            "ok");
  ly::Layers doc = stored();
  ASSERT_EQ(doc.clip_volumes.size(), 2u);
  EXPECT_EQ(doc.clip_volumes[0], (ly::ClipVolume{1500, 2000, 0.5, false}));
  EXPECT_EQ(doc.clip_volumes[1], (ly::ClipVolume{3000, 4000, 12, true}));
  ASSERT_EQ(edit({R"({"op":"clip_volume","a_in":1000,"a_out":3500,"volume_db":0})"}), "ok");
  EXPECT_TRUE(stored().clip_volumes.empty());

  ASSERT_EQ(
      edit(
          {R"({"op":"clip_style","clips":[3000],"style":{"look":"warm"}})",
           R"({"op":"clip_style","clips":[3500],"style":{"accent":"#FF0000","caption":{"style":"bold"}}})",
           R"({"op":"set_clip_mask","clips":[[3000,4000]],"mask":{"shape":"circle","x":9}})"}),
      "ok");
  doc = stored();
  ASSERT_EQ(doc.clip_styles.size(), 1u);
  EXPECT_EQ(doc.clip_styles[0].style.look, "warm");
  EXPECT_EQ(doc.clip_styles[0].style.accent, "#FF0000");
  EXPECT_EQ(doc.clip_styles[0].style.caption, std::nullopt);
  ASSERT_EQ(doc.clip_masks.size(), 1u);
  EXPECT_EQ(doc.clip_masks[0].mask.x, 2);
  // No clips named: every clip goes back to the video's own style.
  ASSERT_EQ(edit({R"({"op":"clip_style","style":{"look":"cold"}})",
                  R"({"op":"set_clip_mask","clips":[[3500,3600]]})"}),
            "ok");
  EXPECT_TRUE(stored().clip_styles.empty());
  EXPECT_TRUE(stored().clip_masks.empty());
}

TEST_F(LayersApply, ColourAndAnimationCheckEveryItemFirst) {
  ASSERT_EQ(add_media(ly::ItemKind::Video, video(1), 0), "ok");  // item 1
  ASSERT_EQ(
      edit(
          {R"({"op":"add_item","item":{"kind":"text","text":{"content":"a","style":"","color":""}},"at":0})"}),
      "ok");  // item 3
  EXPECT_EQ(edit({R"({"op":"color","items":[1,3],"color":{"exposure":1}})"}),
            "only a video or a picture has a colour adjustment");
  EXPECT_EQ(item(stored(), 1).color, std::nullopt);
  ASSERT_EQ(edit({R"({"op":"color","items":[1],"color":{"exposure":1}})"}), "ok");
  EXPECT_TRUE(item(stored(), 1).color);
  ASSERT_EQ(edit({R"({"op":"color","items":[1],"color":{}})"}), "ok");
  EXPECT_EQ(item(stored(), 1).color, std::nullopt);

  EXPECT_EQ(edit({R"({"op":"animate","items":[3,1],"slot":"in","value":{"preset":"typewriter"}})"}),
            "typewriter is for text");
  EXPECT_EQ(item(stored(), 3).animation, std::nullopt);
  ASSERT_EQ(
      edit(
          {R"({"op":"animate_each","slot":"in","set":[[3,{"preset":"typewriter"}],[1,{"preset":"fade"}]]})"}),
      "ok");
  ASSERT_EQ(item(stored(), 3).animation->in->preset, "typewriter");
  ASSERT_EQ(edit({R"({"op":"animate","items":[3],"slot":"in"})"}), "ok");
  EXPECT_EQ(item(stored(), 3).animation, std::nullopt);
  ASSERT_EQ(edit({R"({"op":"set_mask","items":[1],"mask":{"shape":"star","w":9}})"}), "ok");
  EXPECT_EQ(item(stored(), 1).mask->w, 4);
}

// ---------------------------------------------------------------------------
// Graphics and places

TEST_F(LayersApply, GraphicEditsRecordWhatTheUserTyped) {
  ASSERT_EQ(
      edit(
          {R"({"op":"add_item","item":{"kind":"graphic","graphic":{"template":"stat","slots":{"title":"Old"}}},"at":0})",
           R"({"op":"set_graphic","item":1,"slots":{"title":"","value":"42"},"anchor":"top_left"})",
           R"({"op":"set_graphic","item":1,"slots":{"title":""},"at":{"x":1.4,"y":-0.2}})"}),
      "ok");
  ly::Graphic g = *item(stored(), 1).graphic;
  EXPECT_EQ(g.slots, (std::map<std::string, std::string>{{"value", "42"}}));
  EXPECT_EQ(g.hand, (std::vector<std::string>{"title", "value"}));
  EXPECT_EQ(g.anchor, vx_motion::layout::Anchor::TopLeft);
  EXPECT_EQ(g.at, (ly::At{1, 0}));
  struct Row {
    std::string_view op;
    std::string_view message;
  };
  for (
      const Row& r : {
          Row{R"({"op":"set_graphic","item":1,"anchor":"middle"})", "no place middle"},
          Row{R"({"op":"set_graphic","item":1,"at":"top"})",
              "a place on the frame is {x, y}, shares of its width and height"},
          Row{R"({"op":"set_graphic","item":1,"at":{"x":0.5}})",
              "a place on the frame is {x, y}, shares of its width and height"},
          Row{R"({"op":"set_graphic","item":1,"slots":{"logo_colour":"red"}})",
              "a logo's color is \"full\" or \"white\", not red"},
          Row{R"({"op":"set_graphic","item":1,"template":"nope"})", "no graphic template nope"},
          Row{R"({"op":"transform","item":1,"transform":{"x":1,"y":1,"w":10,"h":10,"rotation_deg":0,"opacity":1}})",
              "A graphic places itself (clear of the face and captions): pick its position "
              "instead."},
          Row{R"({"op":"set_transform","element":"layer:1","transform":{"x":0.5,"y":0.5}})",
              "that's a graphic: graphic:1"},
          Row{R"({"op":"split","item":1,"at":1000})",
              "A graphic plays as one piece: trim it instead."},
          Row{R"({"op":"set_keys","item":1,"at":0,"values":{"x":1}})",
              "A graphic places itself: its keyframes aren't offered."},
      })
    EXPECT_EQ(edit({r.op}), r.message) << r.op;
  ASSERT_EQ(edit({R"({"op":"set_graphic","item":1,"anchor":"auto"})",
                  R"({"op":"refill_graphic","item":1})"}),
            "ok");
  g = *item(stored(), 1).graphic;
  EXPECT_EQ(g.anchor, std::nullopt);
  EXPECT_EQ(g.at, std::nullopt);
  EXPECT_TRUE(g.hand.empty());
  ASSERT_EQ(
      edit(
          {R"({"op":"set_transform","element":"graphic:1","transform":{"x":0.25,"y":3,"scale":2}})"}),
      "ok");
  g = *item(stored(), 1).graphic;
  EXPECT_EQ(g.at, (ly::At{0.25, 1}));
  EXPECT_EQ(g.scale, 2);
  EXPECT_TRUE(g.edited);
}

TEST_F(LayersApply, PlacesOfItemsClipsAndElements) {
  ASSERT_EQ(add_media(ly::ItemKind::Image, ly::Source{"p.png", 1, 0, 4000, 3000, false, {}}, 0),
            "ok");
  ASSERT_EQ(
      edit(
          {R"({"op":"set_transform","element":"layer:1","transform":{"x":0.5,"y":0.25,"w":0.5}})",
           R"({"op":"set_transform","element":"main:1500","transform":{"x":0.4,"y":0.5,"scale":1.2,"w":0.5}})",
           R"({"op":"set_transform","element":"captions","transform":{"x":0.5,"y":0.8}})"}),
      "ok");
  ly::Layers doc = stored();
  EXPECT_EQ(item(doc, 1).transform, (ly::Transform{540, 480, 540, 405, 0, 1, std::nullopt}));
  ASSERT_EQ(doc.clip_places.size(), 1u);
  EXPECT_EQ(doc.clip_places[0].a_in, 1000);
  EXPECT_EQ(doc.clip_places[0].place.w, std::nullopt);  // the main clip is sized by its scale
  EXPECT_TRUE(doc.places.contains("captions"));
  ASSERT_EQ(edit({R"({"op":"reset_transform","element":"layer:1"})",
                  R"({"op":"reset_transform","element":"main:1000"})",
                  R"({"op":"reset_transform","element":"captions"})"}),
            "ok");
  doc = stored();
  EXPECT_EQ(item(doc, 1).transform.w, 1080);
  EXPECT_TRUE(doc.clip_places.empty());
  EXPECT_TRUE(doc.places.empty());
}

// ---------------------------------------------------------------------------
// Track flags and solo

TEST_F(LayersApply, SoloSavesFlagsAndGivesThemBack) {
  ASSERT_EQ(edit({R"({"op":"add_layer"})", R"({"op":"set_track","track":"music","muted":true})",
                  R"({"op":"set_track","track":"main","muted":true})",
                  R"({"op":"set_track","track":"layer:+1","hidden":true})"}),
            "ok");
  ly::Layers doc = stored();
  EXPECT_TRUE(doc.tracks.at("music").muted);
  EXPECT_FALSE(doc.tracks.at("music").hidden);
  EXPECT_TRUE(doc.main.muted);
  EXPECT_TRUE(doc.layers[0].hidden);
  ASSERT_EQ(edit({R"({"op":"solo","track":"broll","kind":"picture","on":true})"}), "ok");
  doc = stored();
  EXPECT_TRUE(doc.tracks.at("main").hidden);
  EXPECT_TRUE(doc.tracks.at("captions").hidden);
  EXPECT_FALSE(doc.tracks.at("broll").hidden);
  ASSERT_TRUE(doc.solo);
  EXPECT_EQ(doc.solo->track, "broll");
  ASSERT_EQ(edit({R"({"op":"solo","track":"layer:1","kind":"picture","on":false})"}), "ok");
  doc = stored();
  EXPECT_FALSE(doc.tracks.at("main").hidden);
  EXPECT_TRUE(doc.layers[0].hidden);
  EXPECT_EQ(doc.solo, std::nullopt);
  // Setting a flag by hand during a solo ends it without giving flags back.
  ASSERT_EQ(edit({R"({"op":"solo","track":"music","kind":"sound","on":true})",
                  R"({"op":"set_track","track":"sfx"})"}),
            "ok");
  doc = stored();
  EXPECT_EQ(doc.solo, std::nullopt);
  EXPECT_TRUE(doc.tracks.at("sfx").muted);
  EXPECT_FALSE(doc.tracks.at("music").muted);
}

// ---------------------------------------------------------------------------
// Transitions between items

TEST_F(LayersApply, TransitionsGoBetweenTouchingItemsOfOneRow) {
  ASSERT_EQ(add_media(ly::ItemKind::Video, video(4), 0), "ok");    // item 1 on row 2
  ASSERT_EQ(edit({R"({"op":"split","item":1,"at":400})"}), "ok");  // item 3: 400..4000
  ASSERT_EQ(edit({R"({"op":"set_transition","a":3,"b":1,"kind":"dissolve","color":"#00FF00"})"}),
            "ok");
  ly::Layers doc = stored();
  ASSERT_EQ(doc.item_transitions.size(), 1u);
  const ly::ItemTransition t = doc.item_transitions[0];
  EXPECT_EQ(t.a, 1u);
  EXPECT_EQ(t.b, 3u);
  EXPECT_EQ(t.frames_a, 4u);  // the earlier item has 4 frames to give
  EXPECT_EQ(t.frames_b, 6u);
  ASSERT_EQ(edit({R"({"op":"set_transition","a":1,"b":3,"kind":"whip","frames_a":0})"}), "ok");
  doc = stored();
  EXPECT_EQ(doc.item_transitions[0].id, t.id);
  EXPECT_EQ(doc.item_transitions[0].frames_a, 1u);
  EXPECT_EQ(doc.item_transitions[0].color, "#00FF00");
  ASSERT_EQ(edit({R"({"op":"set_transition","a":1,"b":3,"kind":"whip","color":null})"}), "ok");
  EXPECT_EQ(stored().item_transitions[0].color, std::nullopt);

  ASSERT_EQ(edit({R"({"op":"trim","item":3,"start":600,"end":4000})"}), "ok");
  struct Row {
    std::string_view op;
    std::string_view message;
  };
  for (const Row& r : {
           Row{R"({"op":"set_transition","a":1,"b":3,"kind":"whip","color":"red"})",
               "\"red\" isn't a colour (#RRGGBB)"},
           Row{R"({"op":"set_transition","a":1,"b":3,"kind":"whip","color":5})",
               "5 isn't a colour (#RRGGBB)"},
           Row{R"({"op":"set_transition","a":1,"b":1,"kind":"whip"})",
               "A transition goes between two items."},
           Row{R"({"op":"set_transition","a":1,"b":9,"kind":"whip"})", "that item is gone"},
           Row{R"({"op":"set_transition","a":1,"b":3,"kind":"whip"})",
               "Those items don't touch: a transition goes between two items on a row where one "
               "ends as the next starts (move one so they meet, with nothing between them)."},
       })
    EXPECT_EQ(edit({r.op}), r.message) << r.op;
  ASSERT_EQ(edit({R"({"op":"remove_transition","a":3,"b":1})"}), "ok");
  EXPECT_TRUE(stored().item_transitions.empty());
}

TEST_F(LayersApply, DeletingAnItemTakesItsTransitionAway) {
  ASSERT_EQ(add_media(ly::ItemKind::Video, video(4), 0), "ok");
  ASSERT_EQ(edit({R"({"op":"split","item":1,"at":2000})",
                  R"({"op":"set_transition","a":1,"b":3,"kind":"flash"})",
                  R"({"op":"delete","item":3})"}),
            "ok");
  EXPECT_TRUE(stored().item_transitions.empty());
}

// ---------------------------------------------------------------------------
// Keyframes

TEST_F(LayersApply, KeysOfItemsClipsAndTheWholeVideo) {
  ASSERT_EQ(add_media(ly::ItemKind::Video, video(1), 0), "ok");  // item 1, 1000 long
  ASSERT_EQ(
      edit(
          {R"({"op":"set_keys","item":1,"at":1000,"values":{"opacity":1.5,"x":5000},"ease":"hold"})",
           R"({"op":"set_keys","item":1,"at":1000,"values":{"opacity":0.5}})",
           R"({"op":"set_keys","clip":[3000,4000],"at":3500,"values":{"x":5}})",
           R"({"op":"set_keys","video":true,"at":4000,"values":{"portrait":0.5}})"}),
      "ok");
  ly::Layers doc = stored();
  const auto opacity = item(doc, 1).keyframes.at("opacity").keys;
  ASSERT_EQ(opacity.size(), 1u);
  EXPECT_DOUBLE_EQ(opacity[0].value, 0.5);
  EXPECT_EQ(opacity[0].ease, vx_animate::keyframes::KeyEase::Hold);  // kept from the key there
  EXPECT_DOUBLE_EQ(item(doc, 1).keyframes.at("x").keys[0].value, 3840);
  ASSERT_EQ(doc.clip_keyframes.size(), 1u);
  EXPECT_DOUBLE_EQ(doc.clip_keyframes[0].keyframes.at("x").keys[0].value, 2);
  EXPECT_EQ(doc.video_keyframes.at("portrait").keys[0].at, 4000);

  EXPECT_EQ(edit({R"({"op":"move_keys","item":1,"keys":[{"prop":"x","at":1000}],"by":100})"}),
            "a key has to be inside the clip");
  ASSERT_EQ(
      edit(
          {R"({"op":"move_keys","item":1,"keys":[{"prop":"x","at":1000},{"prop":"x","at":7}],"by":-400})",
           R"({"op":"set_key_ease","item":1,"keys":[{"prop":"x","at":600}],"ease":"ease_in"})",
           R"({"op":"paste_keys","video":true,"at":1000,"keyframes":{"captions_y":{"keys":[{"at":300,"value":0.2},{"at":100,"value":0.1}]}}})"}),
      "ok");
  doc = stored();
  EXPECT_EQ(item(doc, 1).keyframes.at("x").keys[0].at, 600);
  EXPECT_EQ(item(doc, 1).keyframes.at("x").keys[0].ease, vx_animate::keyframes::KeyEase::EaseIn);
  const auto& pasted = doc.video_keyframes.at("captions_y").keys;
  ASSERT_EQ(pasted.size(), 2u);
  EXPECT_EQ(pasted[0].at, 1000);
  EXPECT_EQ(pasted[1].at, 1200);

  ASSERT_EQ(
      edit(
          {R"({"op":"delete_keys","item":1,"keys":[{"prop":"opacity","at":1000}]})",
           R"({"op":"clear_keys","clip":[3000,4000],"props":[]})",
           R"({"op":"put_keys","clip":[5000,7000],"keyframes":{"volume":{"keys":[{"at":5000,"value":-6}]}}})"}),
      "ok");
  doc = stored();
  EXPECT_FALSE(item(doc, 1).keyframes.contains("opacity"));
  ASSERT_EQ(doc.clip_keyframes.size(), 1u);
  EXPECT_EQ(doc.clip_keyframes[0].a_in, 5000);
  EXPECT_EQ(
      edit(
          {R"({"op":"put_keys","clip":[5000,7000],"keyframes":{"volume":{"keys":[{"at":7001,"value":-6}]}}})"}),
      "a key has to be inside the clip");
}

// ---------------------------------------------------------------------------
// What the interface is shown, and the sounds an export mixes

TEST_F(LayersApply, StateShowsRowsMergedClipsAndTransitionsOverThePlan) {
  ASSERT_EQ(add_media(ly::ItemKind::Video, video(4), 0), "ok");  // item 1, row 2
  ASSERT_EQ(
      edit(
          {R"({"op":"split","item":1,"at":2000})",                                   // item 3
           R"({"op":"set_transition","a":1,"b":3,"kind":"dissolve","frames_a":0})",  // 4
           R"({"op":"add_item","item":{"kind":"text","text":{"content":"a","style":"","color":""}},"at":0})",
           R"({"op":"merge","items":[5],"sounds":["s"]})", R"({"op":"open","id":7})"}),
      "ok");
  features.captions = true;
  const auto value = ly::state(stored(), plan, features);
  const std::string text = vx_core::json::write(value, vx_core::json::Layout::Compact);
  const auto& o = value.as_object();
  EXPECT_EQ(o.at("rate").as_pos_int(), 1000u);
  EXPECT_TRUE(o.at("can_undo").as_bool());
  EXPECT_FALSE(o.at("can_redo").as_bool());
  EXPECT_EQ(o.at("open").as_pos_int(), 7u);
  // The captions row is made up for the view; the user rows follow.
  const auto& rows = o.at("layers").as_array();
  ASSERT_EQ(rows.size(), 3u) << text;
  EXPECT_EQ(rows[0].find("kind")->as_string(), "captions");
  const auto& split = rows[1].find("items")->as_array();
  ASSERT_EQ(split.size(), 2u);
  EXPECT_EQ(split[1].find("start")->as_pos_int(), 2000u);
  EXPECT_EQ(split[1].find("end")->as_pos_int(), 4000u);
  const auto& grouped = rows[2].find("items")->as_array();
  ASSERT_EQ(grouped.size(), 2u);
  EXPECT_EQ(grouped[0].find("merged")->as_pos_int(), 7u);
  EXPECT_EQ(grouped[1].find("name")->as_string(), "Merged 1");
  EXPECT_EQ(grouped[1].find("end")->as_pos_int(), 3000u);
  const auto& merged = o.at("merged").as_array();
  ASSERT_EQ(merged.size(), 1u);
  EXPECT_FALSE(merged[0].find("on_main")->as_bool());
  EXPECT_TRUE(merged[0].find("open")->as_bool());
  EXPECT_EQ(vx_core::json::write(*merged[0].find("sounds"), vx_core::json::Layout::Compact),
            R"(["s"])");
  const auto& joins = o.at("item_joins").as_array();
  ASSERT_EQ(joins.size(), 1u) << text;
  EXPECT_EQ(joins[0].find("transition")->as_pos_int(), 4u);
  const auto& t = o.at("item_transitions").as_array().at(0);
  EXPECT_TRUE(t.find("drawn")->as_bool());
  EXPECT_EQ(t.find("frames_a")->as_pos_int(), 1u);
  EXPECT_EQ(t.find("start")->as_pos_int(), 1900u);
  EXPECT_EQ(t.find("end")->as_pos_int(), 2600u);
  EXPECT_EQ(t.find("kind")->as_string(), "dissolve");
}

TEST_F(LayersApply, ExportSoundsComeFromShownUnmutedVideos) {
  ly::Source silent = video(1);
  silent.has_audio = false;
  ASSERT_EQ(add_media(ly::ItemKind::Video, video(1), 3500), "ok");  // item 1: 500 before the end
  ASSERT_EQ(add_media(ly::ItemKind::Video, silent, 0), "ok");       // item 3
  ASSERT_EQ(add_media(ly::ItemKind::Video, video(1), 0), "ok");     // item 5, row 6
  ASSERT_EQ(add_media(ly::ItemKind::Video, video(1), 4000), "ok");  // item 7: at the end
  ASSERT_EQ(edit({R"({"op":"set_keys","item":1,"at":0,"values":{"volume":-6}})",
                  R"({"op":"volume","item":1,"volume_db":-3,"muted":false})",
                  R"({"op":"hide","layer":6,"hidden":true})"}),
            "ok");
  const auto sounds = ly::sounds_for_export(stored(), plan, features);
  ASSERT_EQ(sounds.size(), 1u);
  EXPECT_EQ(sounds[0].start, 3500);
  EXPECT_EQ(sounds[0].len, 500);
  EXPECT_EQ(sounds[0].volume_db, -3);
  ASSERT_TRUE(sounds[0].volume);
  EXPECT_EQ(sounds[0].volume->keys.at(0).value, -6);
}

TEST_F(LayersApply, KeptClipsTakeTheirPlacesLooksGainsAndDrawnKeys) {
  ASSERT_EQ(
      edit(
          {R"({"op":"set_transform","element":"main:1000","transform":{"x":0.4,"y":0.5}})",
           R"({"op":"set_transform","element":"main","transform":{"x":0.5,"y":0.5,"rotation_deg":360}})",
           R"({"op":"set_keys","clip":[3000,4000],"at":3000,"values":{"opacity":0.5,"volume":-3}})",
           R"({"op":"set_keys","clip":[5000,7000],"at":5000,"values":{"crop_b":0.1}})",
           R"({"op":"clip_style","clips":[5000],"style":{"look":"warm"}})",
           R"({"op":"clip_volume","a_in":1000,"volume_db":-6})"}),
      "ok");
  ly::Layers doc = stored();
  const auto places = ly::main_places(doc, plan);
  ASSERT_EQ(places.size(), 3u);
  ASSERT_TRUE(places[0]);
  EXPECT_EQ(places[0]->x, 0.4);
  EXPECT_EQ(places[1], std::nullopt);  // the video's own place is the natural one
  EXPECT_EQ(ly::keep_looks(doc, plan, "plain"),
            (std::vector<std::string>{"plain", "plain", "warm"}));
  const auto gains = ly::clip_gains(doc, plan);
  EXPECT_NEAR(gains[0], std::pow(10.0, -6.0 / 20), 1e-6);
  EXPECT_EQ(gains[1], 1.0f);
  const auto keys = ly::clip_keys(doc, plan);
  ASSERT_TRUE(keys[1]);
  EXPECT_EQ(keys[1]->first.keys.at(0).at, 0);  // from the keep's start
  // Opacity and volume keys leave the picture to the render; a crop does not.
  const auto keyed = ly::KeyedMain::of(doc, plan);
  ASSERT_EQ(keyed.clips.size(), 1u);
  EXPECT_EQ(keyed.clips[0].keep, 2u);
  EXPECT_EQ(keyed.clips[0].start, 2000);
  EXPECT_EQ(keyed.clips[0].len, 2000);
  EXPECT_EQ(keyed.rate, 1000u);
  ASSERT_EQ(
      edit({R"({"op":"set_transform","element":"main","transform":{"x":0.5,"y":0.5,"scale":2}})"}),
      "ok");
  EXPECT_EQ(ly::main_places(stored(), plan)[2]->scale, 2);
}

}  // namespace layers_apply_test
