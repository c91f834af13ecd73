// Merged clips and layer transitions as render layer items: the item a
// merged clip becomes, the flat list for other editors, the cached pictures
// drawn by the real ffmpeg, and transitions laid into the groups.

#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>
#include <string>
#include <thread>

#include "speech_fixture.hpp"
#include "support.hpp"
#include "vx_layers/compound.hpp"
#include "vx_layers/layer_transitions.hpp"
#include "vx_media/sidecar.hpp"

namespace compound_items_test {

namespace fs = std::filesystem;
namespace cp = vx_jobs::compound;
namespace lt = vx_jobs::layer_transitions;
namespace ly = vx_render::layers;
namespace fx = vx_acoustic::testing;

constexpr std::array<std::int64_t, 2> kFps{30, 1};

ly::Item still(const fs::path& path, double start, double end, double x, double y, double w,
               double h) {
  ly::Item i;
  i.source = ly::ImageSource{std::nullopt, path};
  i.start_s = start;
  i.end_s = end;
  i.x = x;
  i.y = y;
  i.w = w;
  i.h = h;
  return i;
}

ly::Item clip(const fs::path& path, double in_s, double start, double end) {
  ly::Item i = still(path, start, end, 32, 24, 64, 48);
  i.source = ly::VideoSource{in_s, "bt709", std::nullopt, path, {}};
  return i;
}

fs::path png(const fs::path& path, const char* colour, int size = 16) {
  fx::must_run(
      {"ffmpeg", "-nostdin", "-v", "error", "-y", "-f", "lavfi", "-i",
       std::string("color=c=") + colour + ":s=" + std::to_string(size) + "x" + std::to_string(size),
       "-frames:v", "1", path.string()});
  return path;
}

// The RGBA bytes of one frame of a picture.
std::string rgba_frame(const fs::path& file, int n) {
  vx_media::sidecar::RunOptions options;
  options.stage = "checking";
  auto run = support::media_tools().run(
      vx_media::sidecar::Tool::Ffmpeg,
      {"-v", "error", "-i", file.string(), "-vf", "select='eq(n\\," + std::to_string(n) + ")'",
       "-frames:v", "1", "-f", "rawvideo", "-pix_fmt", "rgba", "-"},
      options);
  EXPECT_TRUE(run);
  return run ? run->stdout_bytes : std::string();
}

std::array<int, 4> pixel(const std::string& rgba, int width, int x, int y) {
  const std::size_t at = (static_cast<std::size_t>(y) * width + x) * 4;
  if (at + 4 > rgba.size()) return {-1, -1, -1, -1};
  return {static_cast<unsigned char>(rgba[at]), static_cast<unsigned char>(rgba[at + 1]),
          static_cast<unsigned char>(rgba[at + 2]), static_cast<unsigned char>(rgba[at + 3])};
}

std::vector<std::string> names_in(const fs::path& folder) {
  std::vector<std::string> out;
  for (const auto& e : fs::directory_iterator(folder)) out.push_back(e.path().filename().string());
  std::sort(out.begin(), out.end());
  return out;
}

TEST(MergedClipItems, TheFrameItemShowsThePictureFromItsSnappedStart) {
  fx::TempDir dir;
  cp::MergedClip m;
  m.start = 50000;  // frame 31 at 30 fps: 49600 samples
  m.group = cp::Group::UnderCaptions;
  m.index = 2;
  EXPECT_EQ(cp::item(m, "/p/m.mov", 48000, kFps, {}), std::nullopt);  // no frame item

  m.frame_item = still("/p/frame.png", 0, 5, 100, 200, 300, 400);
  m.frame_item->opacity = 0.5;
  auto plain = cp::item(m, "/p/m.mov", 48000, kFps, {});
  ASSERT_TRUE(plain && *plain) << (plain ? "" : plain.error());
  EXPECT_EQ((*plain)->group, cp::Group::UnderCaptions);
  EXPECT_EQ((*plain)->index, 2u);
  const ly::Item& got = (*plain)->item;
  EXPECT_DOUBLE_EQ(got.start_s, 49600.0 / 48000.0);
  EXPECT_EQ(std::tuple(got.end_s, got.x, got.y, got.w, got.h, got.opacity),
            std::tuple(5.0, 100.0, 200.0, 300.0, 400.0, 0.5));
  const auto* v = std::get_if<ly::VideoSource>(&got.source);
  ASSERT_NE(v, nullptr);
  EXPECT_EQ(v->path, "/p/m.mov");
  EXPECT_EQ(v->matrix, "bt709");
  EXPECT_EQ(v->src_in_s, 0);
  EXPECT_FALSE(v->lut);

  // A grade is baked into a cube of the cache; an animation goes through the
  // caller's converter, whose failure is the item's.
  m.grade = vx_color::Params{};
  m.grade->exposure = 0.5;
  m.animation = vx_animate::Animation{};
  const cp::Animate fade =
      [](const ly::Item& i, const vx_animate::Animation&) -> std::expected<ly::Item, std::string> {
    ly::Item out = i;
    out.opacity = 0.25;
    return out;
  };
  auto graded = cp::item(m, "/p/m.mov", 48000, kFps, fade, dir / "cache");
  ASSERT_TRUE(graded && *graded) << (graded ? "" : graded.error());
  const auto& lut = std::get<ly::VideoSource>((*graded)->item.source).lut;
  ASSERT_TRUE(lut);
  EXPECT_EQ(lut->parent_path(), dir / "cache" / "luts");
  EXPECT_TRUE(fs::exists(*lut));
  EXPECT_EQ((*graded)->item.opacity, 0.25);
  const cp::Animate failing =
      [](const ly::Item&, const vx_animate::Animation&) -> std::expected<ly::Item, std::string> {
    return std::unexpected("no frames");
  };
  EXPECT_EQ(cp::item(m, "/p/m.mov", 48000, kFps, failing, dir / "cache").error(), "no frames");

  support::write(dir / "taken", "a file where the cache folder should be");
  auto unbaked = cp::item(m, "/p/m.mov", 48000, kFps, fade, dir / "taken");
  ASSERT_FALSE(unbaked);
  EXPECT_TRUE(unbaked.error().starts_with("baking a merged clip's colour: ")) << unbaked.error();
}

TEST(MergedClipItems, FlattenedFullFrameClipsThenThePlacedItems) {
  cp::MergedClip spanned;
  spanned.start = 50000;
  spanned.end = 144000;
  spanned.spans = {{0, 10}};
  cp::MergedClip empty;  // covers no source: left out
  empty.start = 0;
  empty.end = 48000;
  const std::vector<std::pair<cp::MergedClip, fs::path>> merged = {{empty, "/p/e.mov"},
                                                                   {spanned, "/p/s.mov"}};
  const std::vector<cp::Placed<ly::Item>> placed = {
      {cp::Group::OnTop, 0, still("/p/a.png", 1, 2, 5, 6, 7, 8)}};
  const auto items = cp::flattened(merged, placed, 48000, kFps, 1080, 1920);
  ASSERT_EQ(items.size(), 2u);
  const auto& full = items[0];
  EXPECT_EQ(std::get<ly::VideoSource>(full.source).path, "/p/s.mov");
  EXPECT_EQ(std::get<ly::VideoSource>(full.source).matrix, "bt709");
  EXPECT_EQ(std::tuple(full.start_s, full.end_s, full.x, full.y, full.w, full.h, full.rotation_deg,
                       full.opacity),
            std::tuple(49600.0 / 48000.0, 3.0, 540.0, 960.0, 1080.0, 1920.0, 0.0, 1.0));
  EXPECT_EQ(cp::item_text(items[1]), cp::item_text(placed[0].item));
}

cp::DrawContext context(const fs::path& folder) {
  static const auto tools = support::media_tools();
  return {folder, &tools, 64, 48, 30, 1, 48000, nullptr};
}

// The merged clip from second 1 to 2: a red frame under a blue square.
TEST(MergedClipItems, PictureDrawnOnceAndRedrawnWhenAFileChanges) {
  fx::TempDir dir;
  const auto ctx = context(dir / "merged");
  cp::MergedClip m;
  m.start = 48000;
  m.end = 96000;
  m.under = {still(png(dir / "red.png", "red"), 1, 2, 32, 24, 64, 48)};
  m.over = {still(png(dir / "blue.png", "blue"), 1, 2, 32, 24, 16, 16)};
  auto drawn = cp::picture(ctx, m, std::nullopt);
  ASSERT_TRUE(drawn) << drawn.error();
  EXPECT_EQ(drawn->parent_path(), ctx.folder);
  EXPECT_EQ(drawn->filename().string().size(), 28u);  // 24 hexadecimal digits and ".mov"
  // Re-timed to the clip's start: its first frame already holds both items.
  const auto frame = rgba_frame(*drawn, 0);
  EXPECT_GT(pixel(frame, 64, 2, 2)[0], 200);
  EXPECT_GT(pixel(frame, 64, 32, 24)[2], 200);
  EXPECT_LT(pixel(frame, 64, 32, 24)[0], 60);
  EXPECT_EQ(names_in(ctx.folder), std::vector<std::string>{drawn->filename().string()});

  const auto made = fs::last_write_time(*drawn);
  EXPECT_EQ(cp::picture(ctx, m, std::nullopt), drawn);
  EXPECT_EQ(fs::last_write_time(*drawn), made);

  png(dir / "blue.png", "blue", 20);  // same path, other content
  auto redrawn = cp::picture(ctx, m, std::nullopt);
  ASSERT_TRUE(redrawn) << redrawn.error();
  EXPECT_NE(*redrawn, *drawn);
  cp::prune(dir.path(), std::vector<fs::path>{*redrawn});
  EXPECT_FALSE(fs::exists(*drawn));
  EXPECT_TRUE(fs::exists(*redrawn));
}

TEST(MergedClipItems, PictureWithItsOwnCaptions) {
  fx::TempDir dir;
  const auto ctx = context(dir / "merged");
  support::write(dir / "m.ass",
                 "[Script Info]\nScriptType: v4.00+\nPlayResX: 64\nPlayResY: 48\n\n[V4+ Styles]\n"
                 "Format: Name, Fontname, Fontsize, PrimaryColour, SecondaryColour, OutlineColour, "
                 "BackColour, Bold, Italic, Underline, StrikeOut, ScaleX, ScaleY, Spacing, Angle, "
                 "BorderStyle, Outline, Shadow, Alignment, MarginL, MarginR, MarginV, Encoding\n"
                 "Style: Default,DejaVu Sans,40,&H00FFFFFF,&H00FFFFFF,&H00000000,&H00000000,1,0,0,"
                 "0,100,100,0,0,3,40,0,5,0,0,0,1\n\n[Events]\nFormat: Layer, Start, End, Style, "
                 "Name, MarginL, MarginR, MarginV, Effect, Text\n"
                 "Dialogue: 0,0:00:01.00,0:00:02.00,Default,,0,0,0,,MM\n");
  vx_render::video::Subtitles captions;
  captions.ass = dir / "m.ass";
  captions.fonts = "/usr/share/fonts/truetype/dejavu";
  cp::MergedClip m;
  m.start = 48000;
  m.end = 96000;
  auto drawn = cp::picture(ctx, m, captions);
  ASSERT_TRUE(drawn) << drawn.error();
  // The caption's box (a black outline box around white text) covers the
  // middle from the clip's first frame; its drawing is gone afterwards.
  EXPECT_GT(pixel(rgba_frame(*drawn, 0), 64, 32, 24)[3], 200);
  EXPECT_EQ(names_in(ctx.folder), std::vector<std::string>{drawn->filename().string()});
  // Other captions name another picture.
  captions.fonts = dir.path();
  auto other = cp::picture(ctx, m, captions);
  ASSERT_TRUE(other) << other.error();
  EXPECT_NE(*other, *drawn);
}

TEST(LayerTransitions, ItemsCutBackAndThePictureAddedAtTheFirstItemsPlace) {
  // Ticks at 1000 per second, 30 fps: half a frame is 1/60 s.
  const double half = 1.0 / 60;
  lt::PlacedTransition base;
  base.transition.kind = vx_render::transitions::Kind::Dissolve;
  base.t0 = 2000;
  base.t1 = 3000;
  struct Case {
    const char* name;
    std::optional<lt::ItemRef> first, second;
    bool added;
    double a_end, b_start, b_in;  // the group's items 0 and 1 afterwards
  };
  const Case cases[] = {
      {"both in the group", lt::InGroup{2, 0}, lt::InGroup{2, 1}, true, 2 - half, 3 - half,
       3 - half - 1.5 + 0.5},
      {"first beyond its group", lt::InGroup{2, 9}, lt::InGroup{2, 1}, false, 4, 3 - half,
       3 - half - 1.5 + 0.5},
      {"first id unknown", lt::Extra{99}, lt::InGroup{2, 1}, false, 4, 3 - half,
       3 - half - 1.5 + 0.5},
      {"no first", std::nullopt, lt::InGroup{2, 1}, false, 4, 1.5, 0.5},
      {"no second", lt::InGroup{2, 0}, std::nullopt, true, 2 - half, 1.5, 0.5},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    lt::Groups groups;
    groups[2] = {clip("/v/a.mp4", 0, 0, 4), clip("/v/b.mp4", 0.5, 1.5, 6)};
    std::vector<lt::ExtraItem> extra = {
        {cp::Group::UnderStyle, 4, still("/x.png", 0, 1, 0, 0, 1, 1)}};
    auto p = base;
    p.first = c.first;
    p.second = c.second;
    const std::vector<std::optional<fs::path>> pictures = {fs::path("/t/lt.mov")};
    lt::put_in(std::span(&p, 1), pictures, 1000, 30, 1, 1080, 1920, groups, extra, {{7, 0}});
    EXPECT_DOUBLE_EQ(groups[2][0].end_s, c.a_end);
    EXPECT_DOUBLE_EQ(groups[2][1].start_s, c.b_start);
    EXPECT_DOUBLE_EQ(std::get<ly::VideoSource>(groups[2][1].source).src_in_s, c.b_in);
    ASSERT_EQ(extra.size(), c.added ? 2u : 1u);
    if (!c.added) continue;
    const auto& added = extra[1];
    EXPECT_EQ(added.group, cp::Group::OnTop);
    EXPECT_EQ(added.index, 0u);
    EXPECT_EQ(std::get<ly::VideoSource>(added.item.source).path, "/t/lt.mov");
    EXPECT_EQ(std::tuple(added.item.start_s, added.item.end_s, added.item.x, added.item.y,
                         added.item.w, added.item.h),
              std::tuple(2 - half, 3 - half, 540.0, 960.0, 1080.0, 1920.0));
  }

  // An extra item found by its id, a still second item moved without an
  // offset, a second item already past the end kept, and a missing picture.
  lt::Groups groups;
  groups[0] = {still("/s.png", 5, 9, 0, 0, 1, 1)};
  std::vector<lt::ExtraItem> extra = {{cp::Group::UnderCaptions, 3, clip("/v/x.mp4", 0, 0, 4)}};
  auto p = base;
  p.first = lt::Extra{7};
  p.second = lt::InGroup{0, 0};
  auto q = p;
  q.first = lt::InGroup{0, 0};
  const std::vector<lt::PlacedTransition> both = {p, q};
  const std::vector<std::optional<fs::path>> pictures = {fs::path("/t/p.mov"), std::nullopt};
  lt::put_in(both, pictures, 1000, 30, 1, 1080, 1920, groups, extra, {{7, 0}});
  EXPECT_DOUBLE_EQ(extra[0].item.end_s, 2 - half);
  EXPECT_DOUBLE_EQ(groups[0][0].start_s, 5);
  EXPECT_DOUBLE_EQ(groups[0][0].end_s, 9);  // the second transition had no picture
  ASSERT_EQ(extra.size(), 2u);
  EXPECT_EQ(std::tuple(extra[1].group, extra[1].index), std::tuple(cp::Group::UnderCaptions, 3u));
}

TEST(LayerTransitions, PictureDrawnOnceByConcurrentAsksAndRedrawnOnAnyChange) {
  fx::TempDir dir;
  const auto ctx = context(dir / "pictures");
  const auto red = png(dir / "red.png", "red");
  const auto blue = png(dir / "blue.png", "blue");
  lt::PlacedTransition p;
  p.transition.kind = vx_render::transitions::Kind::Dissolve;
  p.transition.frames_a = 6;
  p.transition.frames_b = 6;
  // A second from the edit's start: drawn on the picture's own time, from
  // its first frame.
  p.t0 = 48000;  // ticks at the context's rate
  p.t1 = 72000;
  p.t2 = 57600;  // where the transition reaches the second item's frames
  const ly::Item a = still(red, 0, 2, 32, 24, 64, 48);
  ly::Item b = still(blue, 1.5, 4, 32, 24, 64, 48);

  std::expected<fs::path, std::string> first, second;
  {
    std::jthread one([&] { first = lt::picture(ctx, p, a, b); });
    std::jthread two([&] { second = lt::picture(ctx, p, a, b); });
  }
  ASSERT_TRUE(first) << first.error();
  EXPECT_EQ(first, second);
  EXPECT_TRUE(first->filename().string().starts_with("lt_"));
  EXPECT_EQ(names_in(ctx.folder), std::vector<std::string>{first->filename().string()});
  // Red at its start, blue at its end.
  EXPECT_GT(pixel(rgba_frame(*first, 0), 64, 32, 24)[0], 200);
  EXPECT_GT(pixel(rgba_frame(*first, 11), 64, 32, 24)[2], 200);

  const auto made = fs::last_write_time(*first);
  EXPECT_EQ(lt::picture(ctx, p, a, b), first);
  EXPECT_EQ(fs::last_write_time(*first), made);

  b.opacity = 0.5;
  auto changed = lt::picture(ctx, p, a, b);
  ASSERT_TRUE(changed) << changed.error();
  EXPECT_NE(*changed, *first);
  EXPECT_TRUE(fs::exists(*first));  // the old one stays

  b.source = ly::ImageSource{std::nullopt, dir / "missing.png"};
  auto failed = lt::picture(ctx, p, a, b);
  ASSERT_FALSE(failed);
  EXPECT_TRUE(failed.error().starts_with("drawing its second item: ")) << failed.error();
  EXPECT_EQ(names_in(ctx.folder).size(), 2u);  // no work folder, no picture left
}

}  // namespace compound_items_test
