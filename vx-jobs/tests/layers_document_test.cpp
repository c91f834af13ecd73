// The layers document and its undo snapshots: reading, the stored file, the
// undo history, and the checks an edit passes before it stores a value.

#include <gtest/gtest.h>

#include <cmath>
#include <filesystem>
#include <limits>
#include <string>
#include <vector>

#include "record_support.hpp"
#include "vx_core/json.hpp"
#include "vx_jobs/layers_json.hpp"

namespace layers_document_test {

namespace fs = std::filesystem;
namespace json = vx_core::json;
namespace ly = vx_jobs::layers;

const std::string kEmptyOut =
    R"(= {"version":1,"main":{"volume_db":0.0,"muted":false},"layers":[],"next_id":0})";
const std::string kMain = R"({"volume_db":0,"muted":false})";
const std::string kSnapshotOut = R"(= {"main":{"volume_db":0.0,"muted":false},"layers":[]})";

// One of everything the document holds, as the golden file has it.
ly::Layers full_document() {
  ly::Item image{.id = 2, .kind = ly::ItemKind::Image, .at = 48000, .len = 96000};
  image.source = ly::Source{"/media/beach.png", 20480, 0, 1080, 1920, false, "rgb"};
  image.transform = ly::full_frame(1080, 1920, 0.5, 0.5);
  image.mask = vx_render::masks::Mask{.shape = vx_render::masks::Shape::Heart};
  image.keyframes["opacity"].keys = {{0, 0, vx_animate::keyframes::KeyEase::Linear}, {4800, 1}};
  ly::Item title{.id = 3, .kind = ly::ItemKind::Graphic, .at = 0, .len = 168000};
  title.graphic = ly::Graphic{.template_id = "keyword", .slots = {{"word", "Focus"}}};
  title.graphic->fill =
      vx_jobs::graphic_fill::FillInfo{"spoken", std::array<std::uint32_t, 2>{3, 3}, std::nullopt};
  title.anchor_src = 52000;
  title.anchor_off = -800;
  title.transform = {540, 960, 1080, 1920, 0, 1, std::nullopt};
  ly::Layers doc;
  doc.main = {-3, false};
  doc.layers = {{1, ly::Kind::User, "Pictures", false, false, true, {image, title}}};
  doc.next_id = 4;
  doc.dismissed = {"stat:12"};
  doc.places["main"] = {0.5, 0.45, 1.1, std::nullopt, std::nullopt, 0};
  doc.tracks["music"] = {false, true};
  doc.compounds = {{4, "Merged 1", {}, {{0, 48000}}, {"s1"}, {{2, 3}}, {}}};
  doc.merged_names = 1;
  doc.item_transitions = {{5, 2, 3, vx_render::transitions::Kind::Dip, 6, 6, "#000000"}};
  doc.clip_volumes = {{0, 48000, -6, false}};
  doc.clip_styles = {{0, 48000, {"paper_desk", std::nullopt, ly::ClipCaption{.style = "bold"}}}};
  doc.video_keyframes["portrait"].keys = {{0, 0.5}};
  ly::Layers before = doc;
  before.layers.clear();
  doc.undo = {ly::snapshot(before)};
  return doc;
}

TEST(LayersDocument, ReadsTheRootAndItsSnapshots) {
  const auto root = &recs::outcome<ly::Layers>;
  const auto snap = &recs::outcome<ly::Snapshot>;
  recs::expect_outcomes({
      {root, R"({"version":1})", kEmptyOut},
      {root, "[1]", kEmptyOut},
      {root, R"({"version":7,"solo":null,"open":null})",
       R"(= {"version":7,"main":{"volume_db":0.0,"muted":false},"layers":[],"next_id":0})"},
      {root, R"({"version":1,"caption_blocks":[{"a":null},"x",3]})", kEmptyOut},
      {root, R"({"version":1,"caption_blocks":null})", kEmptyOut},
      {root, R"({"version":1,"caption_blocks":1,"caption_blocks":1})",
       "duplicate field `caption_blocks` at line 1 column 48"},
      {root, "{}", "missing field `version` at line 1 column 2"},
      {root, "[]", "invalid length 0, expected struct Layers with 21 elements at line 1 column 2"},
      {root, R"({"version":1,"hidden_tracks":[]})",
       "unknown field `hidden_tracks`, expected one of `version`, `main`, `layers`, `next_id`, "
       "`undo`, `redo`, `dismissed`, `places`, `tracks`, `solo`, `compounds`, `open`, "
       "`merged_names`, `item_transitions`, `clip_masks`, `clip_volumes`, `clip_places`, "
       "`clip_styles`, `caption_blocks`, `clip_keyframes`, `video_keyframes` at line 1 column 28"},
      {root, R"({"version":1,"main":{"volume_db":-6}})",
       "missing field `muted` at line 1 column 36"},
      {root, R"({"version":1,"undo":null})",
       "invalid type: null, expected a sequence at line 1 column 24"},
      {root, R"({"version":1,"merged_names":3,"open":4,"dismissed":["b","a","b"]})",
       R"(= {"version":1,"main":{"volume_db":0.0,"muted":false},"layers":[],"next_id":0,)"
       R"("dismissed":["a","b"],"open":4,"merged_names":3})"},
      {root,
       R"({"version":1,"places":{"b":{"x":0.2,"y":0.2},"a":[0.1,0.1],"b":{"x":0.3,"y":0.3}}})",
       R"(= {"version":1,"main":{"volume_db":0.0,"muted":false},"layers":[],"next_id":0,)"
       R"("places":{"a":{"x":0.1,"y":0.1,"scale":1.0,"rotation_deg":0.0},)"
       R"("b":{"x":0.3,"y":0.3,"scale":1.0,"rotation_deg":0.0}}})"},
      {snap, R"({"main":)" + kMain + R"(,"layers":[]})", kSnapshotOut},
      {snap, "[" + kMain + ",[]]", kSnapshotOut},
      {snap, "[" + kMain + R"(,[],{},{},null,[],[],[],[],[],[],{"any":[1,null]}])", kSnapshotOut},
      {snap, "[" + kMain + "]",
       "invalid length 1, expected struct Snapshot with 14 elements at line 1 column 31"},
      {snap, R"({"main":)" + kMain + "}", "missing field `layers` at line 1 column 38"},
      {snap, R"({"layers":[]})", "missing field `main` at line 1 column 13"},
      {snap, R"({"main":)" + kMain + R"(,"layers":[],"caption_blocks":[1,{"a":null}],"solo":null})",
       kSnapshotOut},
      {snap, R"({"main":)" + kMain + R"(,"layers":[],"caption_blocks":1,"caption_blocks":1})",
       "duplicate field `caption_blocks` at line 1 column 85"},
      {snap, R"({"main":)" + kMain + R"(,"layers":[],"tracks":null})",
       "invalid type: null, expected a map at line 1 column 63"},
      {snap, R"({"main":)" + kMain + R"(,"layers":[],"next_id":3})",
       "unknown field `next_id`, expected one of `main`, `layers`, `places`, `tracks`, `solo`, "
       "`compounds`, `item_transitions`, `clip_masks`, `clip_volumes`, `clip_places`, "
       "`clip_styles`, `caption_blocks`, `clip_keyframes`, `video_keyframes` at line 1 column 59"},
  });
}

TEST(LayersDocument, StoredFileMatchesTheGoldenFileAndLoadsBack) {
  recs::TempDir dir;
  const ly::Layers doc = full_document();
  ASSERT_TRUE(ly::save(dir.path() / "review", doc));
  const std::string written = recs::read_file(dir.path() / "review" / "layers.json");
  EXPECT_EQ(written, recs::read_file(recs::golden("layers.json")));
  EXPECT_EQ(ly::load(dir.path() / "review"), doc);
  // The document also travels as a value tree and reads back the same.
  auto tree = json::to_value(doc);
  ASSERT_TRUE(tree);
  EXPECT_EQ(json::from_value<ly::Layers>(*tree), doc);
}

TEST(LayersDocument, MissingFileIsEmptyAndDamagedOneIsSetAside) {
  recs::TempDir dir;
  const fs::path review = dir.path() / "review";
  EXPECT_EQ(ly::load(review), ly::Layers{});
  recs::write_file(review / "layers.json", R"({"version":1,"hidden_tracks":[]})");
  EXPECT_EQ(ly::load(review), ly::Layers{});
  std::vector<std::string> names;
  for (const auto& e : fs::directory_iterator(review)) names.push_back(e.path().filename());
  ASSERT_EQ(names.size(), 1u);
  EXPECT_TRUE(names[0].starts_with("layers.json.corrupt-")) << names[0];
  ASSERT_TRUE(ly::save(review, ly::Layers{}));
  EXPECT_EQ(recs::read_file(review / "layers.json"),
            "{\n  \"version\": 1,\n  \"main\": {\n    \"volume_db\": 0.0,\n    \"muted\": false\n  "
            "},\n  \"layers\": [],\n  \"next_id\": 0\n}");
}

TEST(LayersDocument, HistoryKeepsTwoHundredStepsAndRedoEndsWithAnEdit) {
  ly::Layers doc;
  EXPECT_EQ(ly::undo(doc), std::unexpected(std::string("nothing to undo")));
  EXPECT_EQ(ly::redo(doc), std::unexpected(std::string("nothing to redo")));
  for (int i = 1; i <= 201; ++i) {
    ly::Layers edited = doc;
    edited.main.volume_db = -i;
    ASSERT_TRUE(ly::commit(doc, std::move(edited)));
  }
  ASSERT_EQ(doc.undo.size(), ly::kUndoLimit);
  EXPECT_EQ(doc.undo.front().main.volume_db, -1);  // the state before edit 2: edit 1's
  EXPECT_EQ(doc.undo.back().main.volume_db, -200);

  doc.next_id = 9;
  doc.dismissed = {"stat:1"};
  ASSERT_TRUE(ly::undo(doc));
  EXPECT_EQ(doc.main.volume_db, -200);
  EXPECT_EQ(doc.redo.size(), 1u);
  EXPECT_EQ(doc.next_id, 9u);
  EXPECT_EQ(doc.dismissed, std::set<std::string>{"stat:1"});
  ASSERT_TRUE(ly::redo(doc));
  EXPECT_EQ(doc.main.volume_db, -201);
  ASSERT_TRUE(ly::undo(doc));
  ly::Layers edited = doc;
  edited.version = 3;
  ASSERT_TRUE(ly::commit(doc, std::move(edited)));
  EXPECT_TRUE(doc.redo.empty());
  EXPECT_EQ(doc.version, 1u);
}

// A number that is not finite would be written as null, which the reader
// refuses: the whole document would be set aside on the next load.
TEST(LayersDocument, AnEditHoldingANonFiniteNumberIsRefusedAndTheFileStaysReadable) {
  recs::TempDir dir;
  const fs::path review = dir.path() / "review";
  ly::Layers doc = full_document();
  ASSERT_TRUE(ly::save(review, doc));
  const double nan = std::numeric_limits<double>::quiet_NaN();

  ly::Layers moved = doc;
  moved.layers[0].items[0].transform.x = nan;
  auto refused = ly::commit(doc, moved);
  ASSERT_FALSE(refused);
  EXPECT_EQ(refused.error(),
            "That edit holds a value that isn't a number (`layers[0].items[0].transform.x`), so "
            "it wasn't made.");
  EXPECT_EQ(doc, full_document());
  ly::Layers louder = doc;
  louder.clip_volumes[0].volume_db = std::numeric_limits<double>::infinity();
  EXPECT_FALSE(ly::commit(doc, louder));

  // Were such a document saved anyway, the file keeps its readable content.
  auto saved = ly::save(review, moved);
  ASSERT_FALSE(saved);
  EXPECT_EQ(saved.error().step, "checking the record");
  EXPECT_EQ(ly::load(review), doc);
}

TEST(LayersDocument, APathThatIsNotUtf8FailsTheSaveAndNothingElse) {
  recs::TempDir dir;
  const fs::path review = dir.path() / "review";
  ly::Layers doc = full_document();
  ASSERT_TRUE(ly::save(review, doc));
  ly::Layers odd = doc;
  odd.layers[0].items[0].source->path = fs::path("/media/caf\xe9.png");
  auto saved = ly::save(review, odd);
  ASSERT_FALSE(saved);
  EXPECT_EQ(saved.error().detail, "path contains invalid UTF-8 characters");
  EXPECT_EQ(ly::load(review), doc);
  auto tree = json::to_value(odd);
  ASSERT_FALSE(tree);
  EXPECT_EQ(tree.error().message, "path contains invalid UTF-8 characters");
  // The edit that would store such a path fails, so the document stays
  // saveable.
  EXPECT_EQ(ly::commit(doc, odd),
            std::unexpected(std::string("path contains invalid UTF-8 characters")));
  EXPECT_EQ(doc, full_document());
  EXPECT_TRUE(ly::save(review, doc));
}

TEST(LayersDocument, MergeSelectionsAlreadyMerged) {
  ly::Layers doc;
  doc.compounds = {{4, "Merged 1", {}, {{48000, 96000}}, {"s1"}, {{5, 8}}, {}}};
  using Clips = std::vector<std::array<std::int64_t, 2>>;
  using Lines = std::vector<std::array<std::uint32_t, 2>>;
  const std::string clip = "That clip is already in a merged clip.";
  const std::string sound = "That sound is already in a merged clip.";
  const std::string line = "That caption line is already in a merged clip.";
  const std::string backwards =
      "Those caption lines are out of order: pick the first line, then the last.";
  struct Case {
    Clips clips;
    std::vector<std::string> sounds;
    Lines lines;
    std::optional<std::string> want;
  } cases[] = {
      {{{0, 48000}, {96000, 120000}}, {"s2"}, {{1, 4}, {9, 9}}, std::nullopt},  // touching only
      {{{0, 48001}}, {}, {}, clip},
      {{}, {"s1"}, {}, sound},
      {{{0, 50000}}, {"s1"}, {{5, 5}}, clip},  // clips are tested first
      {{}, {}, {{2, 5}}, line},                // a shared end counts
      {{}, {}, {{8, 12}}, line},
      {{}, {}, {{9, 2}}, backwards},
  };
  for (const auto& c : cases)
    EXPECT_EQ(ly::already_merged(doc, c.clips, c.sounds, c.lines), c.want);
  // A pair given last line first is not "already merged", merged clips or
  // not; stored in a merged clip, it holds no lines.
  EXPECT_EQ(ly::already_merged(ly::Layers{}, {}, {}, Lines{{3, 1}}), backwards);
  doc.compounds[0].lines = {{8, 5}};
  EXPECT_EQ(ly::already_merged(doc, {}, {}, Lines{{5, 8}}), std::nullopt);
}

TEST(LayersDocument, TransformsPointsAndKeysAreCheckedBeforeTheyAreStored) {
  const double nan = std::numeric_limits<double>::quiet_NaN();
  const double inf = std::numeric_limits<double>::infinity();
  const std::string canvas = "not a place on the canvas";
  struct TransformCase {
    ly::Transform in;
    std::expected<ly::Transform, std::string> want;
  } transforms[] = {
      {{5000, -3000, 10, 10, 45, 1.5, std::nullopt}, ly::Transform{3840, -1920, 10, 10, 45, 1}},
      {{540, 960, 0, 10, 0, 1, std::nullopt}, std::unexpected(canvas)},
      {{nan, 960, 10, 10, 0, 1, std::nullopt}, std::unexpected(canvas)},
      {{540, 960, 10, 10, inf, 1, std::nullopt}, std::unexpected(canvas)},
      {{540, 960, 10, 10, 0, 1, std::array{0.5, nan}}, std::unexpected(canvas)},
  };
  for (const auto& c : transforms) EXPECT_EQ(ly::checked(c.in), c.want);
  EXPECT_EQ(ly::checked(ly::At{-0.5, 2}), (ly::At{0, 1}));
  EXPECT_EQ(ly::checked(ly::At{nan, 0.5}),
            std::unexpected(std::string("not a place on the frame")));

  // A landscape picture fills the height and overhangs both sides; a focus
  // at the left edge lines its left edge up with the canvas's.
  const ly::Transform wide = ly::full_frame(1920, 1080, 0, 0.5);
  EXPECT_DOUBLE_EQ(wide.w, 1920.0 * 1920 / 1080);
  EXPECT_DOUBLE_EQ(wide.h, 1920);
  EXPECT_DOUBLE_EQ(wide.x, wide.w / 2);
  EXPECT_DOUBLE_EQ(wide.y, 960);
  EXPECT_EQ(wide.cover, (std::array{0.0, 0.5}));
  EXPECT_TRUE(ly::checked(wide));
  EXPECT_EQ(ly::full_frame(1080, 1920, nan, 2).cover, (std::array{0.5, 1.0}));

  struct KeyCase {
    ly::KeyOwner owner;
    std::string name;
    double value;
    std::expected<double, std::string> want;
  } keys[] = {
      {ly::KeyOwner::Item, "x", 5000, 3840},
      {ly::KeyOwner::Clip, "x", 5, 2},
      {ly::KeyOwner::Item, "scale", 0, 0.01},
      {ly::KeyOwner::Clip, "rotation", -720, -720},
      {ly::KeyOwner::Item, "crop_l", 0.9, 0.45},
      {ly::KeyOwner::Clip, "volume", -90, -60},
      {ly::KeyOwner::Item, "opacity", nan, std::unexpected("opacity: not a number")},
      {ly::KeyOwner::Item, "portrait", 1, std::unexpected("portrait can't be keyframed")},
      {ly::KeyOwner::Video, "portrait", 3, 1},
      {ly::KeyOwner::Video, "captions_scale", 0, 0.1},
      {ly::KeyOwner::Video, "x", 0.5,
       std::unexpected("x isn't one of the whole video's keyframes")},
  };
  for (const auto& c : keys) EXPECT_EQ(ly::checked_key(c.owner, c.name, c.value), c.want) << c.name;
}

TEST(LayersDocument, TrackFlagsIdentifiersAndMergedNames) {
  ly::Layers doc;
  doc.layers = {{7, ly::Kind::User, "", true, false, true, {}}};
  doc.tracks = {{"main", {true, false}}, {"music", {false, true}}, {"layer:7", {false, false}}};
  doc.main.muted = true;
  EXPECT_EQ(ly::track_flags(doc, "layer:7"), (ly::TrackFlags{true, true}));
  EXPECT_EQ(ly::track_flags(doc, "layer:8"), (ly::TrackFlags{}));
  EXPECT_EQ(ly::track_flags(doc, "main"), (ly::TrackFlags{true, true}));
  EXPECT_EQ(ly::track_flags(doc, "music"), (ly::TrackFlags{false, true}));
  EXPECT_EQ(ly::track_flags(doc, "captions"), (ly::TrackFlags{}));
  EXPECT_EQ(ly::take_id(doc), 1u);
  EXPECT_EQ(ly::take_id(doc), 2u);
  EXPECT_EQ(ly::next_merged_name(doc), "Merged 1");
  EXPECT_EQ(doc.merged_names, 1u);
}

TEST(LayersDocument, AddedItemsNeedTheirPartAndTakeALengthAndAPlace) {
  const ly::Source wide{"/m/a.mov", 1, 2, 1920, 1080, true, std::nullopt};
  struct Case {
    ly::NewItem item;
    std::optional<std::string> missing;
    std::int64_t len;
    std::expected<ly::Transform, std::string> place;
  } cases[] = {
      {{.kind = ly::ItemKind::Video, .path = "/m/a.mov", .source = wide},
       std::nullopt,
       96000,
       ly::Transform{540, 960, 1080, 607.5, 0, 1}},
      {{.kind = ly::ItemKind::Sticker},
       "that item needs its file",
       144000,
       ly::Transform{540, 960, 864, 192, 0, 1}},
      {{.kind = ly::ItemKind::Text, .text = ly::Text{" \t\u00a0"}, .len = 1},
       "text needs something to say",
       4800,
       ly::Transform{540, 960, 864, 192, 0, 1}},
      {{.kind = ly::ItemKind::Graphic},
       "a graphic needs its template",
       168000,
       ly::Transform{540, 960, 1080, 1920, 0, 1}},
      {{.kind = ly::ItemKind::Graphic,
        .graphic = ly::NewGraphic{.template_id = "list"},
        .transform = ly::Transform{5000, 960, 100, 100, 0, 2}},
       std::nullopt,
       168000,
       ly::Transform{3840, 960, 100, 100, 0, 1}},
      {{.kind = ly::ItemKind::Compound, .transform = ly::Transform{540, 960, 0, 100, 0, 1}},
       std::nullopt,
       144000,
       std::unexpected(std::string("not a place on the canvas"))},
  };
  for (const auto& c : cases) {
    EXPECT_EQ(ly::missing_part(c.item), c.missing);
    EXPECT_EQ(ly::new_item_len(c.item, 48000, 3.5), c.len);
    EXPECT_EQ(ly::new_item_transform(c.item), c.place);
  }
}

}  // namespace layers_document_test
