// Layer items as ffmpeg inputs and composited graph text, checked as text
// where the numbers matter and run through the real ffmpeg where the graph
// must work: pixels of a composite, a bundled group's alpha video, a picture.

#include <gtest/gtest.h>

#include <fmt/format.h>

#include "media_fixture.hpp"
#include "vx_render/layers.hpp"
#include "vx_render/layers_render.hpp"

namespace layers_test {

namespace ly = vx_render::layers;
namespace mt = vx_media::testing;
namespace fs = std::filesystem;

ly::Item image(const fs::path& path, double x, double y, double w, double h) {
  ly::Item it;
  it.source = ly::ImageSource{std::nullopt, path};
  it.start_s = 0;
  it.end_s = 1;
  it.x = x;
  it.y = y;
  it.w = w;
  it.h = h;
  return it;
}

std::size_t count(const std::string& text, const std::string& what) {
  std::size_t n = 0;
  for (auto at = text.find(what); at != std::string::npos; at = text.find(what, at + 1)) ++n;
  return n;
}

TEST(LayerInputs, ArgumentsAndCounts) {
  EXPECT_TRUE(ly::input_args({}).empty());
  EXPECT_EQ(ly::inputs({}), 0u);

  ly::Item video = image("/m/v.mov", 0, 0, 10, 10);
  video.source = ly::VideoSource{0, std::nullopt, std::nullopt, "/m/v.mov", {}};
  video.start_s = 2;
  video.end_s = 5.5;
  EXPECT_EQ(ly::input_args({video}),
            (std::vector<std::string>{"-ss", "0.000000", "-t", "4.500000", "-i", "/m/v.mov"}));

  ly::Item backwards = image("/m/p.png", 0, 0, 10, 10);
  backwards.start_s = 3;
  backwards.end_s = 2;
  EXPECT_EQ(ly::input_args({backwards})[3], "1.001000");

  ly::Item stacked = image("/m/s.mov", 0, 0, 10, 10);
  stacked.source = ly::StackedSource{0, "/m/s.mov", false, 0, std::nullopt};
  EXPECT_EQ(ly::input_args({stacked}), (std::vector<std::string>{"-i", "/m/s.mov"}));

  ly::Item drawn = image("/m/list.ffconcat", 0, 0, 10, 10);
  drawn.source =
      ly::DrawnSource{true, 1.5, ly::Glass{"/m/card.png", "#ffffff", 4, 0.5}, "/m/list.ffconcat"};
  drawn.mask = "/m/mask.png";
  EXPECT_EQ(ly::inputs({drawn}), 3u);
  EXPECT_EQ(
      ly::input_args({drawn}),
      (std::vector<std::string>{"-ss", "1.500000",         "-f",    "concat", "-safe", "0",
                                "-i",  "/m/list.ffconcat", "-loop", "1",      "-t",    "2.000000",
                                "-i",  "/m/card.png",      "-loop", "1",      "-t",    "2.000000",
                                "-i",  "/m/mask.png"}));
  EXPECT_EQ(ly::inputs({video, drawn, stacked}), 5u);

  ly::Layers layers;
  layers.under_style = {image("/m/a.png", 0, 0, 1, 1)};
  layers.top = {image("/m/b.png", 0, 0, 1, 1)};
  const auto all = layers.all();
  ASSERT_EQ(all.size(), 2u);
  EXPECT_EQ(std::get<ly::ImageSource>(all[0].source).path, "/m/a.png");
}

TEST(LayerGraph, ItemChainsAsText) {
  EXPECT_EQ(ly::group_on({}, 0, "lys", ly::Bt709{}, 1080, 1920), "");

  ly::Item tiny = image("/m/a.png", 10, 10, 0.4, 1);
  const auto one = ly::group_on({tiny}, 1, "lys", ly::Bt709{}, 1080, 1920);
  EXPECT_NE(one.find("[1:v]setpts=PTS-STARTPTS+0.000000/TB,format=rgba,scale=2:2:flags=lanczos"),
            std::string::npos);
  EXPECT_EQ(one.find("[lys_b1]"), std::string::npos);
  EXPECT_EQ(one.rfind(",setparams=color_primaries=bt709:color_trc=bt709:colorspace=bt709:range=tv["
                      "lys_b0];",
                      0),
            0u);

  ly::Item turned = image("/m/v.mov", 100, 100, 50, 50);
  turned.source = ly::VideoSource{0, "bt470bg", std::nullopt, "/m/v.mov", {}};
  turned.rotation_deg = -90;
  turned.opacity = -0.5;
  const auto t = ly::group_on({turned}, 0, "lyt", ly::Rgb{}, 1080, 1920);
  EXPECT_EQ(count(t, "-1.57079633"), 3u);
  EXPECT_NE(t.find(",colorchannelmixer=aa=0.0000[lyt_i0]"), std::string::npos);
  EXPECT_EQ(t.find("setparams=colorspace=bt709"), std::string::npos);  // a tagged matrix
  for (double whole_turn : {360.0, 720.0}) {
    turned.rotation_deg = whole_turn;
    turned.opacity = 1;
    const auto u = ly::group_on({turned}, 0, "lyt", ly::Rgb{}, 1080, 1920);
    EXPECT_EQ(u.find("rotate="), std::string::npos);
    EXPECT_EQ(u.find("colorchannelmixer"), std::string::npos);
  }

  // Glass colours: short ones tint black, doubled "#" reads as one.
  const struct {
    std::string colour;
    std::string tint;
  } tints[] = {{"#12ab", "lutrgb=r=0:g=0:b=0:"},
               {"##ff8000", "lutrgb=r=255:g=128:b=0:"},
               {" #0a0B0c ", "lutrgb=r=10:g=11:b=12:"}};
  for (const auto& c : tints) {
    ly::Item card = image("/m/t.png", 500, 500, 200, 100);
    card.source = ly::DrawnSource{false, 0, ly::Glass{"/m/c.png", c.colour, 6, 2}, "/m/t.png"};
    const auto g = ly::group_on({card}, 0, "lyt", ly::Bt709{}, 1080, 1920);
    EXPECT_NE(g.find(c.tint + "a='val*1.0000'"), std::string::npos) << c.colour;
    EXPECT_NE(g.find("crop=200:100:400:450,gblur=sigma=6.00"), std::string::npos);
  }
  // A glass box sticking out of the frame pads before it crops.
  ly::Item edge = image("/m/t.png", 50, 500, 200, 100);
  edge.source = ly::DrawnSource{false, 0, ly::Glass{"/m/c.png", "#000000", 6, 1}, "/m/t.png"};
  EXPECT_NE(ly::group_on({edge}, 0, "lyt", ly::Hdr{"/l/x.cube"}, 1080, 1920)
                .find("pad=iw+400:ih+200:200:100,crop=200:100:150:550"),
            std::string::npos);

  // Keys that never zoom still build the zoom step, never enabled.
  ly::Item still = image("/m/v.mov", 100, 100, 64, 36);
  still.source = ly::VideoSource{0, std::nullopt, std::nullopt, "/m/v.mov", {{0, 1, 0.5, 0.5}}};
  const auto z = ly::group_on({still}, 0, "lys", ly::Bt709{}, 1080, 1920);
  EXPECT_NE(z.find("[lysi0zp][lysi0zz]overlay=x=0:y=0:enable='0':format=auto"), std::string::npos);
  EXPECT_NE(z.find("v360@zlysi0=input=flat"), std::string::npos);
}

TEST(LayerGraph, OntoStoredTurnsThePlane) {
  ly::Stored s;
  s.width = 1920;
  s.height = 1080;
  s.rotation = 90;
  s.pix_fmt = "yuv422p10le";
  s.matrix = "bt709";
  s.setparams = "setparams=colorspace=bt709";
  s.frame_width = 1080;
  s.frame_height = 1920;
  s.duration = 2;
  const auto text = ly::onto_stored({image("/m/a.png", 540, 960, 100, 100)}, 1, "[lyin]", "[v]", s);
  EXPECT_NE(text.find(",scale=1080:1920:flags=lanczos,pad=1080:1920:0:0:color=black@0,transpose="
                      "clock,scale=out_color_matrix=bt709:out_range=limited,format=yuva444p10le,"),
            std::string::npos);
  EXPECT_NE(text.find("[lyin][lyc_top]overlay=x=0:y=0:eof_action=pass:format=yuv422p10[v]"),
            std::string::npos);
  EXPECT_EQ(text.rfind("color=c=black@0:s=1080x1920:r=30/1:d=3.000,format=rgba[lyc_b0];", 0), 0u);
}

// The RGB bytes of a file's first frame.
std::string first_frame(const mt::TempDir& dir, const fs::path& file) {
  const fs::path out = dir / "frame.rgb";
  fs::remove(out);
  EXPECT_EQ(mt::run_program({"/usr/bin/ffmpeg", "-v", "error", "-i", file.string(), "-frames:v",
                             "1", "-f", "rawvideo", "-pix_fmt", "rgb24", out.string()}),
            0);
  return mt::read_file(out);
}

TEST(LayerGraph, CompositesWithTheRealFfmpeg) {
  mt::TempDir dir;
  const auto red = mt::make_media(dir / "red.png",
                                  {"-f", "lavfi", "-i", "color=c=red:s=16x16", "-frames:v", "1"});
  const auto card = mt::make_media(
      dir / "card.png", {"-f", "lavfi", "-i", "color=c=white:s=16x16", "-frames:v", "1"});
  const auto clip = mt::make_media(
      dir / "clip.mp4", {"-f", "lavfi", "-i", "testsrc2=s=64x64:r=30:d=2", "-pix_fmt", "yuv420p"});
  const auto mask = mt::make_media(dir / "mask.png", {"-f", "lavfi", "-i", "color=c=white:s=8x8",
                                                      "-frames:v", "1", "-pix_fmt", "gray"});
  std::vector<ly::Item> items;
  items.push_back(image(red, 40, 40, 20, 20));  // left top: red
  ly::Item zoomed = image(clip, 100, 100, 40, 40);
  zoomed.source = ly::VideoSource{0.5,
                                  std::nullopt,
                                  std::nullopt,
                                  clip,
                                  {{0, 1, 0.5, 0.5}, {0.5, 2, 0.3, 0.3}, {1, 1, 0.5, 0.5}}};
  zoomed.mask = mask;
  items.push_back(zoomed);
  ly::Item glassy = image(red, 60, 120, 30, 20);
  glassy.source = ly::DrawnSource{false, 0, ly::Glass{card, "#00ff00", 3, 0.5}, red};
  glassy.rotation_deg = 30;
  items.push_back(glassy);

  std::vector<std::string> args{"-v",    "error", "-f",
                                "lavfi", "-i",    "color=c=blue:s=160x160:r=30:d=1"};
  const auto in = ly::input_args(items);
  args.insert(args.end(), in.begin(), in.end());
  const std::string graph =
      "[0:v]format=yuv420p" + ly::group_on(items, 1, "lys", ly::Bt709{}, 160, 160) + "[v]";
  const fs::path out = dir / "out.mkv";
  args.insert(args.end(), {"-filter_complex", graph, "-map", "[v]", "-c:v", "ffv1", "-pix_fmt",
                           "yuv444p", out.string()});
  args.insert(args.begin(), "/usr/bin/ffmpeg");
  ASSERT_EQ(mt::run_program(args), 0) << graph;
  const std::string rgb = first_frame(dir, out);
  ASSERT_EQ(rgb.size(), 160u * 160 * 3);
  const auto at = [&](int x, int y) {
    const std::size_t o = (std::size_t(y) * 160 + x) * 3;
    return std::array<int, 3>{static_cast<unsigned char>(rgb[o]),
                              static_cast<unsigned char>(rgb[o + 1]),
                              static_cast<unsigned char>(rgb[o + 2])};
  };
  const auto red_px = at(40, 40);
  EXPECT_GT(red_px[0], 200);
  EXPECT_LT(red_px[2], 60);
  const auto blue_px = at(5, 5);
  EXPECT_GT(blue_px[2], 200);
  EXPECT_LT(blue_px[0], 60);
}

TEST(LayerBundles, NineItemsBecomeAlphaVideos) {
  mt::TempDir dir;
  const auto red = mt::make_media(dir / "red.png",
                                  {"-f", "lavfi", "-i", "color=c=red:s=16x16", "-frames:v", "1"});
  ly::Layers layers;
  layers.width = 64;
  layers.height = 64;
  for (int i = 0; i < 7; ++i) layers.under_style.push_back(image(red, 8 + 6 * i, 20, 8, 8));
  layers.top.push_back(image(red, 32, 50, 10, 10));
  const auto tools = mt::system_tools();
  auto same = layers.bundled(tools, dir.path(), 30, 1, 1);
  ASSERT_TRUE(same) << same.error().message();
  EXPECT_EQ(same->under_style.size(), 7u);
  EXPECT_FALSE(fs::exists(dir / "layers_under_style.mov"));

  layers.top.push_back(image(red, 50, 50, 10, 10));
  auto bundled = layers.bundled(tools, dir.path(), 30, 1, 1);
  ASSERT_TRUE(bundled) << bundled.error().message();
  ASSERT_EQ(bundled->under_style.size(), 1u);
  EXPECT_TRUE(bundled->under_captions.empty());
  ASSERT_EQ(bundled->top.size(), 1u);
  const auto& item = bundled->top[0];
  EXPECT_EQ(std::get<ly::VideoSource>(item.source).path, dir / "layers_top.mov");
  EXPECT_EQ(std::get<ly::VideoSource>(item.source).matrix, "bt709");
  EXPECT_EQ(item.x, 32);
  EXPECT_EQ(item.w, 64);
  EXPECT_EQ(item.end_s, 1);
  EXPECT_FALSE(fs::exists(dir / "layers_under_captions.mov"));
  EXPECT_FALSE(fs::exists(dir / "layers_top.txt"));
  // The group video carries its alpha: transparent away from the items.
  const fs::path alpha = dir / "alpha.gray";
  ASSERT_EQ(mt::run_program({"/usr/bin/ffmpeg", "-v", "error", "-i",
                             (dir / "layers_top.mov").string(), "-frames:v", "1", "-vf",
                             "alphaextract", "-f", "rawvideo", "-pix_fmt", "gray", alpha.string()}),
            0);
  const std::string a = mt::read_file(alpha);
  ASSERT_EQ(a.size(), 64u * 64);
  EXPECT_EQ(static_cast<unsigned char>(a[5 * 64 + 5]), 0);
  EXPECT_EQ(static_cast<unsigned char>(a[50 * 64 + 32]), 255);
}

TEST(LayerBundles, AFailedRenderLeavesNoOutput) {
  mt::TempDir dir;
  const fs::path out = dir / "layer.mov";
  auto r = ly::items_layer(mt::system_tools(), {image(dir / "missing.png", 8, 8, 8, 8)}, 30, 1, out,
                           32, 32, 1);
  ASSERT_FALSE(r);
  EXPECT_NE(r.error().get_if<vx_render::RenderError::Media>(), nullptr);
  EXPECT_FALSE(fs::exists(out));
}

TEST(LayerPicture, RawFramesOfOneItem) {
  mt::TempDir dir;
  const auto red = mt::make_media(dir / "red.png",
                                  {"-f", "lavfi", "-i", "color=c=red:s=16x16", "-frames:v", "1"});
  const auto mask = mt::make_media(dir / "mask.png", {"-f", "lavfi", "-i", "color=c=gray:s=8x8",
                                                      "-frames:v", "1", "-pix_fmt", "gray"});
  ly::Item item = image(red, 0, 0, 0, 0);
  item.mask = mask;
  item.end_s = 0.2;
  const auto args = ly::picture_args(item, 20, 10, 30, 1);
  EXPECT_EQ(
      std::vector<std::string>(args.end() - 7, args.end()),
      (std::vector<std::string>{"-t", "0.200000", "-f", "rawvideo", "-pix_fmt", "rgba", "pipe:1"}));
  auto run = mt::system_tools().run(vx_media::sidecar::Tool::Ffmpeg, args, {});
  ASSERT_TRUE(run) << run.error().message();
  ASSERT_EQ(run->stdout_bytes.size(), 6u * 20 * 10 * 4);
  const auto alpha = static_cast<unsigned char>(run->stdout_bytes[3]);
  EXPECT_GT(alpha, 100);
  EXPECT_LT(alpha, 160);
}

TEST(LayerBundles, HandedToTheDriverInStackingOrder) {
  ly::Layers layers;
  layers.width = 1080;
  layers.height = 1920;
  layers.under_style = {image("/m/a.png", 100, 100, 50, 50)};
  ly::Item masked = image("/m/b.png", 300, 300, 50, 50);
  masked.mask = "/m/mask.png";
  layers.top = {masked};
  const auto tools = mt::system_tools();
  mt::TempDir dir;
  auto prepared = ly::prepare_layers(layers, tools)(dir.path(), 30, 1, 2);
  ASSERT_TRUE(prepared) << prepared.error().message();
  EXPECT_EQ(prepared->input_args, ly::input_args(layers.all()));
  EXPECT_EQ(prepared->inputs, (std::array<std::size_t, 3>{1, 0, 2}));
  EXPECT_EQ(prepared->group_on(2, 4, "lyt", ly::Bt709{}),
            ly::group_on(layers.top, 4, "lyt", ly::Bt709{}, 1080, 1920));
  EXPECT_EQ(prepared->group_on(2, 4, "lyt", ly::Hdr{"/l/hlg.cube"}),
            ly::group_on(layers.top, 4, "lyt", ly::Hdr{"/l/hlg.cube"}, 1080, 1920));
  EXPECT_EQ(prepared->group_on(1, 4, "lyc", ly::Bt709{}), "");
  vx_render::video::LayerOnto onto;
  onto.first_input = 2;
  onto.width = 1920;
  onto.height = 1080;
  onto.pix_fmt = "yuv420p";
  onto.matrix = "bt709";
  onto.seconds = 2;
  onto.tags = "setparams=colorspace=bt709";
  const auto text = prepared->onto_stored(onto);
  EXPECT_EQ(text.rfind("color=c=black@0:s=1080x1920:r=30/1:d=3.000,format=rgba[lyc_b0];[2:v]", 0),
            0u);
  EXPECT_NE(text.find("[lyin][lyc_top]overlay=x=0:y=0:eof_action=pass:format=yuv420[v]"),
            std::string::npos);
}

}  // namespace layers_test
