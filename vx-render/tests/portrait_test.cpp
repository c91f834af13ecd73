// The portrait effect's text and the real ffmpeg drawing it, the stored
// form of sources, the explainer framing and the shape masks.

#include <gtest/gtest.h>

#include <cmath>

#include "media_fixture.hpp"
#include "vx_media/probe.hpp"
#include "vx_render/framing.hpp"
#include "vx_render/portrait.hpp"

namespace portrait_test {

namespace video = vx_render::video;
namespace mt = vx_media::testing;
namespace fs = std::filesystem;

video::PortraitAt at(std::uint32_t w, std::uint32_t h) {
  video::PortraitAt a;
  a.width = w;
  a.height = h;
  return a;
}

TEST(Portrait, BlurWorksAtAReducedSize) {
  video::Portrait p;
  p.mask = "/m/mask.mp4";
  p.blur = 0.02;
  p.edge = 0.01;
  EXPECT_EQ(video::with_portrait("[ptin]", p, at(1080, 1920)),
            "[ptin]format=yuv420p,split[pt_a][pt_b];[pt_b]scale=540:960:flags=area,gblur=sigma=10."
            "80:steps=3,scale=1080:1920:flags=bicubic[pt_bl];movie=filename='/m/mask.mp4':seek_"
            "point=0.000000,setpts=PTS-0.5/FRAME_RATE/TB,format=gray,gblur=sigma=5.40,scale=1080:"
            "1920:flags=bicubic[pt_m];[pt_a][pt_m]alphamerge[pt_s];[pt_bl][pt_s]overlay=x=0:y=0:"
            "format=yuv420:eof_action=pass,format=yuv420p[pt_out];[pt_out]");
  const std::pair<std::pair<std::uint32_t, std::uint32_t>, std::string> sizes[] = {
      {{2160, 3840}, "scale=540:960:"}, {{720, 1280}, "scale=720:1280:flags=area"}};
  for (const auto& [size, piece] : sizes)
    EXPECT_NE(video::with_portrait("[a]", p, at(size.first, size.second)).find(piece),
              std::string::npos)
        << piece;
  // No blur at all still blurs a little; a chain's trailing commas go.
  p.blur = 0;
  EXPECT_NE(video::with_portrait("[a]x,,", p, at(720, 1280))
                .find("[a]x,format=yuv420p,split[pt_a][pt_b];[pt_b]scale=720:1280:flags=area,"
                      "gblur=sigma=0.50:steps=3"),
            std::string::npos);
}

TEST(Portrait, KeyframesAreSentFromTheMaskSeek) {
  video::Portrait p;
  p.mask = "/m/mask.mp4";
  p.blur_keys = {{2.0, 0.01}, {3.0, 0.02}};
  auto a = at(1080, 1920);
  a.mask_seek = 2.0;
  a.reset_pts = true;
  const auto text = video::with_portrait("[a]", p, a);
  EXPECT_NE(text.find("sendcmd=c='0.000000 [enter] gblur@pt sigma 5.400; 0.999500 [enter] gblur@pt "
                      "sigma 10.800;',gblur@pt=sigma=5.40:steps=3"),
            std::string::npos);
  EXPECT_NE(text.find("seek_point=2.000000,setpts=PTS-STARTPTS,setpts"), std::string::npos);
}

TEST(Portrait, StrengthAndStoredForms) {
  EXPECT_DOUBLE_EQ(video::Portrait::sigma_for(-1), 0.004);
  EXPECT_DOUBLE_EQ(video::Portrait::sigma_for(2), 0.030);
  struct Case {
    std::optional<std::string> pix;
    std::int32_t rotation;
    std::string pix_fmt, overlay, orientation;
  };
  const Case cases[] = {{"p010le", 0, "yuv420p10le", "yuv420p10", ""},
                        {"gbrp", 90, "yuv444p", "yuv444", ",transpose=clock"},
                        {std::nullopt, 180, "yuv420p", "yuv420", ",hflip,vflip"},
                        {"yuv422p10le", -90, "yuv422p10le", "yuv422p10", ""}};
  for (const auto& c : cases) {
    video::VideoInfo v;
    v.pix_fmt = c.pix;
    v.rotation_deg = c.rotation;
    v.width = 1920;
    v.height = 1080;
    const auto s = video::PortraitAt::stored(v);
    EXPECT_EQ(s.pix_fmt, c.pix_fmt);
    EXPECT_EQ(s.overlay_format, c.overlay);
    EXPECT_EQ(s.orientation, c.orientation);
    EXPECT_EQ(s.width, 1920u);
  }
}

TEST(Framing, ExplainerInPlace) {
  EXPECT_EQ(video::explainer_chain(std::nullopt, {std::nullopt, 1080, 1920}), "");
  video::ExplainerPlace x;
  x.progress = "p";
  x.background = "112233";
  x.border = 20;
  EXPECT_EQ(video::explainer_chain(x, {std::nullopt, 1080, 1920}),
            "[xin];[xin]split[xsp][xbg];[xbg]drawbox=c=0x112233:t=fill[xbk];[xsp]scale=w='2*trunc(("
            "1080*(1-0.0000*(p))+20.000*(p))/2)':h='2*trunc((1920*(1-0.0000*(p))+35.556*(p))/2)':"
            "eval=frame:flags=bicubic[xsc];[xbk][xsc]overlay=x='(W-w)/2':y='H*(0.5+0.0000*(p))-h/"
            "2':eval=frame[xa];[2:v]format=rgba,setpts=PTS-STARTPTS+0.000000/TB[xsl];[xa][xsl]"
            "overlay=0:0:eof_action=pass:format=auto");
  x.scale = 0.5;
  x.centre_x = 0.25;
  x.rotation = -10;
  x.rise = 0.1;
  x.mid_ass = "/a/mid.ass";
  x.fonts = "/f";
  const auto text = video::explainer_chain(x, {std::nullopt, 1080, 1920});
  EXPECT_NE(text.find("x='W*(0.5+-0.2500*(p))-w/2'"), std::string::npos);
  EXPECT_NE(text.find(",rotate=a='-0.17453293*(p)':ow='hypot(iw,ih)':oh='hypot(iw,ih)':c=0x112233"
                      "[xsc]"),
            std::string::npos);
  EXPECT_NE(text.find("-h/2+H*0.1000*(p)':eval=frame[xa]"), std::string::npos);
  EXPECT_TRUE(
      text.ends_with(",setparams=colorspace=bt709,subtitles=filename='/a/mid.ass':fontsdir='/f'"));
}

TEST(Framing, ShapeMasks) {
  EXPECT_EQ(video::shape_mask("rect", 320, 0, 0), "P5\n320 0\n255\n");
  const std::string header = "P5\n4 4\n255\n";
  EXPECT_EQ(video::shape_mask("rect", 4, 4, 0), header + std::string(16, '\xff'));
  const auto circle = video::shape_mask("circle", 100, 100, 0);
  const std::size_t body = circle.size() - 10000;
  EXPECT_EQ(circle[body], '\0');                                         // corner
  EXPECT_EQ(circle[body + 50 * 100 + 50], '\xff');                       // centre
  const auto round = video::shape_mask("rect", 100, 100, std::nan(""));  // radius of a circle
  EXPECT_EQ(round[round.size() - 10000], '\0');
  const auto arch = video::shape_mask("arch", 100, 200, 0);
  const std::size_t a = arch.size() - 20000;
  EXPECT_EQ(arch[a], '\0');                // rounded top corner
  EXPECT_EQ(arch[a + 199 * 100], '\xff');  // square bottom corner
}

// A person-mask video: white on the left half, black on the right.
TEST(Portrait, StillBlursOnlyBehindTheSpeaker) {
  mt::TempDir dir;
  auto tools = mt::system_tools();
  const fs::path src =
      mt::make_media(dir / "src.mp4", {"-f", "lavfi", "-i", "testsrc2=s=320x240:r=30:d=2", "-c:v",
                                       "libx264", "-qp", "0", "-pix_fmt", "yuv420p"});
  const fs::path mask =
      mt::make_media(dir / "mask.mp4", {"-f", "lavfi", "-i", "color=c=white:s=160x240:r=30:d=2",
                                        "-vf", "pad=320:240:0:0:black", "-c:v", "libx264", "-qp",
                                        "0", "-pix_fmt", "yuv420p"});
  auto media = vx_media::probe::probe(tools, src, nullptr);
  ASSERT_TRUE(media) << media.error().message();
  video::Portrait p;
  p.mask = mask;
  p.blur = 0.05;
  const fs::path out = dir / "still.png";
  mt::write_file(out, "old");
  auto done = video::portrait_still(tools, *media, 15360, p, out, 1.0);
  ASSERT_TRUE(done) << done.error().message();
  const fs::path plain = dir / "plain.png";
  ASSERT_TRUE(video::portrait_still(tools, *media, 15360, std::nullopt, plain, 1.0));
  // Detail survives on the left and is gone on the right.
  auto detail = [&](const fs::path& png, int x) {
    const fs::path stats = dir / "stats.txt";
    EXPECT_EQ(mt::run_program({"/usr/bin/ffmpeg", "-v", "error", "-y", "-i", png.string(), "-vf",
                               fmt::format("crop=120:200:{}:20,edgedetect,signalstats,metadata="
                                           "print:key=lavfi.signalstats.YAVG:file={}",
                                           x, stats.string()),
                               "-f", "null", "-"}),
              0);
    const auto text = mt::read_file(stats);
    return std::stod(text.substr(text.find("YAVG=") + 5));
  };
  EXPECT_NEAR(detail(out, 20), detail(plain, 20), 1.0);
  EXPECT_LT(detail(out, 180), detail(plain, 180) / 3);
  EXPECT_FALSE(fs::exists(dir / "still.png.part.png"));
}

}  // namespace portrait_test
