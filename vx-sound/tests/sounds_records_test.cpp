// The sound-effect records: the library (the user's "library.json", the
// shipped pack's index), the job's sound edits ("sounds.json"), placed
// sounds as the timeline and the audio mix's key see them, the operations of
// the interface and the category counts of the library listing.

#include <gtest/gtest.h>

#include <filesystem>
#include <string>
#include <vector>

#include "record_support.hpp"
#include "support.hpp"
#include "vx_sound/sounds_json.hpp"

namespace sounds_records_test {

namespace fs = std::filesystem;
namespace s = vx_jobs::sounds;
using s::Change;
using s::Hand;
using s::Placement;
using s::Role;
using s::Sound;

Sound plain_sound(std::string id, Role role, std::string file) {
  Sound out;
  out.id = id;
  out.name = "Sound " + id;
  out.role = role;
  out.file = file;
  out.duration_s = 0.5;
  out.peak_s = 0.125;
  out.level_db = -18;
  return out;
}

TEST(SoundJson, LibrarySoundsReadAndWriteTheirSetKeysOnly) {
  const std::string eight =
      R"({"id":"pop1","name":"Pop","role":"pop","file":"pop1.wav","builtin":false,)"
      R"("duration_s":0.5,"peak_s":0.125,"level_db":-18})";
  const Sound bare = support::ok<Sound>(eight);
  Sound want = plain_sound("pop1", Role::Pop, "pop1.wav");
  want.name = "Pop";
  EXPECT_EQ(bare, want);
  EXPECT_EQ(support::compact(bare), eight.substr(0, eight.size() - 4) + "-18.0}");
  EXPECT_EQ(support::ok<Sound>(R"(["pop1","Pop","pop","pop1.wav",false,0.5,0.125,-18])"), bare);

  Sound full = bare;
  full.category = "Pop";
  full.tags = {"whoosh"};
  full.peaks = {0.5f, 1.0f};
  full.prepared_gain_db = -3;
  EXPECT_EQ(recs::tree_text(full),
            R"({"builtin":false,"category":"Pop","duration_s":0.5,"file":"pop1.wav","id":"pop1",)"
            R"("level_db":-18.0,"name":"Pop","peak_s":0.125,"peaks":[0.5,1.0],)"
            R"("prepared_gain_db":-3.0,"role":"pop","tags":["whoosh"]})");
  EXPECT_EQ(recs::ok<Sound>(recs::tree_text(full)), full);
  EXPECT_EQ(recs::tree_text(s::Library{{}, {{Role::Riser, "riser"}}}),
            R"({"defaults":{"riser":"riser"},"sounds":[]})");

  const std::vector<support::Case> refused = {
      {support::with(eight, "}", R"(,"description":null})"),
       "invalid type: null, expected a string at line 1 column 138"},
      {support::with(eight, "}", R"(,"tags":null})"),
       "invalid type: null, expected a sequence at line 1 column 131"},
      {R"(["pop1","Pop","pop","pop1.wav",false,0.5,0.125])",
       "invalid length 7, expected struct Sound with 15 elements at line 1 column 47"},
      {support::with(eight, "\"pop\"", "\"hit\""),
       "unknown variant `hit`, expected one of `riser`, `swoosh`, `ching`, `pop` at line 1 "
       "column 38"},
  };
  for (const auto& c : refused) EXPECT_EQ(support::err<Sound>(c.text), c.want) << c.text;
}

TEST(IndexEntryJson, NeedsEveryValueButTheTwoDefaulted) {
  const s::IndexEntry e = support::ok<s::IndexEntry>(
      R"({"id":"w1","pack":"Morvane Basics","file":"whoosh/w1.wav","category":"Whoosh",)"
      R"("name":"Whoosh 1","duration_s":0.8,"peak_s":0.3,"level_db":-12,"x":[]})");
  EXPECT_EQ(e.description, "");
  EXPECT_TRUE(e.tags.empty());
  EXPECT_EQ(support::err<s::IndexEntry>(R"(["w1","p","f","Whoosh","n","",[],0.8,0.3])"),
            "invalid length 9, expected struct IndexEntry with 10 elements at line 1 column 41");
  EXPECT_EQ(s::role_of_category("Whoosh"), Role::Swoosh);
  EXPECT_EQ(s::role_of_category("whoosh"), Role::Pop);
}

using SoundPack = support::TempDir;

TEST_F(SoundPack, EntriesBecomeBuiltInSoundsBesideTheIndex) {
  const fs::path lib = dir_ / "library";
  support::write(lib / "index.json",
                 R"([{"id":"r","pack":"P","file":"r.wav","category":"Riser","name":"R",)"
                 R"("duration_s":2,"peak_s":1.5,"level_db":-20},)"
                 R"({"id":"m","pack":"P","file":"sub/m.wav","category":"Money","name":"M",)"
                 R"("duration_s":1,"peak_s":0.2,"level_db":-14,"tags":["cash"]}])");
  const auto pack = s::pack_sounds(lib);
  ASSERT_EQ(pack.size(), 2u);
  EXPECT_EQ(pack[0].role, Role::Riser);
  EXPECT_TRUE(pack[0].builtin);
  EXPECT_EQ(pack[0].file, lib / "r.wav");
  EXPECT_EQ(pack[1].role, Role::Ching);
  EXPECT_EQ(pack[1].file, lib / "sub" / "m.wav");
  EXPECT_EQ(pack[1].category, "Money");
  EXPECT_EQ(pack[1].pack, "P");
  EXPECT_EQ(pack[1].tags, std::vector<std::string>{"cash"});

  // One broken entry fails the whole index: an empty pack, the file stays.
  const fs::path broken = dir_ / "broken";
  support::write(broken / "index.json", R"([{"id":"r"}])");
  EXPECT_TRUE(s::pack_sounds(broken).empty());
  EXPECT_TRUE(fs::exists(broken / "index.json"));
  EXPECT_TRUE(s::pack_sounds(dir_ / "none").empty());
}

TEST_F(SoundPack, AnEntryWhoseFileLiesOutsideTheLibraryIsLeftOut) {
  const fs::path lib = dir_ / "library";
  support::write(dir_ / "secret.wav", "x");
  fs::create_directories(lib);
  fs::create_symlink(dir_ / "secret.wav", lib / "link.wav");
  std::string index = "[";
  for (const char* file :
       {"../secret.wav", "/etc/passwd", "a/../../secret.wav", "link.wav", "", "ok.wav"})
    index += std::string(R"({"id":")") + file + R"(","pack":"P","file":")" + file +
             R"(","category":"Pop","name":"n","duration_s":1,"peak_s":0,"level_db":0},)";
  index.back() = ']';
  support::write(lib / "index.json", index);
  const auto pack = s::pack_sounds(lib);
  ASSERT_EQ(pack.size(), 1u);
  EXPECT_EQ(pack[0].file, lib / "ok.wav");
}

using UserSounds = support::TempDir;

TEST_F(UserSounds, SavedWithBareNamesAndLoadedIntoTheSoundFolder) {
  s::UserLibrary lib;
  Sound mine = plain_sound("u1", Role::Swoosh, "/somewhere/else/u1.wav");
  mine.source = "import";
  lib.sounds = {mine};
  lib.defaults = {{Role::Pop, "pop-2"}, {Role::Riser, "u1"}};
  const fs::path dir = s::user_dir(dir_);
  ASSERT_TRUE(s::save_user_library(dir, lib));
  EXPECT_EQ(support::read(dir / "library.json"), support::golden("sound_library.json"));
  const s::UserLibrary back = s::load_user_library(dir);
  ASSERT_EQ(back.sounds.size(), 1u);
  EXPECT_EQ(back.sounds[0].file, dir / "u1.wav");
  EXPECT_EQ(back.defaults, lib.defaults);

  EXPECT_EQ(support::ok<s::UserLibrary>("{}"), s::UserLibrary{});
  EXPECT_EQ(support::ok<s::UserLibrary>("[]"), s::UserLibrary{});
  support::write(dir / "library.json", R"({"sounds":[],"defaults":{"boom":"x"}})");
  EXPECT_EQ(s::load_user_library(dir), s::UserLibrary{});
  EXPECT_FALSE(fs::exists(dir / "library.json"));  // set aside, not lost
}

TEST(SoundEditsJson, HandPartsKeepAbsentNullAndSetApart) {
  // A placement's hand is written only when it holds hand edits, and null
  // is refused.
  const Placement p{"pop:3", "pop1", Role::Pop, 3, s::Anchor::End, 0, 0, false, {}};
  EXPECT_EQ(support::compact(p),
            R"({"key":"pop:3","sound":"pop1","role":"pop","word":3,"anchor":"end",)"
            R"("offset_ms":0,"volume_db":0,"muted":false})");
  EXPECT_EQ(support::ok<Placement>(R"(["pop:3","pop1","pop",3,"end"])"), p);
  Placement moved = p;
  moved.hand.lane = 2;
  EXPECT_EQ(support::ok<Placement>(support::compact(moved)), moved);
  EXPECT_TRUE(
      support::compact(moved).ends_with(R"("hand":{"head":0,"len":null,"lane":2,"at":null}})"));
  EXPECT_EQ(recs::err<Placement>(R"({"key":"k","sound":"s","role":"pop","word":1,)"
                                 R"("anchor":"start","hand":null})"),
            "invalid type: null, expected struct Hand");

  // A change's hand: absent leaves it, null clears it, an object sets it.
  const Change untouched = support::ok<Change>(R"({"sound":"pop2"})");
  const Change cleared = support::ok<Change>(R"({"hand":null})");
  const Change set = support::ok<Change>(R"({"hand":{"at":96000,"offset":-480}})");
  EXPECT_FALSE(untouched.hand.touched);
  EXPECT_TRUE(cleared.hand.touched);
  EXPECT_EQ(cleared.hand.hand, std::nullopt);
  EXPECT_EQ(set.hand.hand, (Hand{0, std::nullopt, 0, 96000, -480}));
  EXPECT_EQ(support::compact(untouched),
            R"({"deleted":false,"sound":"pop2","word":null,"anchor":null,"offset_ms":null,)"
            R"("volume_db":null,"muted":null})");
  EXPECT_TRUE(support::compact(cleared).ends_with(R"("muted":null,"hand":null})"));
  for (const Change& c : {untouched, cleared, set}) {
    EXPECT_EQ(support::ok<Change>(support::compact(c)), c);
    EXPECT_EQ(recs::ok<Change>(recs::tree_text(c)), c);
  }
}

using SoundEditsFile = support::TempDir;

TEST_F(SoundEditsFile, SavedPrettyAndLoadedBack) {
  s::Edits e;
  Change c;
  c.word = 8;
  c.anchor = s::Anchor::Start;
  c.hand = {true, std::nullopt};
  e.changed = {{"swoosh:1", c}};
  e.added = {{"added:1", "riser", Role::Riser, 0, s::Anchor::Start, -250, -6, true,
              Hand{4800, 48000, 1, std::nullopt, std::nullopt}}};
  e.next = 1;
  e.kept = {{"pop:2", "pop1", Role::Pop, 2, s::Anchor::End, 0, 0, false, {}}};
  e.undo = {{{}, {}, 0, std::nullopt}, {{}, {}, 0, std::vector<Placement>{}}};
  const fs::path review = dir_ / "review";
  ASSERT_TRUE(s::save_edits(review, e));
  EXPECT_EQ(support::read(review / "sounds.json"), support::golden("sounds.json"));
  EXPECT_EQ(s::load_edits(review), e);

  support::write(review / "sounds.json", R"({"added":[{"key":"a"}]})");
  EXPECT_EQ(s::load_edits(review), s::Edits{});
  EXPECT_FALSE(fs::exists(review / "sounds.json"));
}

TEST(PlacedJson, EveryKeyInItsOrderForTheMixKey) {
  s::Placed p;
  p.key = "pop:1";
  p.sound = "pop1";
  EXPECT_EQ(support::compact(std::vector<s::Placed>{p}),
            R"([{"key":"pop:1","sound":"pop1","role":"pop","auto":false,"word":0,"at":0,)"
            R"("start":0,"skip":0,"len":0,"fade_in":0,"gain_db":0.0,"volume_db":0,)"
            R"("muted":false,"head":0,"lane":0,"linked":false}])");
}

TEST(SoundOpsJson, EditOperationsReadAndWriteBack) {
  namespace op = s::op;
  struct Case {
    const char* text;
    s::EditOp want;
    const char* written;
  } cases[] = {
      {R"({"op":"move","key":"k1"})", op::Move{"k1", {}, {}, {}}, R"({"op":"move","key":"k1"})"},
      {R"({"op":"move","key":"k1","at":null,"start":96000})", op::Move{"k1", {}, 96000, {}},
       R"({"op":"move","key":"k1","start":96000})"},
      {R"(["move","k1",5])", op::Move{"k1", 5, {}, {}}, R"({"op":"move","key":"k1","at":5})"},
      {R"(["move","k1",null,null,2])", op::Move{"k1", {}, {}, 2u},
       R"({"op":"move","key":"k1","lane":2})"},
      {R"({"op":"add","sound":"pop","at":0})", op::Add{"pop", 0, {}},
       R"({"op":"add","sound":"pop","at":0})"},
      {R"(["add","pop",7,1])", op::Add{"pop", 7, 1u},
       R"({"op":"add","sound":"pop","at":7,"lane":1})"},
      {R"({"op":"volume","key":"k1","volume_db":-6,"muted":false,"x":1})",
       op::Volume{"k1", -6, false}, R"({"op":"volume","key":"k1","volume_db":-6,"muted":false})"},
      {R"({"op":"trim","key":"k","start":1,"end":9,"lane":3})", op::Trim{"k", 1, 9},
       R"({"op":"trim","key":"k","start":1,"end":9})"},
      {R"({"op":"delete","key":"k1","lane":4})", op::Delete{"k1"}, R"({"op":"delete","key":"k1"})"},
      {R"({"op":"undo","extra":true})", op::Undo{}, R"({"op":"undo"})"},
  };
  for (const auto& c : cases) {
    EXPECT_EQ(recs::ok<s::EditOp>(c.text), c.want) << c.text;
    EXPECT_EQ(recs::compact(c.want), c.written) << c.text;
  }

  const std::string tags =
      "expected one of `move`, `delete`, `swap`, `add`, `trim`, `link`, `volume`, `reset`, "
      "`undo`, `redo`";
  const std::vector<support::Case> refused = {
      {R"(["move","k1",1,2,3,4])", "invalid length 5, expected 4 elements in sequence"},
      {R"(["move"])", "invalid length 0, expected struct variant EditOp::Move with 4 elements"},
      {R"(["swap","k1"])",
       "invalid length 1, expected struct variant EditOp::Swap with 2 elements"},
      {R"(["add","pop"])", "invalid length 1, expected struct variant EditOp::Add with 3 elements"},
      {R"(["delete","k1","k2"])", "invalid length 2, expected 1 element in sequence"},
      {R"({"op":"add","sound":"pop","at":1.5})",
       "invalid type: floating point `1.5`, expected i64"},
      {R"({"op":"add","sound":"pop"})", "missing field `at`"},
      {R"({"op":"add","at":0})", "missing field `sound`"},
      {R"({"op":"add","sound":"pop","at":0,"lane":-1})",
       "invalid value: integer `-1`, expected u32"},
      {R"({"op":"volume","key":"k1","volume_db":3000000000,"muted":true})",
       "invalid value: integer `3000000000`, expected i32"},
      {R"({"op":"volume","key":"k1"})", "missing field `volume_db`"},
      {R"({"op":"volume","key":"k1","volume_db":2.5,"muted":true})",
       "invalid type: floating point `2.5`, expected i32"},
      {R"({"op":"link","key":"k1","linked":"true"})",
       "invalid type: string \"true\", expected a boolean"},
      {R"({"op":"Move","key":"k1"})", "unknown variant `Move`, " + tags},
      {R"(["undo",1])", "invalid length 1, expected 0 elements in sequence"},
      {"[]", "missing field `op`"},
      {R"({"op":3})", "invalid type: integer `3`, expected variant identifier"},
      {R"("undo")", "invalid type: string \"undo\", expected internally tagged enum EditOp"},
  };
  for (const auto& c : refused) EXPECT_EQ(recs::err<s::EditOp>(c.text), c.want) << c.text;
}

TEST(SoundOpsJson, LibraryOperationsAndRoles) {
  namespace op = s::op;
  EXPECT_EQ(recs::ok<s::LibraryOp>(R"({"op":"set_role","id":"s1","role":{"pop":null}})"),
            s::LibraryOp(op::SetRole{"s1", Role::Pop}));
  EXPECT_EQ(recs::ok<s::LibraryOp>(R"(["set_default","riser","r2"])"),
            s::LibraryOp(op::SetDefault{Role::Riser, "r2"}));
  EXPECT_EQ(recs::ok<s::LibraryOp>(R"({"op":"rename","id":"s1","name":""})"),
            s::LibraryOp(op::Rename{"s1", ""}));
  const std::vector<support::Case> refused = {
      {R"({"op":"set_role","id":"s1","role":"hit"})",
       "unknown variant `hit`, expected one of `riser`, `swoosh`, `ching`, `pop`"},
      {R"({"op":"set_role","id":"s1","role":{}})",
       "invalid value: map, expected map with a single key"},
      {R"({"op":"set_role","id":"s1","role":2})",
       "invalid type: integer `2`, expected string or map"},
      {R"(["remove"])",
       "invalid length 0, expected struct variant LibraryOp::Remove with 1 element"},
      {R"(7)", "invalid type: integer `7`, expected internally tagged enum LibraryOp"},
  };
  for (const auto& c : refused) EXPECT_EQ(recs::err<s::LibraryOp>(c.text), c.want) << c.text;

  // A role given as a command's own argument names its choice with null
  // only; inside an operation an empty object does too.
  EXPECT_EQ(recs::ok<Role>(R"({"ching":null})"), Role::Ching);
  EXPECT_EQ(recs::err<Role>(R"({"ching":{}})"), "invalid type: map, expected unit");
  EXPECT_EQ(recs::ok<s::LibraryOp>(R"({"op":"set_default","role":{"ching":{}},"id":"c"})"),
            s::LibraryOp(op::SetDefault{Role::Ching, "c"}));
}

TEST(SoundCategories, ElevenFixedEntriesCountedByExactName) {
  std::vector<Sound> sounds;
  for (const char* cat : {"Pop", "UI", "Pop", "pop", "Pop ", "Thud"}) {
    sounds.push_back(plain_sound("x", Role::Pop, "x.wav"));
    sounds.back().category = cat;
  }
  sounds.push_back(plain_sound("none", Role::Pop, "n.wav"));
  EXPECT_EQ(vx_core::json::write(s::categories(sounds), vx_core::record::Layout::Compact),
            R"([{"count":0,"name":"Whoosh"},{"count":0,"name":"Swipe"},{"count":0,"name":"Riser"},)"
            R"({"count":0,"name":"Impact"},{"count":2,"name":"Pop"},{"count":0,"name":"Ding"},)"
            R"({"count":0,"name":"Click"},{"count":0,"name":"Camera"},{"count":0,"name":"Glitch"},)"
            R"({"count":0,"name":"Money"},{"count":1,"name":"UI"}])");
}

}  // namespace sounds_records_test
