// The hook words of a look drawn behind the speaker: laid out huge, one at a
// time, and written as a script of their own.

#include <gtest/gtest.h>

#include <fmt/format.h>

#include "vx_captions/caption_preset_layout.hpp"

namespace caption_hook_test {

namespace cp = vx_jobs::caption_presets;
using vx_jobs::captions::Caption;

constexpr std::uint32_t kRate = 48000;

std::int64_t at(double s) {
  return std::llround(s * kRate);
}

// Three words before the 3 s hook time, two after it (the first starting
// exactly on it).
std::vector<Caption> cues() {
  const std::vector<std::tuple<const char*, double, double>> words = {
      {"one", 0, 0.5}, {"big", 0.5, 1}, {"hook", 1, 2.9}, {"after", 3, 3.5}, {"words", 3.5, 4}};
  std::vector<Caption> out;
  for (std::uint32_t i = 0; i < words.size(); ++i) {
    const auto& [text, s, e] = words[i];
    Caption c;
    c.text = text;
    c.start = at(s);
    c.end = at(e);
    c.word = i;
    out.push_back(std::move(c));
  }
  return out;
}

TEST(CaptionHook, HookWordsArePlacedHugeOneAtATime) {
  const auto words = cues();
  struct Case {
    std::pair<std::uint32_t, std::uint32_t> frame;
    double w, h;
  };
  for (const Case& c : {Case{{0, 0}, 1080, 1920}, Case{{720, 1280}, 720, 1280}}) {
    SCOPED_TRACE(c.w);
    cp::Opts opts;
    opts.frame = c.frame;
    const auto laid = cp::layout(words, {}, "text_behind", opts, {}, kRate, true);
    ASSERT_TRUE(laid);
    EXPECT_FALSE(laid->hook_fallback);
    ASSERT_EQ(laid->ids.size(), 2u);
    EXPECT_EQ(laid->ids[1], "dynamic_minimal");
    ASSERT_EQ(laid->hook.size(), 3u);
    const std::vector<std::pair<std::int64_t, std::int64_t>> times = {
        {0, at(0.5)}, {at(0.5), at(1)}, {at(1), at(2.9)}};
    EXPECT_EQ(laid->hook_times, times);
    EXPECT_EQ(laid->hook_end, at(2.9));
    const std::vector<std::string> texts = {"ONE", "BIG", "HOOK"};
    for (std::size_t i = 0; i < 3; ++i) {
      const cp::PWord& w = laid->hook[i];
      EXPECT_EQ(w.text, texts[i]);
      EXPECT_EQ(w.cue, i);
      EXPECT_NEAR(w.x + w.w / 2, c.w / 2, 1e-6);
      EXPECT_LE(w.w, 0.9 * c.w + 1e-6);
      EXPECT_LE(w.cap, 0.3 * c.w / 1080 * 1920 + 1e-6);
      EXPECT_NEAR(w.baseline - w.cap / 2, 0.42 * c.h, 1e-6);
      EXPECT_GT(w.em, w.cap);
      EXPECT_GT(w.ay, w.baseline - w.em);
      EXPECT_LT(w.ay, w.baseline);
    }
    // A longer word is drawn smaller so it still fits the width.
    EXPECT_LT(laid->hook[2].em, laid->hook[0].em);
    // The after-words are ordinary groups of the style after the hook.
    std::vector<std::uint64_t> grouped;
    for (const auto& g : laid->groups) {
      EXPECT_EQ(g.preset, 1u);
      for (const auto& w : g.words) grouped.push_back(w.cue);
    }
    EXPECT_EQ(grouped, (std::vector<std::uint64_t>{3, 4}));
  }

  // Cleared, the same hook words open the video as flat groups.
  const auto flat = cp::layout(words, {}, "text_behind", {}, {}, kRate, false);
  ASSERT_TRUE(flat);
  EXPECT_TRUE(flat->hook_fallback);
  EXPECT_TRUE(flat->hook.empty());
  EXPECT_EQ(flat->hook_end, 0);
  EXPECT_EQ(flat->groups.front().words.front().cue, 0u);
}

TEST(CaptionHook, BehindScriptHoldsOnlyTheHookWordsTimed) {
  const auto words = cues();
  auto laid = cp::layout(words, {}, "text_behind", {}, {}, kRate, true);
  ASSERT_TRUE(laid);
  auto script = cp::ass_behind(*laid, kRate);
  ASSERT_TRUE(script);
  EXPECT_TRUE(script->starts_with(cp::empty_ass()));
  for (const auto& [text, span] :
       std::vector<std::pair<std::string, std::string>>{{"ONE", "0:00:00.00,0:00:00.50"},
                                                        {"BIG", "0:00:00.50,0:00:01.00"},
                                                        {"HOOK", "0:00:01.00,0:00:02.90"}}) {
    const auto line = script->find(fmt::format("Dialogue: 3,{},P,", span));
    ASSERT_NE(line, std::string::npos) << text;
    const auto eol = script->find('\n', line);
    EXPECT_TRUE(script->substr(line, eol - line).ends_with("}" + text)) << text;
    EXPECT_NE(script->substr(line, eol - line).find("\\an5"), std::string::npos);
  }
  EXPECT_EQ(script->find("AFTER"), std::string::npos);
  EXPECT_EQ(script->find("after"), std::string::npos);

  // A hook word lasting past the hook's end is cut at it.
  laid->hook_end = at(2);
  script = cp::ass_behind(*laid, kRate);
  ASSERT_TRUE(script);
  EXPECT_NE(script->find("Dialogue: 3,0:00:01.00,0:00:02.00,P,"), std::string::npos);

  // A word whose font cannot be drawn leaves no partial script.
  laid->presets[0].font = "Comic";
  laid->presets[0].active.font.reset();
  laid->hook[1].font = "Comic";
  EXPECT_FALSE(cp::ass_behind(*laid, kRate));
}

}  // namespace caption_hook_test
