// The match-cut settings: the record from text and value trees, the file
// beside the video and what makes a video a match cut.

#include <gtest/gtest.h>

#include <string>

#include "../../vx-jobs/tests/record_support.hpp"
#include "vx_core/json.hpp"
#include "vx_motion/match_cut_json.hpp"

namespace match_cut_test {

namespace mc = vx_motion::match_cut;
namespace fs = std::filesystem;
using mc::Options;

TEST(MatchCutOptionsJson, ReadsAndWrites) {
  recs::expect_outcomes({
      {&recs::outcome<Options>, R"({"word":"now","version":3})",
       R"(= {"word":"now","highlight":[255,225,77,255],"cuts_per_s":10.0,"len_s":4.0,)"
       R"("look":"mixed","sound":"shuffle","seed":0})"},
      {&recs::outcome<Options>,
       R"({"word":"go","highlight":[1,2,3,4],"cuts_per_s":40,"len_s":9.5,"look":"dark",)"
       R"("sound":"off","seed":18446744073709551615})",
       R"(= {"word":"go","highlight":[1,2,3,4],"cuts_per_s":40.0,"len_s":9.5,"look":"dark",)"
       R"("sound":"off","seed":18446744073709551615})"},
      {&recs::outcome<Options>, R"(["go",[0,0,0,0],4])",
       R"(= {"word":"go","highlight":[0,0,0,0],"cuts_per_s":4.0,"len_s":4.0,"look":"mixed",)"
       R"("sound":"shuffle","seed":0})"},
      {&recs::outcome<Options>, R"({"look":"paper"})", "missing field `word` at line 1 column 16"},
      {&recs::outcome<Options>, "[]",
       "invalid length 0, expected struct Options with 7 elements at line 1 column 2"},
      {&recs::outcome<Options>, R"({"word":"a","highlight":[255,0,0]})",
       "invalid length 3, expected tuple struct Rgba with 4 elements at line 1 column 33"},
      {&recs::outcome<Options>, R"({"word":"a","highlight":[255,0,0,255,0]})",
       "trailing characters at line 1 column 38"},
      {&recs::outcome<Options>, R"({"word":"a","highlight":[256,0,0,255]})",
       "invalid value: integer `256`, expected u8 at line 1 column 28"},
      {&recs::outcome<Options>, R"({"word":"a","highlight":"#ff0000"})",
       "invalid type: string \"#ff0000\", expected tuple struct Rgba at line 1 column 33"},
      {&recs::outcome<Options>, R"({"word":"a","look":"glossy"})",
       "unknown variant `glossy`, expected one of `paper`, `newspaper`, `dark`, `mixed` at line 1 "
       "column 27"},
      {&recs::outcome<Options>, R"({"word":"a","sound":"beep"})",
       "unknown variant `beep`, expected one of `shuffle`, `tick`, `off` at line 1 column 26"},
      {&recs::outcome<Options>, R"({"word":"a","word":"b"})",
       "duplicate field `word` at line 1 column 18"},
  });
}

TEST(MatchCutFiles, SettingsBesideTheVideo) {
  recs::TempDir dir;
  const fs::path video = dir.path() / "match-cut-0123456789abcdef0123.mp4";
  EXPECT_EQ(mc::settings_path(video), dir.path() / "match-cut-0123456789abcdef0123.json");
  recs::write_file(video, "video");
  EXPECT_FALSE(mc::is_match_cut(video));
  EXPECT_EQ(mc::options_of(video), std::nullopt);

  const Options options{"Big news",          {10, 20, 30, 255}, 12.0, 3.5,
                        mc::Look::Newspaper, mc::Sound::Tick,   7};
  ASSERT_TRUE(mc::save_settings(video, options));
  EXPECT_EQ(recs::read_file(mc::settings_path(video)),
            recs::read_file(recs::golden("match_cut_settings.json")));
  EXPECT_TRUE(mc::is_match_cut(video));
  EXPECT_EQ(mc::options_of(video), options);

  // A settings file that does not read leaves the video without settings,
  // still a match cut, and the file where it is.
  recs::write_file(mc::settings_path(video), R"({"word":"a","look":"glossy"})");
  EXPECT_EQ(mc::options_of(video), std::nullopt);
  EXPECT_TRUE(mc::is_match_cut(video));
  EXPECT_TRUE(fs::exists(mc::settings_path(video)));

  for (const char* name : {"cut-match-1.mp4", "match-cut-1.mov", "Match-cut-1.mp4"}) {
    recs::write_file(dir.path() / name, "video");
    recs::write_file(mc::settings_path(dir.path() / name), R"({"word":"a"})");
    EXPECT_FALSE(mc::is_match_cut(dir.path() / name)) << name;
  }

  recs::write_file(dir.path() / "plain", "");
  auto refused = mc::save_settings(dir.path() / "plain" / "match-cut-1.mp4", options);
  ASSERT_FALSE(refused);
  EXPECT_TRUE(refused.error().starts_with("saving the match cut's settings: ")) << refused.error();
}

}  // namespace match_cut_test
