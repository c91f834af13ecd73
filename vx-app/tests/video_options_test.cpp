// The per-video options from their three sides (the stored column and row,
// the interface's argument, the values sent back) and the corrections and
// derivations made on them.

#include <gtest/gtest.h>

#include "../../vx-jobs/tests/record_support.hpp"
#include "vx_app/settings/settings_json.hpp"

namespace video_options_test {

using namespace vx_app::settings;
using recs::err;
using recs::ok;

VideoOptions argument(std::string_view text) {
  auto r = options_from_argument(recs::tree(text));
  EXPECT_TRUE(r) << text << ": " << (r ? "" : r.error().message);
  return r ? *r : VideoOptions{};
}

std::string argument_err(std::string_view text) {
  auto r = options_from_argument(recs::tree(text));
  return r ? "ok" : r.error().message;
}

std::string array_of(std::size_t n) {
  std::string a = "[";
  auto v = options_argument_value(VideoOptions{});
  std::size_t i = 0;
  for (const auto& field : vx_core::record::kind_of<VideoOptions>().record->fields) {
    if (i++ == n) break;
    if (a.size() > 1) a += ",";
    a += vx_core::json::write(*v.find(field.key), vx_core::record::Layout::Compact);
  }
  for (; i <= n; ++i) a += ",null";
  return a + "]";
}

TEST(VideoOptions, MadeFromSettingsIsTheDefault) {
  EXPECT_EQ(of(Settings{}), VideoOptions{});
  Settings s;
  s.music_level_db = -9;
  s.motion_strength = MotionStrength::Subtle;
  s.music_loop = false;  // no per-video value
  VideoOptions o = of(s);
  EXPECT_EQ(o.music_level_db, -9);
  EXPECT_EQ(o.motion_strength, MotionStrength::Subtle);
  EXPECT_EQ(o.motion_amount_v, 1u);
  o.motion_strength.reset();
  o.captions = false;
  Settings view = over(o, Settings{});
  EXPECT_EQ(view.motion_strength, MotionStrength::Normal);
  EXPECT_FALSE(view.captions);
  EXPECT_TRUE(view.music_loop);
}

TEST(VideoOptions, StoredFormsReadOlderRecords) {
  // The stored readers give a missing marker the value of a record written
  // before it existed.
  VideoOptions o = ok<VideoOptions>("{}");
  EXPECT_TRUE(o.captions);
  EXPECT_FALSE(o.caption_digits);
  EXPECT_FALSE(o.caption_digits_set);
  EXPECT_FALSE(o.music_level_v2);
  EXPECT_FALSE(o.music_level_v3);
  EXPECT_EQ(o.motion_amount_v, 0u);
  EXPECT_FALSE(o.motion_strength);
  EXPECT_EQ(o.aspect, Aspect::Portrait9x16);
  EXPECT_EQ(o.caption_style, "tolvy");

  EXPECT_EQ(ok<VideoOptions>(R"({"motion_strength":"punchy"})").motion_strength,
            MotionStrength::Punchy);
  EXPECT_EQ(*ok<VideoOptions>(R"({"caption_line_height":1.2})").caption_line_height, 1.2);
  EXPECT_EQ(ok<VideoOptions>(R"({"caption_saved":[],"x":{"y":1}})"), o);
  struct Case {
    std::string text;
    std::string want;
  } cases[] = {
      {R"({"caption_letter_em":null})", "invalid type: null, expected f64"},
      {R"({"crop_y_permille":70000})", "invalid value: integer `70000`, expected u16"},
      {R"({"social_crop_permille":-1})", "invalid value: integer `-1`, expected u16"},
      {R"({"aspect":"2:1"})", "unknown variant `2:1`, expected one of `9:16`, `4:5`, `1:1`, `4:3`"},
  };
  for (const auto& c : cases) EXPECT_EQ(err<VideoOptions>(c.text), c.want) << c.text;

  // The options column is text: one value, nothing after it.
  auto column = vx_core::json::parse_json_bytes<VideoOptions>(R"({"aspect":"2:1"})");
  ASSERT_FALSE(column);
  EXPECT_EQ(column.error().text(),
            "unknown variant `2:1`, expected one of `9:16`, `4:5`, `1:1`, `4:3` at line 1 "
            "column 15");
  auto trailing = vx_core::json::parse_json_bytes<VideoOptions>("{} x");
  ASSERT_FALSE(trailing);
  EXPECT_EQ(trailing.error().text(), "trailing characters at line 1 column 4");
}

TEST(VideoOptions, ArgumentTakesTheDefaultRecord) {
  EXPECT_EQ(argument("{}"), VideoOptions{});
  EXPECT_EQ(argument("[]"), VideoOptions{});
  EXPECT_EQ(argument(array_of(45)), VideoOptions{});
  EXPECT_TRUE(argument(R"({"nothing":[1,2]})").music_level_v2);
  EXPECT_EQ(argument("{}").motion_strength, MotionStrength::Normal);
  EXPECT_FALSE(argument(R"({"motion_strength":null})").motion_strength);
  EXPECT_EQ(argument("[false]").captions, false);
  EXPECT_TRUE(argument("[false]").caption_digits_set);
  EXPECT_EQ(argument_err(array_of(46)), "invalid length 47, expected fewer elements in array");
  EXPECT_EQ(argument_err("3"), "invalid type: integer `3`, expected struct VideoOptions");
  EXPECT_EQ(argument_err(R"({"crop_y_permille":70000})"),
            "invalid value: integer `70000`, expected u16");
}

TEST(VideoOptions, Writers) {
  VideoOptions o;
  o.logo = "/Users/ana/logo.png";
  o.explainer_pic_dy = 0.5;
  auto text = recs::compact(o);
  EXPECT_EQ(text + "\n", recs::read_file(recs::golden("video_options.json")));
  EXPECT_EQ(vx_core::json::parse_json_bytes<VideoOptions>(text), o);

  // Stored without a logo, the key is left out; sent back, every key is there.
  VideoOptions plain;
  auto stored = recs::tree(recs::compact(plain));
  EXPECT_EQ(stored.as_object().size(), 45u);
  EXPECT_FALSE(stored.find("logo"));
  EXPECT_EQ(stored.find("motion_strength")->as_string(), "normal");
  plain.motion_strength.reset();
  auto sent = options_argument_value(plain);
  EXPECT_EQ(sent.as_object().size(), 46u);
  for (auto key :
       {"logo", "caption_line_height", "explainer_pic_dy", "crop_y_permille", "motion_strength"})
    EXPECT_TRUE(sent.find(key)->is_null()) << key;
  EXPECT_EQ(options_from_argument(sent), plain);
}

TEST(VideoOptions, JobOptionsCorrections) {
  // Options stored as {}: the strength follows the job, the amount is
  // brought to the current scale, and the record must be written back.
  struct Case {
    std::string text;
    MotionStrength unset;
    MotionStrength strength;
    std::uint32_t amount;
    bool changed;
  } cases[] = {
      {"{}", MotionStrength::Subtle, MotionStrength::Subtle, 130, true},
      {"{}", MotionStrength::Normal, MotionStrength::Normal, 130, true},
      {R"({"motion_strength":"punchy","motion_amount_pct":120})", MotionStrength::Normal,
       MotionStrength::Punchy, 140, true},
      {R"({"motion_strength":"subtle","motion_amount_pct":112})", MotionStrength::Normal,
       MotionStrength::Subtle, 112, true},
      {R"({"motion_strength":"punchy","motion_amount_pct":120,"motion_amount_v":1})",
       MotionStrength::Normal, MotionStrength::Punchy, 120, false},
  };
  for (const auto& c : cases) {
    VideoOptions o = ok<VideoOptions>(c.text);
    EXPECT_EQ(correct_job_options(o, c.unset), c.changed) << c.text;
    EXPECT_EQ(o.motion_strength, c.strength) << c.text;
    EXPECT_EQ(o.motion_amount_pct, c.amount) << c.text;
    EXPECT_EQ(o.motion_amount_v, 1u);
  }
}

TEST(VideoOptions, NewVideoDefaultsRow) {
  EXPECT_FALSE(defaults_row(std::nullopt));
  EXPECT_FALSE(defaults_row(""));
  EXPECT_FALSE(defaults_row("{oops"));
  EXPECT_TRUE(defaults_row("{}"));

  EditChecks checks{[](std::string_view id) { return id == "tolvy" || id == "bold"; }, {}};
  Settings loaded;
  loaded.caption_style_new = "bold";
  EXPECT_EQ(fresh_defaults(loaded, checks).caption_style, "bold");
  loaded.caption_style_new = "gone";
  EXPECT_EQ(fresh_defaults(loaded, checks), VideoOptions{});

  struct Case {
    std::string text;
    std::int32_t level;
    bool digits;
    bool write_back;
  } cases[] = {
      {R"({"music_level_db":-20})", -1, true, true},
      {R"({"music_level_db":-8,"music_level_v2":true})", 0, true, true},
      {R"({"music_level_db":-30,"music_level_v2":true})", -18, true, true},
      {R"({"caption_digits":false,"music_level_v2":true,"music_level_v3":true,"motion_amount_v":1})",
       -1, false, false},
  };
  for (const auto& c : cases) {
    auto r = read_defaults_row(recs::tree(c.text));
    ASSERT_TRUE(r) << c.text;
    EXPECT_EQ(r->options.music_level_db, c.level) << c.text;
    EXPECT_TRUE(r->options.music_level_v2 && r->options.music_level_v3);
    EXPECT_EQ(r->options.caption_digits, c.digits) << c.text;
    EXPECT_EQ(r->write_back, c.write_back) << c.text;
    EXPECT_EQ(r->options.motion_amount_v, 1u);
  }
  auto bad = read_defaults_row(recs::tree(R"({"aspect":"16:9"})"));
  ASSERT_FALSE(bad);
  EXPECT_EQ(bad.error(),
            "New video defaults: unknown variant `16:9`, expected one of `9:16`, `4:5`, `1:1`, "
            "`4:3`");
}

TEST(VideoOptions, UserGivenDefaults) {
  auto is_look = [](std::string_view id) { return id == "vintage"; };
  VideoOptions current;
  VideoOptions given;
  given.music_level_v2 = false;
  given.motion_amount_v = 0;
  given.start_style = "reel";
  given.caption_box_color = "  #ab12cd ";
  given.motion_strength = MotionStrength::Punchy;
  auto r = prepare_new_defaults(given, current, is_look);
  ASSERT_TRUE(r);
  EXPECT_TRUE(r->music_level_v2);
  EXPECT_EQ(r->motion_amount_v, 1u);
  EXPECT_EQ(r->caption_box_color, "#AB12CD");
  EXPECT_EQ(r->motion_amount_pct, 140u);  // the strength changed, the amount did not

  given.start_style = "vintage";
  given.caption_box_color = "purple";
  given.motion_amount_pct = 125;
  r = prepare_new_defaults(given, current, is_look);
  ASSERT_TRUE(r);
  EXPECT_EQ(r->caption_box_color, "#6B10DC");
  EXPECT_EQ(r->motion_amount_pct, 125u);
  given.motion_strength.reset();
  given.motion_amount_pct = 130;
  current.motion_strength = MotionStrength::Subtle;
  current.motion_amount_pct = 130;
  EXPECT_EQ(prepare_new_defaults(given, current, is_look)->motion_amount_pct, 130u);

  given.start_style = "wobble";
  EXPECT_EQ(prepare_new_defaults(given, current, is_look).error(), "unknown style wobble");
}

TEST(VideoOptions, AfterASettingsChange) {
  VideoOptions old;
  old.start_style = "corner";
  old.logo = "logo.png";
  old.start_keyframes = false;
  Settings saved;
  saved.sounds = false;
  saved.motion_strength = MotionStrength::Punchy;
  VideoOptions o = options_after_change(saved, old);
  EXPECT_EQ(o.start_style, "corner");
  EXPECT_EQ(o.logo, "logo.png");
  EXPECT_FALSE(o.start_keyframes);
  EXPECT_TRUE(o.sounds_by_hand);
  EXPECT_EQ(o.motion_amount_pct, 140u);
  // Once set by hand it stays; an amount the user changed stays with it.
  old.sounds_by_hand = true;
  old.motion_amount_pct = 125;
  saved.sounds = true;
  saved.motion_amount_pct = 125;
  o = options_after_change(saved, old);
  EXPECT_TRUE(o.sounds_by_hand);
  EXPECT_EQ(o.motion_amount_pct, 125u);
  EXPECT_FALSE(options_after_change(Settings{}, VideoOptions{}).sounds_by_hand);
}

// A changed strength takes the amount with it only when the amount is the
// one the old strength gave: an amount the user set by hand stays, even when
// the new options carry it over unchanged. Both ways of changing options
// follow the rule.
TEST(VideoOptions, TheAmountFollowsTheStrengthOnlyFromItsOwnAmount) {
  struct Case {
    std::optional<MotionStrength> old_strength;
    std::uint32_t old_amount;
    std::optional<MotionStrength> new_strength;
    std::uint32_t new_amount;
    std::uint32_t want;
  };
  using enum MotionStrength;
  const Case cases[] = {
      {Normal, 130, Punchy, 130, 140},        // the old strength's own amount follows
      {std::nullopt, 130, Subtle, 130, 115},  // no strength gave 130
      {Subtle, 115, std::nullopt, 115, 130},
      {Normal, 125, Punchy, 125, 125},  // set by hand: it stays
      {Subtle, 130, Punchy, 130, 130},  // 130 is normal's amount, not subtle's
      {Normal, 130, Punchy, 125, 125},  // changed together: the given amount
      {Punchy, 125, Punchy, 125, 125},
  };
  for (std::size_t i = 0; i < std::size(cases); ++i) {
    SCOPED_TRACE(::testing::Message() << "case " << i);
    const Case& c = cases[i];
    VideoOptions before;
    before.motion_strength = c.old_strength;
    before.motion_amount_pct = c.old_amount;
    VideoOptions given;
    given.motion_strength = c.new_strength;
    given.motion_amount_pct = c.new_amount;
    auto defaults = prepare_new_defaults(given, before, nullptr);
    ASSERT_TRUE(defaults) << defaults.error();
    EXPECT_EQ(defaults->motion_amount_pct, c.want);
    if (!c.new_strength) continue;  // the settings always hold a strength
    Settings saved;
    saved.motion_strength = *c.new_strength;
    saved.motion_amount_pct = c.new_amount;
    EXPECT_EQ(options_after_change(saved, before).motion_amount_pct, c.want);
  }
}

}  // namespace video_options_test
