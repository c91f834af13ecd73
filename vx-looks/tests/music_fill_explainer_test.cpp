// Song clips, a graphic's fill information and the explainer timeline: the
// small records the application core reads from value trees or writes for the
// interface.

#include <gtest/gtest.h>

#include <string>

#include "record_support.hpp"
#include "vx_looks/explainer_json.hpp"
#include "vx_jobs/graphic_fill_json.hpp"
#include "vx_sound/music_json.hpp"

namespace music_fill_explainer_test {

using namespace recs;
using vx_jobs::explainer::Timeline;
using vx_jobs::graphic_fill::FillInfo;
using vx_jobs::music::Clip;

TEST(MusicClipJson, ReadsBothFormsWithTheFadesLeftOutOrNull) {
  const Clip plain{3, "song-1", 120, 300, 12.5, std::nullopt, std::nullopt};
  EXPECT_EQ(ok<Clip>(R"({"id":3,"song":"song-1","at":120,"len":300,"song_in_s":12.5})"), plain);
  EXPECT_EQ(ok<Clip>(R"({"id":3,"song":"song-1","at":120,"len":300,"song_in_s":12.5,)"
                     R"("fade_in_ms":null,"fade_out_ms":null,"bpm":96})"),
            plain);
  EXPECT_EQ(ok<Clip>(R"([3,"song-1",120,300,12.5])"), plain);
  EXPECT_EQ(ok<Clip>(R"([3,"song-1",120,300,12.5,250])"),
            (Clip{3, "song-1", 120, 300, 12.5, 250u, std::nullopt}));

  struct Case {
    const char* text;
    const char* want;
  } cases[] = {
      {R"({"id":3,"song":"s","at":0,"len":1})", "missing field `song_in_s`"},
      {R"({"id":-1,"song":"s","at":0,"len":1,"song_in_s":0})",
       "invalid value: integer `-1`, expected u32"},
      {R"({"id":3,"song":"s","at":0,"len":1,"song_in_s":0,"fade_in_ms":"x"})",
       "invalid type: string \"x\", expected u32"},
      {R"([3,"s",0,1])", "invalid length 4, expected struct Clip with 7 elements"},
  };
  for (const auto& c : cases) EXPECT_EQ(err<Clip>(c.text), c.want) << c.text;
}

TEST(MusicClipJson, FadesAreWrittenOnlyWhenSet) {
  EXPECT_EQ(compact(Clip{1, "s", 0, 10, 0.0, std::nullopt, 400u}),
            R"({"id":1,"song":"s","at":0,"len":10,"song_in_s":0.0,"fade_out_ms":400})");
  const Clip both{1, "s", -5, 10, 2.25, 100u, 400u};
  EXPECT_EQ(ok<Clip>(compact(both)), both);
}

TEST(FillInfoJson, WordsAreAPairAndTheRestIsOptional) {
  EXPECT_EQ(ok<FillInfo>(R"({"source":"transcript","other":1})"),
            (FillInfo{"transcript", std::nullopt, std::nullopt}));
  EXPECT_EQ(ok<FillInfo>(R"({"source":"ai","words":[4,9],"note":"title"})"),
            (FillInfo{"ai", std::array<std::uint32_t, 2>{4, 9}, "title"}));
  EXPECT_EQ(ok<FillInfo>(R"(["ai",null,null])"), (FillInfo{"ai", std::nullopt, std::nullopt}));
  EXPECT_EQ(err<FillInfo>(R"({"source":"ai","words":[4,9,12]})"),
            "invalid length 3, expected fewer elements in array");
  EXPECT_EQ(err<FillInfo>(R"({"words":[4,9]})"), "missing field `source`");
}

TEST(ExplainerTimelineJson, WrittenWithEveryKey) {
  Timeline t;
  t.fps = 30;
  t.frames = {12, 96};
  t.shrink = 0.25;
  t.grow = 1.5;
  t.curve = {{0.0, 0.0}, {0.5, 1.0}};
  t.card = tree(R"({"title":"How it works"})");
  t.slides = {tree(R"({"text":"one"})"), tree(R"({"text":"two"})")};
  EXPECT_EQ(compact(t), R"({"fps":30,"frames":[12,96],"shrink":0.25,"grow":1.5,)"
                        R"("curve":[[0.0,0.0],[0.5,1.0]],"card":{"title":"How it works"},)"
                        R"("slides":[{"text":"one"},{"text":"two"}]})");
  // As the interface receives it: keys in byte order.
  EXPECT_EQ(tree_text(t), R"({"card":{"title":"How it works"},"curve":[[0.0,0.0],[0.5,1.0]],)"
                          R"("fps":30,"frames":[12,96],"grow":1.5,"shrink":0.25,)"
                          R"("slides":[{"text":"one"},{"text":"two"}]})");
  EXPECT_EQ(ok<Timeline>(compact(t)), t);
}

TEST(ExplainerCardJson, BothKeysAndNoOther) {
  using vx_jobs::explainer::Card;
  EXPECT_EQ(ok<Card>(R"({"title":"Before","caption":"After"})"), (Card{"Before", "After"}));
  EXPECT_EQ(ok<Card>(R"(["Before","After"])"), (Card{"Before", "After"}));
  EXPECT_EQ(compact(Card{"a", "b"}), R"({"title":"a","caption":"b"})");
  struct Case {
    const char* text;
    const char* want;
  } cases[] = {
      {R"({"title":"Before"})", "missing field `caption`"},
      {R"({"title":"a","caption":"b","icon":"x"})",
       "unknown field `icon`, expected `title` or `caption`"},
      {R"({"title":null,"caption":"b"})", "invalid type: null, expected a string"},
      {R"(["a"])", "invalid length 1, expected struct Card with 2 elements"},
  };
  for (const auto& c : cases) EXPECT_EQ(err<Card>(c.text), c.want) << c.text;
}

}  // namespace music_fill_explainer_test
