// A look's timeline: the compact text of its elements, which names the cached
// look layer, and its value tree for the interface.

#include <gtest/gtest.h>

#include <cmath>
#include <string>

#include "record_support.hpp"
#include "vx_core/json.hpp"
#include "vx_looks/looks_json.hpp"

namespace looks_timeline_test {

using namespace vx_jobs::looks;

Timeline bare() {
  Timeline t;
  t.version = "looks-v6";
  t.look = "paper";
  t.accent = "#FFD400";
  t.rate = 48000;
  t.fps = {30, 1};
  t.frames = 300;
  t.total = 480000;
  return t;
}

TEST(LookTimeline, ElementsWriteCompactly) {
  CardT card{0, 4800, "round", 10, 20, 300, 200, 12, 0.0};
  CardT turned = card;
  turned.rotation_deg = -3.5;
  CardT nan_turn = card;
  nan_turn.rotation_deg = std::nan("");
  KeyT key{100, 900, 4, "Gear", "big", {4, 5}, std::nullopt};
  KeyT faced = key;
  faced.face = std::array{0.1, 0.2, 0.3, 0.4};
  struct Row {
    std::string got;
    std::string want;
  };
  const Row rows[] = {
      {recs::compact(card),
       R"({"start":0,"end":4800,"shape":"round","x":10.0,"y":20.0,"w":300.0,"h":200.0,"r":12.0})"},
      {recs::compact(turned),
       R"({"start":0,"end":4800,"shape":"round","x":10.0,"y":20.0,"w":300.0,"h":200.0,"r":12.0,)"
       R"("rotation_deg":-3.5})"},
      {recs::compact(nan_turn),
       R"({"start":0,"end":4800,"shape":"round","x":10.0,"y":20.0,"w":300.0,"h":200.0,"r":12.0,)"
       R"("rotation_deg":null})"},
      {recs::compact(key),
       R"({"start":100,"end":900,"word":4,"text":"Gear","kind":"big","words":[4,5],"face":null})"},
      {recs::compact(faced),
       R"({"start":100,"end":900,"word":4,"text":"Gear","kind":"big","words":[4,5],)"
       R"("face":[0.1,0.2,0.3,0.4]})"},
      {recs::compact(BlurT{5, 9, 2, "secret", "the", {}}),
       R"({"start":5,"end":9,"word":2,"text":"secret","lead":"the","lead_words":[]})"},
      {recs::compact(BrollT{0, 10, 3, std::nullopt, true, "desk"}),
       R"({"start":0,"end":10,"word":3,"file":null,"photo":true,"name":"desk"})"},
      {recs::compact(BrollT{0, 10, 3, "/media/desk b.jpg", false, "desk"}),
       R"({"start":0,"end":10,"word":3,"file":"/media/desk b.jpg","photo":false,"name":"desk"})"},
      {recs::compact(TitleT{0, 10, {TitleWord{"No", 1, 2}}}),
       R"({"start":0,"end":10,"words":[{"text":"No","word":1,"start":2}]})"},
      {recs::compact(Behind{"GEAR", 4, 0, 10, 1.5, 900, 240, 600, 2, 0.5}),
       R"({"text":"GEAR","word":4,"start":0,"end":10,"x":1.5,"baseline":900.0,"em":240.0,)"
       R"("w":600.0,"rows":2,"pitch":0.5})"},
      {recs::compact(Span{-5, 7}), R"({"start":-5,"end":7})"},
  };
  for (const auto& r : rows) EXPECT_EQ(r.got, r.want);
}

TEST(LookTimeline, OptionalPartsAreLeftOutOrNull) {
  Timeline t = bare();
  EXPECT_EQ(recs::tree_text(t),
            R"({"accent":"#FFD400","behind":[],"blurs":[],"brolls":[],"cards":[],"fps":[30,1],)"
            R"("frames":300,"hook_title":null,"keys":[],"look":"paper","outline":[],"rate":48000,)"
            R"("speaker_off":[],"titles":[],"total":480000,"version":"looks-v6"})");

  t.hook_title = HookTitle{0, 90, "No gear", {0, 1}};
  t.frame = std::array<std::uint32_t, 2>{720, 1280};
  t.places["card-0"] = vx_jobs::transform::Place{};
  t.places["card-0"].x = 0.25;
  t.on.push_back(Span{0, 4800});
  const std::string text = recs::compact(t);
  EXPECT_NE(text.find(R"("hook_title":{"start":0,"end":90,"text":"No gear","words":[0,1]})"),
            std::string::npos);
  EXPECT_NE(text.find(R"("frame":[720,1280],"places":{"card-0":{"x":0.25)"), std::string::npos);
  EXPECT_TRUE(text.ends_with(R"("on":[{"start":0,"end":4800}]})")) << text;
  auto back = vx_core::json::parse_json_bytes<Timeline>(text);
  ASSERT_TRUE(back) << back.error().text();
  EXPECT_EQ(*back, t);
}

TEST(LookTimeline, LayerKeyFollowsEveryElement) {
  Timeline a = bare();
  a.cards.push_back(CardT{0, 4800, "round", 10, 20, 300, 200, 12, 0.0});
  Timeline b = a;
  ASSERT_TRUE(layer_key(a));
  EXPECT_EQ(layer_key(a)->size(), 64u);
  EXPECT_EQ(*layer_key(a), *layer_key(b));
  b.cards[0].rotation_deg = 5.0;
  EXPECT_NE(*layer_key(a), *layer_key(b));
  b = a;
  b.outline.push_back(Span{0, 1});
  EXPECT_NE(*layer_key(a), *layer_key(b));

  Timeline broken = a;
  broken.brolls.push_back(BrollT{0, 1, 0, std::filesystem::path("bad\xff.jpg"), false, ""});
  auto key = layer_key(broken);
  ASSERT_FALSE(key);
  EXPECT_EQ(key.error().message, "path contains invalid UTF-8 characters");
}

}  // namespace looks_timeline_test
