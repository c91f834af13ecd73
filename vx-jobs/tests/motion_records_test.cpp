// The motion module's records: the user's zoom edits ("motion.json") with
// their undo and redo, the cached face track ("faces.json"), clip zooms as
// written, the zooms of the motion state and the zoom edit operations.

#include <gtest/gtest.h>

#include <filesystem>
#include <string>
#include <vector>

#include "record_support.hpp"
#include "support.hpp"
#include "vx_jobs/motion_json.hpp"

namespace motion_records_test {

namespace fs = std::filesystem;
namespace json = vx_core::json;
namespace m = vx_jobs::motion;
using m::Added;
using m::Change;
using m::EditOp;
using m::Edits;
using m::HandKey;
using m::Snapshot;

TEST(MotionEditsJson, ReadsWhatTheFileMayHold) {
  EXPECT_EQ(support::ok<Edits>("{}"), Edits{});
  EXPECT_EQ(support::ok<Edits>("[]"), Edits{});
  Edits off;
  off.enabled = false;
  EXPECT_EQ(support::ok<Edits>(R"({"enabled":false})"), off);
  EXPECT_NE(off, Edits{});

  const Edits full = support::ok<Edits>(
      R"({"enabled":true,"by_hand":true,"next":2,"rules":7,"extra":{"x":[1]},)"
      R"("changed":{"z2":{"deleted":true},"z1":{},"z2":{"amount_pct":120,"kind":"list"}},)"
      R"("added":[{"key":"added:1","word":4,"keys":[]},["added:2",9,null,[[480,110.5,"instant"]]]],)"
      R"("undo":[{"next":1}],"redo":[[{},[],3]]})");
  EXPECT_EQ(full.enabled, true);
  EXPECT_TRUE(full.by_hand);
  EXPECT_EQ(full.rules, 7u);
  // A key given twice in `changed` keeps the later value.
  Change later;
  later.amount_pct = 120;
  later.kind = m::Kind::List;
  EXPECT_EQ(full.changed, (std::map<std::string, Change>{{"z1", {}}, {"z2", later}}));
  ASSERT_EQ(full.added.size(), 2u);
  EXPECT_EQ(full.added[0].keys, std::vector<HandKey>{});  // present but empty
  EXPECT_EQ(full.added[1].keys, (std::vector<HandKey>{{480, 110.5, m::Ease::Instant}}));
  EXPECT_EQ(full.undo, (std::vector<Snapshot>{{{}, {}, 1}}));
  EXPECT_EQ(full.redo, (std::vector<Snapshot>{{{}, {}, 3}}));

  const std::vector<support::Case> refused = {
      {R"({"next":-1})", "invalid value: integer `-1`, expected u32 at line 1 column 10"},
      {R"({"next":4294967296})",
       "invalid value: integer `4294967296`, expected u32 at line 1 column 18"},
      {R"({"by_hand":null})", "invalid type: null, expected a boolean at line 1 column 15"},
      {R"({"added":[{"word":1}]})", "missing field `key` at line 1 column 20"},
      {R"({"added":[{"key":"a"}]})", "missing field `word` at line 1 column 21"},
      {R"({"added":[["a"]]})",
       "invalid length 1, expected struct Added with 6 elements at line 1 column 15"},
      {R"({"added":[{"key":"a","word":1,"keys":[[1,100]]}]})",
       "invalid length 2, expected struct HandKey with 3 elements at line 1 column 45"},
      {R"({"added":[{"key":"a","word":1,"keys":[{"src":1,"pct":100}]}]})",
       "missing field `ease` at line 1 column 57"},
      {R"({"redo":[{"changed":{"z":{"keys":[{"src":1,"pct":100,"ease":"Smooth"}]}}}]})",
       "unknown variant `Smooth`, expected one of `smooth`, `linear`, `instant` at line 1 "
       "column 68"},
      {R"({"added":[{"key":"a","key":"b","word":1}]})",
       "duplicate field `key` at line 1 column 26"},
  };
  for (const auto& c : refused) EXPECT_EQ(support::err<Edits>(c.text), c.want) << c.text;
}

TEST(MotionAdded, KeysWithoutAKindMakeACustomZoom) {
  Added a{"added:1", 3, {}, {}, {}, {}};
  EXPECT_EQ(m::added_kind(a), std::nullopt);
  a.keys = std::vector<HandKey>{};
  EXPECT_EQ(m::added_kind(a), m::Kind::Custom);
  a.kind = m::Kind::Punch;
  EXPECT_EQ(m::added_kind(a), m::Kind::Punch);
}

TEST(MotionEditsJson, WritesTheSetKeysOnly) {
  EXPECT_EQ(support::compact(Edits{}),
            R"({"enabled":null,"by_hand":false,"changed":{},"added":[],"next":0,"undo":[],)"
            R"("redo":[]})");
  Change none;
  none.deleted = true;
  EXPECT_EQ(support::compact(none), R"({"deleted":true,"amount_pct":null,"step_pct":null})");
  Added a{"added:1", 3, std::nullopt, std::nullopt, std::nullopt, 77};
  EXPECT_EQ(support::compact(a), R"({"key":"added:1","word":3,"amount_pct":null,"end_src":77})");
}

using MotionEditsFile = support::TempDir;

TEST_F(MotionEditsFile, SavedPrettyAndLoadedBack) {
  Edits e;
  e.enabled = true;
  e.rules = 2;
  Change c;
  c.keys = std::vector<HandKey>{{0, 100, m::Ease::Smooth}, {4800, 118.5, m::Ease::Linear}};
  c.word = 12;
  e.changed = {{"punch:3", c}};
  e.added = {{"added:1", 40, 130u, std::nullopt, m::Kind::Punch, std::nullopt}};
  e.next = 1;
  e.undo = {{{}, {}, 0}};
  const fs::path review = dir_ / "review";
  ASSERT_TRUE(m::save_edits(review, e));
  EXPECT_EQ(support::read(review / "motion.json"), support::golden("motion.json"));
  EXPECT_EQ(m::load_edits(review), e);
  EXPECT_EQ(m::load_edits(dir_ / "nowhere"), Edits{});
}

TEST_F(MotionEditsFile, DamagedFileIsSetAsideAndTheNextSaveWritesAFreshOne) {
  const fs::path review = dir_ / "review";
  const std::string damaged =
      R"({"enabled":true,"added":[{"key":"a","word":1,"keys":[{"src":0,"pct":100,"ease":"Fast"}]}]})";
  support::write(review / "motion.json", damaged);
  EXPECT_EQ(m::load_edits(review), Edits{});
  EXPECT_FALSE(fs::exists(review / "motion.json"));
  ASSERT_TRUE(m::save_edits(review, Edits{}));
  std::vector<std::string> kept;
  for (const auto& f : fs::directory_iterator(review))
    if (f.path().filename().string().starts_with("motion.json.corrupt-"))
      kept.push_back(support::read(f.path()));
  EXPECT_EQ(kept, std::vector<std::string>{damaged});
  EXPECT_EQ(m::load_edits(review), Edits{});
}

TEST(MotionUndo, TradesTheEditableStateAndKeepsTheSwitches) {
  Edits e;
  e.enabled = false;
  e.by_hand = true;
  e.rules = 5;
  e.next = 2;
  e.added = {{"added:2", 7, {}, {}, {}, {}}};
  e.undo = {{{}, {}, 0}, {{{"z", Change{true, {}, {}, {}, {}, {}, {}}}}, {}, 1}};
  EXPECT_EQ(m::redo(e).error(), "nothing to redo");

  ASSERT_TRUE(m::undo(e));
  EXPECT_EQ(e.next, 1u);
  EXPECT_TRUE(e.changed.at("z").deleted);
  EXPECT_TRUE(e.added.empty());
  EXPECT_EQ(e.undo.size(), 1u);
  ASSERT_EQ(e.redo.size(), 1u);
  EXPECT_EQ(e.redo[0].next, 2u);
  EXPECT_EQ(e.enabled, false);
  EXPECT_TRUE(e.by_hand);
  EXPECT_EQ(e.rules, 5u);

  ASSERT_TRUE(m::undo(e));
  EXPECT_EQ(m::undo(e).error(), "nothing to undo");
  ASSERT_TRUE(m::redo(e));
  ASSERT_TRUE(m::redo(e));
  EXPECT_EQ(e.next, 2u);
  EXPECT_EQ(e.added.size(), 1u);
  EXPECT_EQ(e.undo.size(), 2u);
  EXPECT_TRUE(e.redo.empty());
}

using FacesFile = support::TempDir;

TEST_F(FacesFile, UsedOnlyForTheMediaAndSettingItWasMadeFor) {
  // The key: BLAKE3 over "faces-v1", the media digest and the setting as
  // four little-endian bytes; b3sum is the oracle.
  const std::string digest = "ab12";
  const std::string key = m::faces_hash(digest, 0x01020304);
  EXPECT_EQ(key, support::b3sum(std::string("faces-v1ab12\x04\x03\x02\x01", 16)).substr(0, 32));
  EXPECT_NE(key, m::faces_hash(digest, 0x01020305));

  const fs::path visual = dir_ / "visual";
  const m::Faces faces{key, {{0, {0.25, 0.1, 0.5, 0.5}}, {4800, {0.3, 0.125, 0.5, 0.5}}}};
  ASSERT_TRUE(m::save_faces(visual, faces));
  EXPECT_EQ(
      support::read(visual / "faces.json"),
      R"({"hash":")" + key + R"(","samples":[[0,[0.25,0.1,0.5,0.5]],[4800,[0.3,0.125,0.5,0.5]]]})");
  EXPECT_EQ(m::load_faces(visual, digest, 0x01020304), faces);
  EXPECT_EQ(m::load_faces(visual, digest, 7), std::nullopt);
  EXPECT_EQ(m::load_faces(visual, "other", 0x01020304), std::nullopt);
  EXPECT_EQ(m::load_faces(dir_, digest, 0x01020304), std::nullopt);

  support::write(visual / "faces.json", R"({"hash":")" + key + R"(","samples":[[0,[0,0,1]]]})");
  EXPECT_EQ(m::load_faces(visual, digest, 0x01020304), std::nullopt);
  EXPECT_TRUE(fs::exists(visual / "faces.json"));  // a cache: left where it is
}

TEST(FacesJson, SamplesArePairsOfATimeAndABox) {
  EXPECT_EQ(support::ok<m::Faces>(R"(["k",[]])"), (m::Faces{"k", {}}));
  EXPECT_EQ(support::ok<m::Faces>(R"({"samples":[[-1,[1,2,3,4]]],"hash":"k","x":null})"),
            (m::Faces{"k", {{-1, {1, 2, 3, 4}}}}));
  const std::vector<support::Case> refused = {
      {R"({"samples":[]})", "missing field `hash` at line 1 column 14"},
      {R"({"hash":null,"samples":[]})",
       "invalid type: null, expected a string at line 1 column 12"},
      {R"(["k"])", "invalid length 1, expected struct Faces with 2 elements at line 1 column 5"},
      {R"({"hash":"k","samples":[[0,[0,0,1,1,1]]]})", "trailing characters at line 1 column 36"},
      {R"({"hash":"k","samples":[{"t":0,"box":[0,0,1,1]}]})",
       "invalid type: map, expected a tuple of size 2 at line 1 column 24"},
      {R"({"hash":"k","samples":[[12.5,[0,0,1,1]]]})",
       "invalid type: floating point `12.5`, expected i64 at line 1 column 28"},
  };
  for (const auto& c : refused) EXPECT_EQ(support::err<m::Faces>(c.text), c.want) << c.text;
}

TEST(ClipZoomJson, DefaultsAreLeftOutWhenWritten) {
  m::ClipZoom z{{vx_core::time::SampleTime{0}, vx_core::time::SampleTime{480}, 0, 1},
                0,
                {{m::Kind::Push, 110, 0, 30, {{0, 1.0, true, false}}, {}}}};
  const std::string text = support::compact(z);
  EXPECT_EQ(text, R"({"keep":{"a_in":0,"a_out":480,"v_in_pts":0,"v_out_pts":1},)"
                  R"("zooms":[{"kind":"push","amount_pct":110,"start":0,"end":30,)"
                  R"("keys":[{"at":0,"v":1.0,"ease":true}]}]})");
  EXPECT_EQ(support::ok<m::ClipZoom>(text), z);
  EXPECT_EQ(recs::tree_text(z.zooms[0].keys[0]), R"({"at":0,"ease":true,"v":1.0})");
}

TEST(ZoomJson, WrittenForTheMotionState) {
  m::Zoom z;
  z.key = "punch:4";
  z.kind = m::Kind::Punch;
  z.auto_ = true;
  z.word = 4;
  z.start = 100;
  z.end = 900;
  z.amount_pct = 125;
  EXPECT_EQ(recs::tree_text(z),
            R"({"amount_pct":125,"auto":true,"end":900,"hand":false,"key":"punch:4","keys":[],)"
            R"("kf":[],"kind":"punch","start":100,"word":4})");
  z.kind = m::Kind::List;
  z.keys = {{100, 1.1, true, true}};
  z.steps = {100, 400};
  z.step_pct = 6;
  z.step_words = {4, 9};
  z.hand = true;
  z.kf = {{100, 110, m::Ease::Instant, 0, 400}};
  EXPECT_EQ(recs::compact(z),
            R"({"key":"punch:4","kind":"list","auto":true,"word":4,"start":100,"end":900,)"
            R"("amount_pct":125,"keys":[{"at":100,"v":1.1,"ease":true,"linear":true}],)"
            R"("steps":[100,400],"step_pct":6,"step_words":[4,9],"hand":true,)"
            R"("kf":[{"at":100,"pct":110.0,"ease":"instant","min":0,"max":400}]})");
  EXPECT_EQ(recs::ok<m::Zoom>(recs::compact(z)), z);
}

TEST(MotionEditOpJson, ReadsEveryVariantFromObjectsAndArrays) {
  namespace op = m::op;
  struct Case {
    const char* text;
    EditOp want;
  } cases[] = {
      {R"({"key":"z3","op":"delete"})", op::Delete{"z3"}},
      {R"({"op":"delete","key":"z","extra":true})", op::Delete{"z"}},
      {R"({"op":"amount","key":"z","amount_pct":500})", op::Amount{"z", 500}},
      {R"(["step","z",6])", op::Step{"z", 6}},
      {R"({"op":"add_punch","at":-48000})", op::AddPunch{-48000}},
      {R"({"op":"move_key","key":"z","i":0,"at":480})", op::MoveKey{"z", 0, 480}},
      {R"(["move_key","z",0,480])", op::MoveKey{"z", 0, 480}},
      {R"({"op":"move","key":"z","at":7})", op::Move{"z", 7}},
      {R"({"op":"key_pct","key":"z","i":0,"pct":120})", op::KeyPct{"z", 0, 120.0}},
      {R"({"op":"key_pct","key":"z","i":0,"pct":175.5})", op::KeyPct{"z", 0, 175.5}},
      {R"(["key_ease","z",0,"linear"])", op::KeyEase{"z", 0, m::Ease::Linear}},
      {R"({"op":"key_ease","key":"z","i":1,"ease":{"instant":null}})",
       op::KeyEase{"z", 1, m::Ease::Instant}},
      {R"({"op":"key_ease","key":"z","i":1,"ease":{"instant":{}}})",
       op::KeyEase{"z", 1, m::Ease::Instant}},
      {R"({"op":"delete_key","key":"z","i":2})", op::DeleteKey{"z", 2}},
      {R"({"op":"add_key","at":5,"key":"z","i":1})", op::AddKey{5}},
      {R"({"op":"reset","key":7})", op::Reset{}},
      {R"({"op":"undo","x":1})", op::Undo{}},
      {R"(["redo"])", op::Redo{}},
  };
  for (const auto& c : cases) {
    EXPECT_EQ(recs::ok<EditOp>(c.text), c.want) << c.text;
    // Written back "op" first, and read back the same.
    const std::string back = recs::compact(c.want);
    EXPECT_TRUE(back.starts_with(R"({"op":)")) << back;
    EXPECT_EQ(recs::ok<EditOp>(back), c.want) << back;
  }
  EXPECT_EQ(recs::compact(EditOp{op::KeyEase{"z", 1, m::Ease::Smooth}}),
            R"({"op":"key_ease","key":"z","i":1,"ease":"smooth"})");
}

TEST(MotionEditOpJson, RefusalTexts) {
  const std::string tags =
      "expected one of `delete`, `amount`, `step`, `add_punch`, `move_key`, `move`, `key_pct`, "
      "`key_ease`, `delete_key`, `add_key`, `reset`, `undo`, `redo`";
  const std::vector<support::Case> cases = {
      {R"("delete")", "invalid type: string \"delete\", expected internally tagged enum EditOp"},
      {R"({"key":"z"})", "missing field `op`"},
      {"[]", "missing field `op`"},
      {R"({"op":3})", "invalid type: integer `3`, expected variant identifier"},
      {R"({"op":"zoom"})", "unknown variant `zoom`, " + tags},
      {R"({"op":"step","key":"z"})", "missing field `step_pct`"},
      {R"({"op":"move","at":100})", "missing field `key`"},
      {R"({"op":"delete","key":null})", "invalid type: null, expected a string"},
      {R"({"op":"amount","key":"z","amount_pct":120.0})",
       "invalid type: floating point `120.0`, expected u32"},
      {R"({"op":"amount","key":"z","amount_pct":-5})", "invalid value: integer `-5`, expected u32"},
      {R"({"op":"delete_key","key":"z","i":-1})", "invalid value: integer `-1`, expected usize"},
      {R"(["key_ease","z","linear",0])", "invalid type: string \"linear\", expected usize"},
      {R"({"op":"key_ease","key":"z","i":0,"ease":"Smooth"})",
       "unknown variant `Smooth`, expected one of `smooth`, `linear`, `instant`"},
      {R"({"op":"key_ease","key":"z","i":0,"ease":{}})",
       "invalid value: map, expected map with a single key"},
      {R"({"op":"key_ease","key":"z","i":0,"ease":null})",
       "invalid type: null, expected string or map"},
      {R"({"op":"key_ease","key":"z","i":0})", "missing field `ease`"},
      {R"(["delete"])", "invalid length 0, expected struct variant EditOp::Delete with 1 element"},
      {R"(["delete","z","y"])", "invalid length 2, expected 1 element in sequence"},
      {R"(["undo",1])", "invalid length 1, expected 0 elements in sequence"},
      {R"({"op":"key_pct","key":5,"i":-1,"pct":"x"})",
       "invalid value: integer `-1`, expected usize"},
  };
  for (const auto& c : cases) EXPECT_EQ(recs::err<EditOp>(c.text), c.want) << c.text;
}

}  // namespace motion_records_test
