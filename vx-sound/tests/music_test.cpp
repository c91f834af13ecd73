// The music edits file, the music library, the music operations as the
// interface sends them, and the placement of a song under the video.

#include <gtest/gtest.h>

#include <cmath>
#include <string>
#include <vector>

#include "support.hpp"
#include "vx_core/json.hpp"
#include "vx_core/ops.hpp"
#include "vx_sound/music.hpp"
#include "vx_sound/music_json.hpp"

namespace music_test {

using namespace vx_jobs::music;
using namespace support;
namespace fs = std::filesystem;
namespace json = vx_core::json;

Song sample_song(std::string id = "s1") {
  Song s;
  s.id = std::move(id);
  s.name = "Morning";
  s.file = "/elsewhere/morning.mp3";
  s.source = "import";
  s.features = {3, 30.0, 120.0, 0.5, 6.0, 1800.5, true, "A minor", {0.0, 12.0}, 8.0, -14.0, {}};
  s.tags = {"chill"};
  return s;
}

Edits sample_edits() {
  Edits e;
  e.song = "s1";
  e.song_at_s = 4.5;
  e.end = 900;
  e.volume_db = -6;
  e.clips = std::vector<Clip>{{1, "s1", 0, 300, 4.5, 250u, std::nullopt}};
  e.undo = {Snapshot{"s1", std::nullopt, 0, std::nullopt, 0, false, false, std::nullopt}};
  return e;
}

using MusicFiles = TempDir;

TEST(MusicEditsJson, ReadingRules) {
  EXPECT_EQ(ok<Edits>("{}"), Edits{});
  EXPECT_EQ(ok<Edits>(R"(["s1"])").song, "s1");
  const Snapshot snap = ok<Snapshot>(R"({"volume_db":3,"muted":true,"deleted":false,"x":[1]})");
  EXPECT_EQ(snap, (Snapshot{{}, {}, {}, {}, 3, true, false, {}}));
  EXPECT_EQ(ok<Snapshot>(R"([null,null,null,null,3,true,false])"), snap);
  const Case cases[] = {
      {R"({"undo":[{"volume_db":0,"deleted":false}]})",
       "missing field `muted` at line 1 column 40"},
      {R"({"muted":false,"deleted":false})", "missing field `volume_db` at line 1 column 31"},
      {R"([null,null,null,null,3,true])",
       "invalid length 6, expected struct Snapshot with 8 elements at line 1 column 28"},
      {R"({"volume_db":0,"muted":false,"deleted":false,"clips":[)"
       R"({"id":1,"song":"s","at":0,"len":5,"song_in_s":0,"fade_out_ms":-1}]})",
       "invalid value: integer `-1`, expected u32 at line 1 column 118"},
  };
  EXPECT_EQ(err<Edits>(cases[0].text), cases[0].want);
  for (std::size_t i = 1; i < std::size(cases); ++i)
    EXPECT_EQ(err<Snapshot>(cases[i].text), cases[i].want) << cases[i].text;
  EXPECT_EQ(err<Clip>(R"({"id":1,"song":"s","at":0,"len":5,"song_in_s":0,"fade_in_ms":null})"),
            "ok");
}

TEST_F(MusicFiles, EditsAreWrittenWithEveryKeyAndReadBack) {
  const auto review = dir_ / "review";
  ASSERT_TRUE(save_edits(review, sample_edits()));
  EXPECT_EQ(read(review / "music.json"), golden("music.json"));
  EXPECT_EQ(load_edits(review), sample_edits());
  EXPECT_EQ(compact(Edits{}), R"({"song":null,"picked":null,"song_at_s":null,"start":null,)"
                              R"("end":null,"volume_db":0,"muted":false,"deleted":false,)"
                              R"("clips":null,"undo":[],"redo":[]})");
}

TEST_F(MusicFiles, ADamagedEditsFileIsSetAsideAndTheEditsStartEmpty) {
  const auto review = dir_ / "review";
  EXPECT_EQ(load_edits(review), Edits{});
  fs::create_directories(review);
  write(review / "music.json", R"({"undo":[{"volume_db":0,"deleted":false}]})");
  EXPECT_EQ(load_edits(review), Edits{});
  EXPECT_FALSE(fs::exists(review / "music.json"));
  EXPECT_EQ(set_aside_copy(review / "music.json"), R"({"undo":[{"volume_db":0,"deleted":false}]})");
}

TEST(MusicSongJson, OwnKeysThenFeatures) {
  const std::string whole =
      R"({"id":"s1","name":"Morning","file":"/elsewhere/morning.mp3","source":"import",)"
      R"("version":3,"duration_s":30,"bpm":120,"beat0_s":0.5,"energy":6,"brightness":1800.5,)"
      R"("minor":true,"key":"A minor","sections":[0,12],"strong_s":8,"level_db":-14,)"
      R"("drop_s":null,"tags":["chill"],"color":"red"})";
  EXPECT_EQ(ok<Song>(whole), sample_song());
  const Case cases[] = {
      {with(whole, R"("source":"import",)", ""), "missing field `source` at line 1 column 263"},
      {with(whole, R"("level_db":-14,)", ""), "missing field `level_db` at line 1 column 266"},
      {with(whole, R"("key":"A minor",)", ""), "missing field `key` at line 1 column 265"},
      {with(whole, R"("color")", R"("id")"), "duplicate field `id` at line 1 column 271"},
      {R"(["s1"])", "invalid type: sequence, expected struct Song at line 1 column 1"},
  };
  for (const auto& c : cases) EXPECT_EQ(err<Song>(c.text), c.want) << c.text;
  Song dropped = sample_song();
  dropped.features.drop_s = 21.25;
  EXPECT_EQ(ok<Song>(with(whole, R"("drop_s":null)", R"("drop_s":21.25)")), dropped);
  // As the interface receives a song: own keys, the features, then the tags.
  EXPECT_EQ(compact(sample_song()).substr(0, 60),
            R"({"id":"s1","name":"Morning","file":"/elsewhere/morning.mp3",)");
}

TEST(MusicStateJson, VibeAndPiecesForTheInterface) {
  const Vibe vibe{{"chill", "sad"}, 6.5, "cooking", 2.75};
  EXPECT_EQ(compact(vibe),
            R"({"moods":["chill","sad"],"energy":6.5,"topic":"cooking","pace":2.75})");
  auto tree = json::to_value(vibe);
  ASSERT_TRUE(tree);
  EXPECT_EQ(json::write(*tree, vx_core::record::Layout::Compact),
            R"({"energy":6.5,"moods":["chill","sad"],"pace":2.75,"topic":"cooking"})");
  Piece odd{3, 4, std::nan("")};
  EXPECT_EQ(compact(odd), R"({"at":3,"len":4,"song_s":null})");
}

TEST_F(MusicFiles, TheLibraryStoresBareNamesInByteOrderAndLoadsThemInsideItsFolder) {
  const auto folder = music_folder(dir_ / "data.db");
  EXPECT_EQ(folder, dir_ / "music");
  EXPECT_TRUE(library(folder).empty());
  Song second = sample_song("s2");
  second.file = "../../etc/..";
  ASSERT_TRUE(save_library(folder, std::vector<Song>{sample_song(), second}));
  EXPECT_EQ(read(folder / "library.json"), golden("music_library.json"));
  auto songs = library(folder);
  ASSERT_EQ(songs.size(), 2u);
  EXPECT_EQ(songs[0].file, folder / "morning.mp3");
  // A name that would leave the folder is never joined to it.
  EXPECT_EQ(songs[1].file, fs::path(".."));

  Song bad = sample_song();
  bad.file = std::string("\xff.mp3");
  auto refused = save_library(folder, std::vector<Song>{bad});
  ASSERT_FALSE(refused);
  EXPECT_EQ(refused.error().detail, "path contains invalid UTF-8 characters");
  EXPECT_EQ(library(folder).size(), 2u);
}

TEST_F(MusicFiles, ADamagedLibraryIsKeptWhenTheLibraryIsWrittenAgain) {
  const auto folder = dir_ / "music";
  fs::create_directories(folder);
  const std::string damaged = R"({"songs":[{"id":"s1","name":"Morning"}]})";
  write(folder / "library.json", damaged);
  EXPECT_TRUE(library(folder).empty());
  ASSERT_TRUE(save_library(folder, std::vector<Song>{sample_song("s9")}));
  EXPECT_EQ(set_aside_copy(folder / "library.json"), damaged);
}

TEST_F(MusicFiles, LibraryOperations) {
  const auto folder = dir_ / "music";
  fs::create_directories(folder);
  write(folder / "morning.mp3", "x");
  Song inside = sample_song();
  inside.file = folder / "morning.mp3";
  Song outside = sample_song("s2");
  outside.file = dir_ / "morning.mp3";
  write(outside.file, "x");
  std::vector<Song> songs{inside, outside};
  auto suggest = [](const Song&) { return std::vector<std::string>{"dark"}; };
  auto apply = [&](std::string_view text) -> std::string {
    auto op = vx_core::ops::decode<LibraryOp>(json::parse(text).value());
    if (!op) return op.error();
    auto done = edit_library(songs, *op, folder, +suggest);
    return done ? "ok" : done.error();
  };
  EXPECT_EQ(apply(R"({"op":"set_tags","id":"s1","tags":["upbeat","chill","party","Chill"]})"),
            "ok");
  EXPECT_EQ(songs[0].tags, (std::vector<std::string>{"chill", "upbeat"}));
  EXPECT_TRUE(songs[0].tags_edited);
  EXPECT_EQ(apply(R"(["reset_tags","s1"])"), "ok");
  EXPECT_EQ(songs[0].tags, std::vector<std::string>{"dark"});
  EXPECT_FALSE(songs[0].tags_edited);
  EXPECT_EQ(apply(R"({"op":"rename","id":"s1","name":"  Dawn  "})"), "ok");
  EXPECT_EQ(songs[0].name, "Dawn");
  const Case refused[] = {
      {R"({"op":"rename","id":"s1","name":"   "})", "a song needs a name"},
      {R"({"op":"rename","id":"nope","name":"x"})", "no song nope"},
      {R"({"op":"set_tags","id":"s1"})", "missing field `tags`"},
      {R"({"op":"set_tags","id":"s1","tags":"chill"})",
       "invalid type: string \"chill\", expected a sequence"},
      {R"(["remove"])",
       "invalid length 0, expected struct variant LibraryOp::Remove with 1 element"},
      {R"({"op":"create_folder","name":"x"})",
       "unknown variant `create_folder`, expected one of `rename`, `set_tags`, `reset_tags`, "
       "`remove`"},
  };
  for (const auto& c : refused) EXPECT_EQ(apply(c.text), c.want) << c.text;
  // On the stored library: a refusal leaves the file as it was.
  ASSERT_TRUE(save_library(folder, songs));
  const std::string stored = read(folder / "library.json");
  EXPECT_EQ(edit_stored_library(folder, Rename{"s1", " "}, nullptr).error(), "a song needs a name");
  EXPECT_EQ(read(folder / "library.json"), stored);
  auto renamed = edit_stored_library(folder, Rename{"s2", "Dusk"}, nullptr);
  ASSERT_TRUE(renamed) << renamed.error();
  EXPECT_EQ(library(folder)[1].name, "Dusk");
  EXPECT_EQ(apply(R"({"op":"remove","id":"s1","name":"x"})"), "ok");
  EXPECT_EQ(apply(R"(["remove","s2"])"), "ok");
  EXPECT_TRUE(songs.empty());
  EXPECT_FALSE(fs::exists(folder / "morning.mp3"));
  EXPECT_TRUE(fs::exists(dir_ / "morning.mp3"));
}

TEST(MusicEditOps, DecodedFromBothForms) {
  const struct {
    const char* text;
    EditOp want;
  } cases[] = {
      {R"({"op":"trim"})", Trim{}},
      {R"({"op":"trim","start":null,"end":240})", Trim{std::nullopt, 240}},
      {R"(["trim",null,300])", Trim{std::nullopt, 300}},
      {R"({"op":"clip_trim","id":4})", ClipTrim{4, {}, {}}},
      {R"({"op":"volume","volume_db":-40,"muted":false})", Volume{-40, false}},
      {R"(["volume",-6,true])", Volume{-6, true}},
      {R"({"op":"clip_slip","id":2,"song_in_s":12})", ClipSlip{2, 12.0}},
      {R"({"op":"clip_move","id":1,"at":5,"note":"x"})", ClipMove{1, 5}},
      {R"({"op":"delete","song":"x"})", Delete{}},
      {R"(["undo"])", Undo{}},
      {R"(["snap_drop",7,12.5])", SnapDrop{7, 12.5}},
      {R"(["clip_split",4,900])", ClipSplit{4, 900}},
      {R"({"op":"add","song":"s1","at":0,"lane":2})", Add{"s1", 0}},
      {R"({"op":"clip_fade","id":3,"fade_in_ms":500,"fade_out_ms":0})", ClipFade{3, 500, 0}},
      {R"(["swap","a"])", Swap{"a"}},
      {R"({"op":"slip","song_at_s":1.5})", Slip{1.5}},
      {R"({"op":"clip_delete","id":4294967295})", ClipDelete{4294967295u}},
      {R"({"op":"reset"})", Reset{}},
      {R"({"op":"redo"})", Redo{}},
  };
  for (const auto& c : cases) {
    auto got = vx_core::ops::decode<EditOp>(json::parse(c.text).value());
    ASSERT_TRUE(got) << c.text << ": " << got.error();
    EXPECT_EQ(*got, c.want) << c.text;
    // The history stores the operation in its object form and reads it back.
    EXPECT_EQ(vx_core::ops::decode<EditOp>(json::to_value(*got).value()), *got) << c.text;
  }
  EXPECT_EQ(compact(EditOp{ClipTrim{2, std::nullopt, 960}}),
            R"({"op":"clip_trim","id":2,"start":null,"end":960})");
}

TEST(MusicEditOps, RefusedWithTheReadersTexts) {
  const Case cases[] = {
      {R"({"op":"clip_trim","start":10})", "missing field `id`"},
      {R"({"op":"volume","volume_db":-6})", "missing field `muted`"},
      {R"({"op":"volume"})", "missing field `volume_db`"},
      {R"({"op":"volume","volume_db":-6.5,"muted":false})",
       "invalid type: floating point `-6.5`, expected i32"},
      {R"({"op":"volume","volume_db":3000000000,"muted":false})",
       "invalid value: integer `3000000000`, expected i32"},
      {R"(["volume",true,-6])", "invalid type: boolean `true`, expected i32"},
      {R"({"op":"clip_fade","id":3,"fade_in_ms":500})", "missing field `fade_out_ms`"},
      {R"({"op":"clip_fade","id":3,"fade_in_ms":-1,"fade_out_ms":0})",
       "invalid value: integer `-1`, expected u32"},
      {R"({"op":"clip_fade","id":"a","fade_in_ms":"b","fade_out_ms":1})",
       "invalid type: string \"b\", expected u32"},
      {R"({"op":"clip_delete","id":4294967296})",
       "invalid value: integer `4294967296`, expected u32"},
      {R"({"op":"swap","song":42})", "invalid type: integer `42`, expected a string"},
      {R"({"op":"add","song":"s","at":1.5})", "invalid type: floating point `1.5`, expected i64"},
      {R"({"op":"slip","song_at_s":"12"})", "invalid type: string \"12\", expected f64"},
      {R"({"op":"clip_move","ID":1,"at":5})", "missing field `id`"},
      {R"(["snap_drop",7])",
       "invalid length 1, expected struct variant EditOp::SnapDrop with 2 elements"},
      {R"(["trim",5])", "invalid length 1, expected struct variant EditOp::Trim with 2 elements"},
      {R"(["clip_trim",2,10])",
       "invalid length 2, expected struct variant EditOp::ClipTrim with 3 elements"},
      {R"(["clip_delete",3,4])", "invalid length 2, expected 1 element in sequence"},
      {R"(["redo",0])", "invalid length 1, expected 0 elements in sequence"},
      {R"({"op":"fade"})",
       "unknown variant `fade`, expected one of `swap`, `slip`, `trim`, `volume`, `delete`, "
       "`reset`, `undo`, `redo`, `add`, `clip_move`, `clip_trim`, `clip_slip`, `clip_split`, "
       "`clip_delete`, `snap_drop`, `clip_fade`"},
      {R"({"op":15})", "invalid type: integer `15`, expected variant identifier"},
      {R"({"song":"a"})", "missing field `op`"},
      {R"("swap")", "invalid type: string \"swap\", expected internally tagged enum EditOp"},
  };
  for (const auto& c : cases) {
    auto got = vx_core::ops::decode<EditOp>(json::parse(c.text).value());
    EXPECT_EQ(got ? "ok" : got.error(), c.want) << c.text;
  }
}

TEST(MusicPieces, MoodsTagsAndLookup) {
  const std::vector<std::string> capital{"Chill", "chill"}, happy{"happy"};
  EXPECT_EQ(first_mood(capital), "chill");
  EXPECT_EQ(first_mood(happy), std::nullopt);
  const std::vector<std::string> asked{"dark", "chill", "dark"};
  EXPECT_EQ(known_tags(asked), (std::vector<std::string>{"chill", "dark"}));
  const std::vector<Song> songs{sample_song("a"), sample_song("b"), sample_song("b")};
  EXPECT_EQ(find_song(songs, "b"), &songs[1]);
  EXPECT_EQ(find_song(songs, "B"), nullptr);
  std::vector<Song> kept = songs;
  drop_song_entries(kept, "b");
  EXPECT_EQ(kept.size(), 1u);
  std::vector<Clip> clips{{1, "a", 0, 1, 0, {}, {}}, {2, "a", 0, 1, 0, {}, {}}};
  drop_clip(clips, 1);
  ASSERT_EQ(clips.size(), 1u);
  EXPECT_EQ(clips[0].id, 2u);
}

TEST(MusicPieces, SustainedLevel) {
  // 1 s of silence, then 1 s at full scale, at 1000 samples per second.
  std::vector<float> samples(2000, 0.0f);
  for (std::size_t i = 1000; i < samples.size(); ++i) samples[i] = 1.0f;
  EXPECT_FALSE(sustained_level(samples, 1000, 10, 0.9, -1.0, 0));
  EXPECT_FALSE(sustained_level(samples, 1000, 10, 0.9, -1.0, 19));
  EXPECT_TRUE(sustained_level(samples, 1000, 10, 0.9, -1.0, 20));
  // Past the last sample every window is empty: -120 dB.
  EXPECT_FALSE(sustained_level(samples, 1000, 10, 5.0, -119.0, 0));
  EXPECT_TRUE(sustained_level(samples, 1000, 10, 5.0, -120.0, 0));
  EXPECT_TRUE(sustained_level(samples, 1000, 10, -3.0, -120.0, 0));
}

TEST(MusicPlacement, TheSongLoopsOnItsBarGrid) {
  Song song = sample_song();
  song.features.sections = {0.0, 2.0};  // nothing at or after the strong part
  auto placed = place_song(song, Edits{}, 1200, 30, {0, 10.0}, -20.0, -12.0, true);
  ASSERT_TRUE(placed);
  EXPECT_EQ(placed->pieces, (std::vector<Piece>{{0, 555, 10.0}, {555, 645, 0.0}}));
  EXPECT_EQ(placed->fade_in, 15);
  EXPECT_EQ(placed->fade_out, 30);
  EXPECT_EQ(placed->end, 1200);
  EXPECT_DOUBLE_EQ(placed->gain_db, -18.0);
  EXPECT_EQ(compact(*placed),
            R"({"song":"s1","name":"Morning","start":0,"end":1200,"song_at_s":10.0,)"
            R"("pieces":[{"at":0,"len":555,"song_s":10.0},{"at":555,"len":645,"song_s":0.0}],)"
            R"("fade_in":15,"fade_out":30,"gain_db":-18.0,"volume_db":0,"muted":false,)"
            R"("auto":true})");

  const struct {
    std::int64_t frames;
    AutoPart part;
    bool deleted;
  } none[] = {{0, {0, 0}, false}, {1200, {0, 0}, true}, {1200, {1200, 0}, false}};
  for (const auto& c : none) {
    Edits e;
    e.deleted = c.deleted;
    EXPECT_FALSE(place_song(song, e, c.frames, 30, c.part, 0, 0, false)) << c.frames;
    EXPECT_TRUE(auto_clips(e, &song, {}, c.frames, 30, c.part, true).empty()) << c.frames;
  }
  EXPECT_EQ(place_song(song, Edits{}, 1200, 30, {-50, 0}, 0, 0, false)->start, 0);
  song.features.bpm = 0;  // one bar of 240 s: the whole song is the first stretch
  EXPECT_EQ(place_song(song, Edits{}, 600, 30, {0, 0}, 0, 0, false)->pieces.front().len, 600);
}

TEST(MusicPlacement, ASpanNeedingMoreThan64RepeatsEndsWithTheLastRepeat) {
  Song tiny = sample_song();
  tiny.features = {1, 1.0, 120.0, 0.0, 5, 5, false, "C", {}, 0.0, -14.0, {}};
  // A one-second song loops 30 frames at a time: 65 pieces cover 1950 frames.
  auto placed = place_song(tiny, Edits{}, 9000, 30, {0, 0.0}, 0, 0, false);
  ASSERT_TRUE(placed);
  ASSERT_EQ(placed->pieces.size(), 65u);
  const Piece& last = placed->pieces.back();
  EXPECT_EQ(placed->end, last.at + last.len);
  EXPECT_EQ(placed->end, 1950);
  EXPECT_LE(placed->fade_out, placed->end - placed->start);
}

TEST(MusicPlacement, FeaturesFarOutOfRangeStillPlaceWithinTheSpan) {
  Song wild = sample_song();
  wild.features = {1, 1e300, 1e-300, -1e300, 5, 5, false, "C", {1e308}, -1e300, 1e300, {}};
  for (const AutoPart part : {AutoPart{0, 10.0}, AutoPart{100, 1e300}, AutoPart{0, -1e300}}) {
    auto placed = place_song(wild, Edits{}, 900, 30, part, 0, 0, false);
    ASSERT_TRUE(placed);
    const std::int64_t n = placed->end - placed->start;
    EXPECT_GE(n, 1);
    EXPECT_LE(placed->fade_in, n);
    EXPECT_LE(placed->fade_out, n);
    std::int64_t cursor = placed->start;
    for (const Piece& piece : placed->pieces) {
      EXPECT_EQ(piece.at, cursor);
      EXPECT_GE(piece.len, 1);
      cursor += piece.len;
    }
    EXPECT_EQ(cursor, placed->end);
  }
  EXPECT_FALSE(place_song(wild, Edits{}, 900, 0, {0, 0}, 0, 0, false));
}

TEST(MusicPlacement, DefaultClips) {
  const Song song = sample_song();
  const std::vector<Song> library{song};
  EXPECT_EQ(auto_clips(Edits{}, &song, library, 1200, 30, {0, 10.0}, true),
            (std::vector<Clip>{{1, "s1", 0, 1200, 10.0, {}, {}}}));
  // Without looping the clip ends with the song: 20 s left at 30 fps.
  EXPECT_EQ(auto_clips(Edits{}, &song, library, 1200, 30, {0, 10.0}, false)[0].len, 600);
  Edits own;
  own.clips = std::vector<Clip>{{1, "s1", 1100, 300, 0, {}, {}},
                                {2, "s1", 1200, 10, 0, {}, {}},
                                {3, "gone", 0, 10, 0, {}, {}}};
  own.deleted = true;
  EXPECT_EQ(auto_clips(own, nullptr, library, 1200, 30, {0, 0}, true),
            (std::vector<Clip>{{1, "s1", 1100, 100, 0, {}, {}}}));
}

}  // namespace music_test
