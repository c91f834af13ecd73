// An output's captions as transparent pictures drawn by the real ffmpeg:
// spans of one look drawn once and shared, animated lines drawn frame by
// frame, what is still to draw reported, and a lost picture drawn again.

#include <gtest/gtest.h>

#include <filesystem>
#include <set>
#include <string>

#include "speech_fixture.hpp"
#include "support.hpp"
#include "vx_core/digest.hpp"
#include "vx_captions/caption_frames.hpp"
#include "vx_render/captions.hpp"

namespace caption_frames_for_test {

namespace fs = std::filesystem;
namespace cf = vx_jobs::caption_frames;
namespace fx = vx_acoustic::testing;
using std::chrono::seconds;

const char* kScript =
    "[Script Info]\nScriptType: v4.00+\nPlayResX: 160\nPlayResY: 90\n\n"
    "[V4+ Styles]\nFormat: Name, Fontname, Fontsize, PrimaryColour, SecondaryColour, "
    "OutlineColour, BackColour, Bold, Italic, Underline, StrikeOut, ScaleX, ScaleY, Spacing, "
    "Angle, BorderStyle, Outline, Shadow, Alignment, MarginL, MarginR, MarginV, Encoding\n"
    "Style: Default,DejaVu Sans,30,&H00FFFFFF,&H00FFFFFF,&H00000000,&H00000000,1,0,0,0,100,100,"
    "0,0,1,0,0,5,10,10,10,1\n\n"
    "[Events]\nFormat: Layer, Start, End, Style, Name, MarginL, MarginR, MarginV, Effect, Text\n";

std::string dialogue(const char* start, const char* end, const char* text) {
  return std::string("Dialogue: 0,") + start + "," + end + ",Default,,0,0,0,," + text + "\n";
}

class CaptionFramesFor : public ::testing::Test {
 protected:
  void SetUp() override {
    layer_.ass = dir_ / "captions.ass";
    layer_.fonts = "/usr/share/fonts/truetype/dejavu";
    // At 10 fps over 4 s: "Hi, you" on frames 0-9 and again 20-24, nothing
    // between, and a fading line on frames 30-33.
    support::write(layer_.ass, std::string(kScript) +
                                   dialogue("0:00:00.00", "0:00:01.00", "Hi, you") +
                                   dialogue("0:00:02.00", "0:00:02.50", "Hi, you") +
                                   dialogue("0:00:03.00", "0:00:03.40", "{\\fad(200,0)}Fade"));
  }
  std::expected<std::optional<cf::CaptionFrames>, std::string> frames(cf::DrawMode mode) {
    return cf::frames_for(support::media_tools(), std::span(&layer_, 1), "out", dir_ / "frames",
                          160, 90, 80, 46, 10, 1, 40, mode, dir_ / "work", nullptr);
  }
  fx::TempDir dir_;
  vx_render::video::Subtitles layer_;
};

TEST_F(CaptionFramesFor, SpansDrawnOnceAndShared) {
  auto reported = frames({});
  ASSERT_TRUE(reported && *reported) << reported.error();
  // Only the blank spans count as drawn before anything is drawn.
  EXPECT_EQ((*reported)->pending,
            (std::vector<std::array<std::uint64_t, 2>>{{0, 10}, {20, 25}, {30, 34}}));
  EXPECT_EQ((*reported)->runs.size(), 3u);
  EXPECT_EQ((*reported)->folder, dir_ / "frames" / "out" / "80x46");

  auto drawn = frames({cf::DrawMode::Kind::near, 0, seconds(600)});
  ASSERT_TRUE(drawn && *drawn) << drawn.error();
  const auto& f = **drawn;
  EXPECT_TRUE(f.pending.empty());
  EXPECT_EQ(f.key, (*reported)->key);
  ASSERT_GE(f.runs.size(), 6u);
  // The same line twice is one picture.
  ASSERT_TRUE(f.runs[0].file);
  EXPECT_EQ(f.runs[0].from, 0u);
  EXPECT_EQ(f.runs[0].to, 10u);
  EXPECT_EQ(f.runs[1].file, std::nullopt);
  EXPECT_EQ(f.runs[2].file, f.runs[0].file);
  EXPECT_EQ(std::tuple(f.runs[2].from, f.runs[2].to), std::tuple(20u, 25u));
  // The fading line: a picture per frame while it fades in.
  std::set<std::string> fading;
  for (const auto& run : f.runs)
    if (run.from >= 30 && run.to <= 34 && run.file) fading.insert(*run.file);
  EXPECT_GE(fading.size(), 2u);
  EXPECT_EQ(f.runs.back().to, 40u);
  EXPECT_TRUE(fs::exists(f.folder / "pics" / *f.runs[0].file));

  // Nothing left to draw: the pictures stay as they are.
  const auto time = fs::last_write_time(f.folder / "pics" / *f.runs[0].file);
  auto again = frames({cf::DrawMode::Kind::near, 0, seconds(600)});
  ASSERT_TRUE(again && *again);
  EXPECT_EQ((*again)->runs, f.runs);
  EXPECT_EQ(fs::last_write_time(f.folder / "pics" / *f.runs[0].file), time);

  // A lost picture puts both spans that show it back to pending; asking for
  // one frame draws only its span, under the same name.
  fs::remove(f.folder / "pics" / *f.runs[0].file);
  auto one = frames({cf::DrawMode::Kind::frame, 22, {}});
  ASSERT_TRUE(one && *one);
  EXPECT_TRUE((*one)->pending.empty());
  EXPECT_TRUE(fs::exists(f.folder / "pics" / *f.runs[0].file));
}

TEST_F(CaptionFramesFor, NothingToShow) {
  EXPECT_EQ(cf::frames_for(support::media_tools(), {}, "out", dir_ / "frames", 160, 90, 80, 46, 10,
                           1, 40, {}, dir_ / "work", nullptr),
            std::nullopt);
  auto none = cf::frames_for(support::media_tools(), std::span(&layer_, 1), "out", dir_ / "frames",
                             160, 90, 80, 46, 10, 1, 0, {}, dir_ / "work", nullptr);
  ASSERT_TRUE(none && *none);
  EXPECT_TRUE((*none)->runs.empty() && (*none)->pending.empty());
  EXPECT_EQ((*none)->key, vx_core::digest::blake3_hex({""}).substr(0, 24));
  support::write(layer_.ass, kScript);
  auto blank = frames({});
  ASSERT_TRUE(blank && *blank);
  EXPECT_EQ((*blank)->runs, (std::vector<cf::CaptionRun>{{0, 40, std::nullopt}}));
  EXPECT_TRUE((*blank)->pending.empty());
}

TEST(CaptionFrameTimes, AssTimes) {
  EXPECT_EQ(cf::ass_time_ms("0:00:01.50"), 1500);
  EXPECT_EQ(cf::ass_time_ms(" 1:02:03.5 "), 3723050);
  EXPECT_EQ(cf::ass_time_ms("0:00:01.500"), 6000);  // the fraction counts hundredths
  EXPECT_EQ(cf::ass_time_ms("0:00:01.50:9"), 1500);
  EXPECT_EQ(cf::ass_time_ms("0:01"), std::nullopt);
  EXPECT_EQ(cf::ass_time_ms("0:00:01"), std::nullopt);
  EXPECT_EQ(cf::ass_time_ms("0:x:01.00"), std::nullopt);
}

}  // namespace caption_frames_for_test
