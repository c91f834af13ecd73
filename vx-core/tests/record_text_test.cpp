// Reading described records from JSON text: the record rules, enumerations,
// compounds, unions and validated kinds, with exact messages and positions.

#include <gtest/gtest.h>

#include <cmath>
#include <string>

#include "sample_records.hpp"
#include "vx_core/json.hpp"
#include "vx_core/schema/transcript_json.hpp"

namespace record_text_test {

using namespace vx_core;
using namespace sample;
using vx_core::schema::transcript::TranscriberId;
using vx_core::schema::transcript::Transcript;
using vx_core::schema::transcript::Word;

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

const char* kWord =
    R"({"i":0,"text":"hi","punct":",","asr_start":10,"asr_end":20,"start":11,"end":19,)"
    R"("confidence":0.5,"heard_by":["whisperx"],"is_filler":false,"clip":0,"pause_after_ms":5,"unrefined":false})";

std::string word_with(std::string_view extra) {
  std::string w = kWord;
  w.insert(w.size() - 1, extra);
  return w;
}

// The word with one member's text replaced.
std::string word_replacing(std::string_view from, std::string_view to) {
  std::string w = kWord;
  w.replace(w.find(from), from.size(), to);
  return w;
}

TEST(RecordText, TranscriptReadsAndWritesItsKeys) {
  EXPECT_EQ(ok<Transcript>(R"({"sources":[],"words":[]})"), Transcript{});
  Word w = ok<Word>(kWord);
  EXPECT_FALSE(w.speaker);
  EXPECT_FALSE(w.aligned_start);
  EXPECT_EQ(ok<Word>(word_with(R"(,"speaker":null)")), w);
  EXPECT_EQ(w.heard_by, std::vector{TranscriberId::Whisperx});
  EXPECT_EQ(ok<Word>(word_replacing(R"("confidence":0.5)", R"("confidence":1)")).confidence, 1.0);

  w.aligned_end = time::SampleTime{18};
  auto text = json::to_json(w, json::Layout::Compact);
  EXPECT_EQ(*text,
            R"({"i":0,"text":"hi","punct":",","asr_start":10,"asr_end":20,"start":11,"end":19,)"
            R"("confidence":0.5,"speaker":null,"heard_by":["whisperx"],"is_filler":false,"clip":0,)"
            R"("pause_after_ms":5,"unrefined":false,"aligned_end":18})");
  EXPECT_EQ(ok<Word>(*text), w);
  Transcript t{{TranscriberId::DeepgramNova3, TranscriberId::Whisperx}, {w, w}};
  EXPECT_EQ(ok<Transcript>(*json::to_json(t)), t);
}

TEST(RecordText, TranscriptErrors) {
  struct Case {
    std::string text;
    std::string want;
  } cases[] = {
      {R"({"sources":[],"words":[],"x":0})",
       "unknown field `x`, expected `sources` or `words` at line 1 column 28"},
      {R"({"sources":["WhisperX"],"words":[]})",
       "unknown variant `WhisperX`, expected one of `deepgram_nova3`, `whisperx`, "
       "`crisperwhisper`, `apple_speech_analyzer` at line 1 column 22"},
      {R"({"words":[]})", "missing field `sources` at line 1 column 12"},
      {R"([[]])",
       "invalid length 1, expected struct Transcript with 2 elements at line 1 column 4"},
      {R"([[],[],[]])", "trailing characters at line 1 column 8"},
  };
  for (const auto& c : cases) EXPECT_EQ(err<Transcript>(c.text), c.want) << c.text;
  struct WordCase {
    std::string word;
    std::string want;
  } words[] = {
      {word_with(R"(,"extra":1)"),
       "unknown field `extra`, expected one of `i`, `text`, `punct`, `asr_start`, `asr_end`, "
       "`start`, `end`, `confidence`, `speaker`, `heard_by`, `is_filler`, `clip`, "
       "`pause_after_ms`, `unrefined`, `aligned_start`, `aligned_end` at line 1 column 191"},
      {word_replacing(R"("pause_after_ms":5)", R"("pause_after_ms":4294967296)"),
       "invalid value: integer `4294967296`, expected u32 at line 1 column 174"},
      {word_replacing(R"("start":11)", R"("start":1.5)"),
       "invalid type: floating point `1.5`, expected i64 at line 1 column 70"},
      {word_replacing(R"(["whisperx"])", R"(["WhisperX"])"),
       "unknown variant `WhisperX`, expected one of `deepgram_nova3`, `whisperx`, "
       "`crisperwhisper`, `apple_speech_analyzer` at line 1 column 118"},
      {word_with(R"(,"i":1)"), "duplicate field `i` at line 1 column 187"},
  };
  for (const auto& c : words) EXPECT_EQ(err<Word>(c.word), c.want) << c.word;
}

TEST(RecordText, ArrayFormFillsDefaultsAndCountsPositions) {
  Word w = ok<Word>(
      R"([0,"a","",1,2,3,4,0.5,null,["whisperx",{"deepgram_nova3":null}],true,0,1,false])");
  EXPECT_EQ(w.heard_by, (std::vector{TranscriberId::Whisperx, TranscriberId::DeepgramNova3}));
  EXPECT_FALSE(w.aligned_start);
  EXPECT_EQ(ok<Word>(R"([0,"a","",1,2,3,4,0.5,7,[],true,0,1,false,5,6])").aligned_end->value, 6);
  EXPECT_EQ(err<Word>(R"([0,"a","",1,2,3,4,0.5,null,[],true,0,1])"),
            "invalid length 13, expected struct Word with 16 elements at line 1 column 39");
  EXPECT_EQ(err<Word>(R"([0,"a","",1,2,3,4,0.5,null,[],true,0,1,false,1,2,3])"),
            "trailing characters at line 1 column 50");
  // "speaker" is optional without a default: the array form must give it.
  EXPECT_EQ(err<Word>(R"([0,"a","",1,2,3,4,0.5])"),
            "invalid length 8, expected struct Word with 16 elements at line 1 column 22");
  // Defaulted fields passed over count: the position of the required field.
  EXPECT_EQ(err<Marker>(R"([1,"x",null])"),
            "invalid length 6, expected struct Marker with 7 elements at line 1 column 12");
  EXPECT_EQ(err<Marker>(R"([1,"x"])"),
            "invalid length 2, expected struct Marker with 7 elements at line 1 column 7");
  EXPECT_EQ(ok<Marker>(R"([1,"x",null,2,[],false,3])"), (Marker{1, "x", {}, 2, {}, false, 3}));
  EXPECT_EQ(ok<Marker>(R"([1,"x",null,2,[],false,3])"),
            ok<Marker>(R"({"at":1,"label":"x","weight":2,"count":3})"));
}

TEST(RecordText, ObjectFormRules) {
  Marker m = ok<Marker>(R"({"count":3,"title":"t","at":-1,"skip":{"deep":[[[{}]]]}})");
  EXPECT_EQ(m, (Marker{-1, "t", {}, 1.0, {}, false, 3}));
  std::string deep = R"({"at":1,"label":"x","count":1,"junk":)" + std::string(300, '[') +
                     std::string(300, ']') + "}";
  EXPECT_EQ(ok<Marker>(deep).at, 1);
  EXPECT_EQ(ok<Slot>("{}"), Slot{});
  EXPECT_EQ(ok<Marker>(R"({"at":1,"l\u0061bel":"x","count":1})").label, "x");
  struct Case {
    std::string text;
    std::string want;
  } cases[] = {
      {R"({"at":1,"at":2,"label":"x","count":1})", "duplicate field `at` at line 1 column 12"},
      {R"({"at":1,"label":"x","weight":null,"count":1})",
       "invalid type: null, expected f64 at line 1 column 33"},
      {R"({"at":1,"label":"x"})", "missing field `count` at line 1 column 20"},
      {R"({"at":1,"count":1,"label":"x",})", "trailing comma at line 1 column 31"},
      {R"("x")", "invalid type: string \"x\", expected struct Marker at line 1 column 3"},
      {R"(7)", "invalid type: integer `7`, expected struct Marker at line 1 column 1"},
      {R"({"at":-0,"label":"x","count":1})",
       "invalid type: floating point `-0.0`, expected i64 at line 1 column 8"},
      {R"({"at":1,"label":"x","count":4294967296})",
       "invalid value: integer `4294967296`, expected u32 at line 1 column 38"},
      {R"({"at":1,"label":"x","count":-1})",
       "invalid value: integer `-1`, expected u32 at line 1 column 30"},
      {R"({"at":1,"label":"x","count":1.0})",
       "invalid type: floating point `1.0`, expected u32 at line 1 column 31"},
      {R"({"at":1,"label":true,"count":1})",
       "invalid type: boolean `true`, expected a string at line 1 column 20"},
      {R"({"at":1,"label":[],"count":1})",
       "invalid type: sequence, expected a string at line 1 column 17"},
      {R"({"at":1e400,"label":"x","count":1})", "number out of range at line 1 column 11"},
  };
  for (const auto& c : cases) EXPECT_EQ(err<Marker>(c.text), c.want) << c.text;
  EXPECT_EQ(err<Nothing>(R"({"x":1})"),
            "unknown field `x`, there are no fields at line 1 column 4");
  EXPECT_EQ(
      err<Slot>(R"({"mode":1})"),
      "unknown field `mode`, expected one of `strength`, `axis`, `category` at line 1 column 7");
  EXPECT_EQ(err<At>(R"({"z":1})"), "unknown field `z`, expected `x` or `y` at line 1 column 4");
  EXPECT_EQ(
      err<std::uint64_t>("18446744073709551616"),
      "invalid type: floating point `1.8446744073709552e19`, expected u64 at line 1 column 20");
  EXPECT_TRUE(std::signbit(ok<double>("-0")));
  EXPECT_EQ(ok<double>("1e-400"), 0.0);
  EXPECT_EQ(ok<double>("3"), 3.0);
}

TEST(RecordText, WhatMayFollowAValue) {
  const char* rec = R"({"at":1,"label":"x","count":1})";
  EXPECT_EQ(err<Marker>(std::string(rec) + "\n"), "ok");
  EXPECT_EQ(err<Marker>(std::string(" \t") + rec + " \t\r\n"), "ok");
  EXPECT_EQ(err<Marker>(std::string(rec) + rec), "trailing characters at line 1 column 31");
  EXPECT_EQ(err<Marker>(std::string(rec) + "\n,"), "trailing characters at line 2 column 1");
  EXPECT_EQ(err<Marker>(std::string(rec) + std::string(1, '\0')),
            "trailing characters at line 1 column 31");
  EXPECT_EQ(err<Marker>(""), "EOF while parsing a value at line 1 column 0");
  EXPECT_EQ(err<Marker>("\xEF\xBB\xBF{}"), "expected value at line 1 column 1");
}

TEST(RecordText, Enumerations) {
  EXPECT_EQ(ok<Slot>(R"({"strength":{"punchy":null},"axis":"y","category":"R1"})"),
            (Slot{Strength::Punchy, Axis::Y, Category::R1}));
  EXPECT_EQ(ok<Slot>(R"({"strength":"\u0070unchy"})").strength, Strength::Punchy);
  EXPECT_EQ(ok<Slot>(R"({"strength":null})"), Slot{});
  EXPECT_EQ(ok<Compounds>(R"({"provider":"folder"})").provider, Provider::Own);
  EXPECT_EQ(
      *json::to_json(ok<Compounds>(R"({"provider":{"folder":null}})"), json::Layout::Compact),
      R"({"names":[],"fixes":{},"signed_keys":{},"defaults":{},"face":[0.0,0.0,0.0,0.0],)"
      R"("sample":[0,[0.0,0.0,0.0,0.0]],"pics":[],"count":0,"sizes":[],"peak":0.0,"any":null,)"
      R"("file":"","provider":"own","labels":[]})");
  struct Case {
    std::string text;
    std::string want;
  } cases[] = {
      {R"({"strength":{"punchy":0}})",
       "invalid type: integer `0`, expected unit at line 1 column 23"},
      {R"({"strength":{"punchy":null,"normal":null}})", "expected value at line 1 column 27"},
      {R"({"strength":{}})", "expected value at line 1 column 14"},
      {R"({"strength":{1:null}})", "key must be a string at line 1 column 14"},
      {R"({"strength":{"punchy" null}})", "expected `:` at line 1 column 23"},
      {R"({"strength":{"punchy":nul}})", "expected ident at line 1 column 26"},
      {R"({"strength":{"punchy")", "EOF while parsing an object at line 1 column 21"},
      {R"({"strength":{"punchy":null)", "EOF while parsing an object at line 1 column 26"},
      {R"({"strength":5})", "expected value at line 1 column 13"},
      {R"({"strength":["punchy"]})", "expected value at line 1 column 13"},
      {R"({"strength":"Punchy"})",
       "unknown variant `Punchy`, expected one of `subtle`, `normal`, `punchy` at line 1 column "
       "20"},
      {R"({"strength":" punchy"})",
       "unknown variant ` punchy`, expected one of `subtle`, `normal`, `punchy` at line 1 column "
       "21"},
      {R"({"axis":"z"})", "unknown variant `z`, expected `x` or `y` at line 1 column 11"},
      {R"({"category":"r1"})",
       "unknown variant `r1`, expected one of `R1`, `R2`, `R3`, `R4`, `R5`, `R6`, `R7`, `R8`, "
       "`User`, `Clips` at line 1 column 16"},
  };
  for (const auto& c : cases) EXPECT_EQ(err<Slot>(c.text), c.want) << c.text;
  EXPECT_EQ(
      err<Compounds>(R"({"labels":["content"]})"),
      "unknown variant `content`, expected one of `pause`, `pre_roll`, `post_roll`, `retake`, "
      "`stumble`, `filler`, `off_camera`, `reaction`, `false_start`, `repeated_cta`, `visual`, "
      "`manual`, `tighten`, `outside_clip` at line 1 column 20");
  EXPECT_EQ(err<Compounds>(R"({"provider":"x"})"),
            "unknown variant `x`, expected `folder` or `own` at line 1 column 15");
  EXPECT_EQ(err<Axis>("null"), "expected value at line 1 column 1");
}

TEST(RecordText, Compounds) {
  Compounds c = ok<Compounds>(
      R"({"names":["b","a","b"],"fixes":{"10":"x","9":"y"},"signed_keys":{"7":1,"-3":2},)"
      R"("defaults":{"pop":"p.wav"},"face":[1,2,3,4],"sample":[5,[1,2,3,4]],"pics":[null,"x"],)"
      R"("count":3,"sizes":[1,2],"peak":1e39,"any":{"z":[1,{"y":null}]},"file":"/tmp/f"})");
  EXPECT_EQ(c.names, (std::set<std::string>{"a", "b"}));
  EXPECT_EQ(c.fixes.begin()->first, 9u);
  EXPECT_EQ(c.signed_keys.begin()->first, -3);
  EXPECT_EQ(c.defaults.at(Role::Pop), "p.wav");
  EXPECT_EQ(c.pics, (std::vector<std::optional<std::string>>{std::nullopt, "x"}));
  EXPECT_TRUE(std::isinf(c.peak));
  EXPECT_EQ(json::write(c.any, json::Layout::Compact), R"({"z":[1,{"y":null}]})");
  auto text = json::to_json(c, json::Layout::Compact);
  EXPECT_NE(text->find(R"("names":["a","b"],"fixes":{"9":"y","10":"x"})"), std::string::npos)
      << *text;
  struct Case {
    std::string text;
    std::string want;
  } cases[] = {
      {R"({"face":[1,2,3]})",
       "invalid length 3, expected an array of length 4 at line 1 column 15"},
      {R"({"face":[1,2,3,4,5]})", "trailing characters at line 1 column 18"},
      {R"({"sample":[1]})", "invalid length 1, expected a tuple of size 2 at line 1 column 13"},
      {R"({"sample":[1,[1,2,3,4],3]})", "trailing characters at line 1 column 24"},
      {R"({"signed_keys":{" 7":1}})",
       "invalid value: expected key to be a number in quotes at line 1 column 18"},
      {R"({"signed_keys":{"7 ":1}})", "expected `\"` at line 1 column 19"},
      {R"({"fixes":{"-1":"x"}})", "invalid value: integer `-1`, expected u32 at line 1 column 13"},
      {R"({"fixes":{"1.5":"x"}})",
       "invalid type: floating point `1.5`, expected u32 at line 1 column 14"},
      {R"({"defaults":{"boom":"x"}})",
       "unknown variant `boom`, expected one of `riser`, `swoosh`, `ching`, `pop` at line 1 column "
       "19"},
      {R"({"count":-1})", "invalid value: integer `-1`, expected usize at line 1 column 11"},
      {R"({"sizes":[1,"2"]})", "invalid type: string \"2\", expected usize at line 1 column 15"},
      {R"({"names":{}})", "invalid type: map, expected a sequence at line 1 column 10"},
      {R"({"fixes":[]})", "invalid type: sequence, expected a map at line 1 column 10"},
      {R"({"pics":[1]})", "invalid type: integer `1`, expected a string at line 1 column 10"},
      {R"({"file":1})", "invalid type: integer `1`, expected path string at line 1 column 9"},
      {R"({"names":["a",]})", "trailing comma at line 1 column 15"},
      {R"({"names":["a" "b"]})", "expected `,` or `]` at line 1 column 15"},
  };
  for (const auto& c : cases) EXPECT_EQ(err<Compounds>(c.text), c.want) << c.text;
  auto map = ok<std::map<std::string, int>>(R"({"a_in":1,"a_in":2})");
  EXPECT_EQ(map.at("a_in"), 2);
  EXPECT_EQ((ok<std::pair<std::string, std::string>>(R"(["a","b"])")),
            (std::pair<std::string, std::string>{"a", "b"}));
  EXPECT_EQ((ok<std::vector<std::uint32_t>>("[]")), std::vector<std::uint32_t>{});
}

TEST(RecordText, HeldKeysAndEmbeddedRecords) {
  Entry e = ok<Entry>(R"({"notes":{"b":1,"a":[2]},"name":"n","raw_file":null})");
  EXPECT_EQ(e.name, "n");
  EXPECT_FALSE(e.raw_file);
  EXPECT_EQ(*json::to_json(e, json::Layout::Compact), R"({"name":"n","notes":{"a":[2],"b":1}})");
  EXPECT_EQ(err<Entry>(R"(["n"])"),
            "invalid type: sequence, expected struct Entry at line 1 column 1");

  EXPECT_EQ(ok<Outer>(R"({"a":7,"id":"x","b":true})"), (Outer{"x", {7, true}}));
  EXPECT_EQ(*json::to_json(Outer{"x", {7, false}}, json::Layout::Compact),
            R"({"id":"x","a":7,"b":false})");
  EXPECT_EQ(err<Outer>(R"({"id":"x","a":1,"zz":2})"), "unknown field `zz` at line 1 column 20");
  EXPECT_EQ(err<Outer>(R"({"id":"x"})"), "missing field `a` at line 1 column 10");
  EXPECT_EQ(err<Outer>(R"({"id":"x","a":"1"})"),
            "invalid type: string \"1\", expected u32 at line 1 column 17");
  EXPECT_EQ(err<Outer>(R"({"id":"x","a":1,"a":2})"), "duplicate field `a` at line 1 column 19");
}

TEST(RecordText, InternallyTaggedOperations) {
  EXPECT_EQ(ok<Op>(R"({"op":"undo","anything":[1,2]})"), Op{Undo{}});
  EXPECT_EQ(ok<Op>(R"(["redo"])"), Op{Redo{}});
  EXPECT_EQ(ok<Op>(R"({"a":1,"b":null,"op":"set"})"), Op{(SetOp{1, {}, false, {}})});
  EXPECT_EQ(ok<Op>(R"(["set",1,2,true])"), Op{(SetOp{1, 2, true, {}})});
  EXPECT_EQ(*json::to_json(Op{SetOp{1, {}, true, Axis::X}}, json::Layout::Compact),
            R"({"op":"set","a":1,"b":null,"c":true,"axis":"x"})");
  EXPECT_EQ(*json::to_json(Op{Undo{}}, json::Layout::Compact), R"({"op":"undo"})");
  struct Case {
    std::string text;
    std::string want;
  } cases[] = {
      {R"({"op":"Undo"})",
       "unknown variant `Undo`, expected one of `set`, `undo`, `redo` at line 1 column 12"},
      {R"({})", "missing field `op` at line 1 column 2"},
      {R"([])", "missing field `op` at line 1 column 2"},
      {R"("undo")",
       "invalid type: string \"undo\", expected internally tagged enum Op at line 1 column 6"},
      {R"({"op":5})", "invalid type: integer `5`, expected variant identifier at line 1 column 7"},
      {R"({"op":"undo","op":"redo"})", "duplicate field `op` at line 1 column 17"},
      {R"({"op":"set","b":1})", "missing field `a` at line 1 column 18"},
      {R"({"op":"set","a":1,"b":2,"zz":0})",
       "unknown field `zz`, expected one of `a`, `b`, `c`, `axis` at line 1 column 28"},
      {R"({"op":"set","a":"x","b":null})",
       "invalid type: string \"x\", expected u32 at line 1 column 19"},
      {R"(["set",1])",
       "invalid length 1, expected struct variant Op::Set with 4 elements at line 1 column 9"},
      {R"(["undo",1])", "trailing characters at line 1 column 9"},
      {R"({"op":"set","a":1,"b":null,"axis":{"x":{}}})",
       "invalid type: map, expected unit at line 1 column 40"},
  };
  for (const auto& c : cases) EXPECT_EQ(err<Op>(c.text), c.want) << c.text;
}

TEST(RecordText, ExternallyTaggedAndUntagged) {
  Edits e = ok<Edits>(R"({"ops":[{"op":"undo"}],"change":{"move":{"to":3}},"clip":{"item":7}})");
  EXPECT_EQ(e.change, Change{Move{3}});
  EXPECT_EQ(e.clip, ClipRef{Item{7}});
  EXPECT_EQ(ok<Edits>(R"({"change":"reset"})").change, Change{Undo{}});
  EXPECT_EQ(ok<Edits>(R"({"change":{"reset":null}})").change, Change{Undo{}});
  EXPECT_EQ(ok<Edits>(R"({"change":{"note":"hi"}})").change, Change{std::string("hi")});
  EXPECT_EQ(ok<Edits>(R"({"clip":{"kIn":1,"kOut":2,"item":3}})").clip, ClipRef{(Main{1, 2})});
  EXPECT_EQ(*json::to_json(Edits{{}, Change{Move{3}}, ClipRef{Item{7}}}, json::Layout::Compact),
            R"({"ops":[],"change":{"move":{"to":3}},"clip":{"item":7}})");
  EXPECT_EQ(*json::to_json(Edits{{}, Change{Undo{}}, {}}, json::Layout::Compact),
            R"({"ops":[],"change":"reset","clip":null})");
  struct Case {
    std::string text;
    std::string want;
  } cases[] = {
      {R"({"change":"move"})",
       "invalid type: unit variant, expected struct variant at line 1 column 16"},
      {R"({"change":{"reset":{}}})", "invalid type: map, expected unit at line 1 column 20"},
      {R"({"change":{"move":{"to":3},"x":1}})", "expected value at line 1 column 27"},
      {R"({"change":{"jump":1}})",
       "unknown variant `jump`, expected one of `reset`, `move`, `note` at line 1 column 17"},
      {R"({"clip":{"kIn":1}})",
       "data did not match any variant of untagged enum ClipRef at line 1 column 17"},
      {R"({"clip":[1,2]})",
       "data did not match any variant of untagged enum ClipRef at line 1 column 13"},
  };
  for (const auto& c : cases) EXPECT_EQ(err<Edits>(c.text), c.want) << c.text;
}

TEST(RecordText, ValidatedKinds) {
  Timing t = ok<Timing>(R"({"fps":" 60/2 ","time_base":"1:90000","rate":48000,"at":-5})");
  EXPECT_EQ(t.fps.get().to_string(), "30/1");
  EXPECT_EQ(*json::to_json(t, json::Layout::Compact),
            R"({"fps":"30/1","time_base":"1/90000","rate":48000,"at":-5})");
  EXPECT_EQ(ok<Timing>(R"({"fps":"25","time_base":"-1/-30000","rate":1,"at":0})")
                .time_base.get()
                .to_string(),
            "1/30000");
  struct Case {
    std::string text;
    std::string want;
  } cases[] = {
      {R"({"fps":"0/1","time_base":"1/1","rate":1,"at":0})",
       "frame rate must be positive, got 0/1 at line 1 column 12"},
      {R"({"fps":"1/-25","time_base":"1/1","rate":1,"at":0})",
       "frame rate must be positive, got -1/25 at line 1 column 14"},
      {R"({"fps":25,"time_base":"1/1","rate":1,"at":0})",
       "invalid type: integer `25`, expected a string at line 1 column 9"},
      {R"({"fps":"1.5","time_base":"1/1","rate":1,"at":0})",
       "invalid rational \"1.5\": expected \"num/den\" or an integer at line 1 column 12"},
      {R"({"fps":"1/1","time_base":"1/0","rate":1,"at":0})",
       "zero denominator in rational 1/0 at line 1 column 30"},
      {R"({"fps":"1/1","time_base":"1/1","rate":0,"at":0})",
       "sample rate must be positive, got 0 at line 1 column 39"},
  };
  for (const auto& c : cases) EXPECT_EQ(err<Timing>(c.text), c.want) << c.text;
}

TEST(RecordText, RecursiveRecordsCountNesting) {
  auto nested = [](int levels) {
    std::string s;
    for (int i = 0; i < levels; ++i) s += R"({"children":[)";
    for (int i = 0; i < levels; ++i) s += "]}";
    return s;
  };
  EXPECT_TRUE(json::parse_json_bytes<Deep>(nested(63)));
  EXPECT_EQ(err<Deep>(nested(64)), "recursion limit exceeded at line 1 column 832");
}

}  // namespace record_text_test
