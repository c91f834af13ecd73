#include <gtest/gtest.h>

#include "vx_core/json.hpp"
#include "vx_captions/captions.hpp"
#include "vx_captions/text_anim.hpp"
#include "vx_captions/text_anim_json.hpp"

namespace text_anim_catalogue_test {

namespace text_anim = vx_jobs::text_anim;

template <class T>
std::string compact(const T& v) {
  auto text = vx_core::json::to_json(v, vx_core::json::Layout::Compact);
  EXPECT_TRUE(text);
  return text ? *text : std::string();
}

TEST(TextAnimations, EntrancesListCaptionStylesBetweenNoneAndTheGenericOnes) {
  auto ins = text_anim::ins();
  auto styles = vx_jobs::captions::styles();
  ASSERT_EQ(ins.size(), styles.size() + 5);
  EXPECT_EQ(compact(ins.front()), R"({"id":"none","name":"None","group":"text","per_word":false})");
  bool saw_preset = false, saw_pop = false;
  for (std::size_t i = 0; i < styles.size(); ++i) {
    const auto& in = ins[i + 1];
    EXPECT_EQ(in.id, "caption:" + styles[i].id);
    EXPECT_EQ(in.name, styles[i].name);
    EXPECT_TRUE(in.per_word);
    EXPECT_FALSE(in.motion);
    // Exactly one way of bringing the words in, chosen by what the style has.
    EXPECT_EQ(in.preset.has_value(), styles[i].preset.has_value()) << in.id;
    EXPECT_EQ(in.highlight.has_value(), !styles[i].preset && styles[i].highlight) << in.id;
    EXPECT_EQ(in.pop.has_value(), !styles[i].preset && !styles[i].highlight) << in.id;
    if (in.preset) {
      saw_preset = true;
      for (const char* key : {"reveal", "entry", "upcoming", "active", "spoken", "active_box",
                              "typewriter", "alternate"})
        EXPECT_NE(in.preset->find(key), nullptr) << in.id << " " << key;
      EXPECT_EQ(in.preset->find("active_box")->is_null(), !styles[i].preset->active_box);
    }
    if (in.pop) {
      saw_pop = true;
      EXPECT_EQ(in.pop->ms, styles[i].pop_ms);
    }
  }
  EXPECT_TRUE(saw_preset);
  EXPECT_TRUE(saw_pop);
  std::size_t n = ins.size();
  EXPECT_EQ(
      compact(ins[n - 4]),
      R"({"id":"typewriter","name":"Typewriter","group":"text","per_word":false,"motion":{"s":0.0,"easing":"linear","opacity":0.0,"dx":0.0,"dy":0.0,"scale":1.0,"per_char_s":0.045}})");
  EXPECT_EQ(
      compact(*ins[n - 1].motion),
      R"({"s":0.5,"easing":"ease_out_back","opacity":0.0,"dx":0.0,"dy":0.0,"scale":0.6,"overshoot":1.08})");
  EXPECT_EQ(ins[n - 3].id, "fade_up");
  EXPECT_EQ(ins[n - 2].motion->dx, -60);
}

TEST(TextAnimations, Exits) {
  std::vector<std::string> ids;
  for (const auto& o : text_anim::outs()) ids.push_back(o.id);
  EXPECT_EQ(ids, (std::vector<std::string>{"none", "fade", "pop_out", "slide_out"}));
  EXPECT_EQ(
      compact(text_anim::outs()[2]),
      R"({"id":"pop_out","name":"Pop out","motion":{"s":0.3,"easing":"ease_in_back","opacity":0.0,"dx":0.0,"dy":0.0,"scale":0.0,"overshoot":1.1}})");
}

}  // namespace text_anim_catalogue_test
