// Placement on a canvas, the main video's timed placements, layer zoom
// windows and the transition wrap; a placed picture drawn by the real ffmpeg.

#include <gtest/gtest.h>

#include "media_fixture.hpp"
#include "vx_render/placement.hpp"

namespace placement_test {

namespace video = vx_render::video;
namespace mt = vx_media::testing;

TEST(Placement, ChainsOnACanvas) {
  const std::pair<video::Placement, std::string> cases[] = {
      {{0.5, 0.5, 1, 0},
       "scale=1080:1920:flags=bicubic,pad=1080:1920:0:0:black,crop=1080:1920:0:0,setsar=1"},
      {{0.5, 0.5, 1, -360},
       "scale=1080:1920:flags=bicubic,pad=1080:1920:0:0:black,crop=1080:1920:0:0,setsar=1"},
      // Centred on the left edge: half of it is cut by the crop window.
      {{0, 0.5, 0.5, 0},
       "scale=540:960:flags=bicubic,pad=1350:1920:0:480:black,crop=1080:1920:270:0,setsar=1"},
      {{0.5, 0.5, 0.5, 90},
       "scale=540:960:flags=bicubic,rotate=1.570796327:ow=960:oh=540:c=black,pad=1080:1920:60:"
       "690:black,crop=1080:1920:0:0,setsar=1"},
  };
  for (const auto& [place, text] : cases)
    EXPECT_EQ(video::place_chain(place, 1080, 1920, "black"), text);
}

TEST(Placement, LayerZoomWindows) {
  const auto one = video::layer_zoom_commands({{1.0, 2, 0.5, 0.5}}, {}, "v360@lz");
  ASSERT_EQ(one.second.size(), 1u);
  EXPECT_NEAR(one.second[0].first, 1.0 - 1.0 / 60, 1e-12);
  EXPECT_NEAR(one.second[0].second, 1.0 + 1.0 / 60, 1e-12);
  EXPECT_EQ(one.first.rfind("0.999500 [enter] v360@lz h_fov 53.1301024, ", 0), 0u);
  EXPECT_TRUE(
      video::layer_zoom_commands({{0, 1, 0.5, 0.5}, {1, 1, 0.2, 0.5}}, {}, "z").second.empty());
  // Keys a step apart join one window; a later one opens another.
  const auto two = video::layer_zoom_commands(
      {{0.0, 2, 0.5, 0.5}, {0.1, 2, 0.5, 0.5}, {0.2, 2, 0.5, 0.5}, {1.0, 2, 0.5, 0.5}}, {}, "z");
  ASSERT_EQ(two.second.size(), 2u);
  EXPECT_NEAR(two.second[0].second, 0.25, 1e-9);
  EXPECT_NEAR(two.second[1].first, 0.95, 1e-9);
  EXPECT_EQ(two.first.find(';'), two.first.size() - 1);  // identical keys: one command
}

TEST(Placement, MainPlacesAndTransitionWrap) {
  const video::Placement corner{0.75, 0.75, 0.5, 0};
  EXPECT_EQ(video::main_place_chain_on({}, 1080, 1920, "black", 10), "");
  EXPECT_EQ(video::main_place_chain_on({{0, 10, corner}}, 1080, 1920, "black", 10),
            "," + video::place_chain(corner, 1080, 1920, "black"));
  const auto late = video::main_place_chain_on({{2, 10, corner}}, 1080, 1920, "black", 10);
  EXPECT_EQ(late.rfind("[mpin];[mpin]split=2[mpb][mp0];[mp0]trim=start=1.999000:end=9.999000,", 0),
            0u);
  const std::string p = video::place_chain(corner, 1080, 1920, "black@0");
  EXPECT_EQ(video::main_place_chain_on({{0, 1, corner}, {2, 3, corner}}, 1080, 1920, "black@0", 10),
            "[mpin];[mpin]split=3[mpb][mp0][mp1];[mp0]trim=start=0.000000:end=0.999000," + p +
                "[mpo0];[mp1]trim=start=1.999000:end=2.999000," + p +
                "[mpo1];[mpb]lut=a=0:enable='(between(t\\,0.000000\\,0.999000)+between(t\\,1."
                "999000\\,2.999000))'[mpbh];[mpbh][mpo0]overlay=x=0:y=0:eof_action=pass:format="
                "auto[mpb0];[mpb0][mpo1]overlay=x=0:y=0:eof_action=pass:format=auto");

  const video::TransitionOverlay overlay = [](const std::string& file, const std::string& in,
                                              const std::string& out) {
    return "movie='" + file + "'[trv];" + in + "[trv]overlay" + out;
  };
  EXPECT_EQ(video::with_transitions("[cat],", "/w/t r.mov", overlay),
            "movie='/w/t\\ r.mov'[trv];[cat][trv]overlay[tr_out];[tr_out]");
  EXPECT_EQ(video::with_transitions("[cat]a,b,", "/w/t.mov", overlay),
            "[cat]a,b[tr_up];movie='/w/t.mov'[trv];[tr_up][trv]overlay[tr_out];[tr_out]");
}

// White picture placed at half size in the lower right of a black canvas.
TEST(Placement, RealFfmpegPutsThePictureWhereTheChainSays) {
  mt::TempDir dir;
  const auto out = dir / "placed.gray";
  ASSERT_EQ(mt::run_program({"/usr/bin/ffmpeg", "-v", "error", "-f", "lavfi", "-i",
                             "color=c=white:s=40x80:d=0.1," +
                                 video::place_chain({0.75, 0.75, 0.5, 0}, 40, 80, "black") +
                                 ",format=gray",
                             "-frames:v", "1", "-f", "rawvideo", out.string()}),
            0);
  const std::string px = mt::read_file(out);
  ASSERT_EQ(px.size(), 40u * 80u);
  auto at = [&](int x, int y) { return static_cast<unsigned char>(px[y * 40 + x]); };
  EXPECT_LT(at(5, 5), 30);
  EXPECT_LT(at(15, 70), 30);
  EXPECT_GT(at(30, 60), 220);
  EXPECT_GT(at(21, 41), 220);
}

}  // namespace placement_test
