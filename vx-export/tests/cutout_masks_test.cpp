// The speaker's cut-out masks: mask videos written and read back frame by
// frame, cut-out folders installed, the masks moved by a place, by keys and
// by a zoom (read back and checked where their white region lands), the
// export's follow steps keeping the masks and saying why when a step fails.

#include <gtest/gtest.h>

#include <cmath>
#include <filesystem>
#include <fstream>

#include "support.hpp"
#include "vx_looks/corner/cutout_derived.hpp"
#include "vx_looks/corner/cutout_json.hpp"
#include "vx_looks/corner/cutout_masks.hpp"
#include "vx_export/export_cutout.hpp"

namespace cutout_masks_test {

namespace fs = std::filesystem;
namespace cut = vx_jobs::corner::cutout;
namespace ex = vx_jobs::export_;
namespace sc = vx_media::sidecar;

constexpr std::uint64_t kSide = 64;
constexpr std::pair<std::int64_t, std::int64_t> kRate{10, 1};

// A white square [x0, x1) × [y0, y1) on black.
std::vector<std::uint8_t> square(int x0, int y0, int x1, int y1) {
  std::vector<std::uint8_t> f(kSide * kSide, 0);
  for (int y = y0; y < y1; ++y)
    for (int x = x0; x < x1; ++x) f[static_cast<std::size_t>(y) * kSide + x] = 255;
  return f;
}

struct Region {
  std::size_t count = 0;
  double x = 0, y = 0;  // centre of the white pixels
};
Region white(std::span<const std::uint8_t> f) {
  Region r;
  for (std::size_t i = 0; i < f.size(); ++i)
    if (f[i] >= 128) {
      ++r.count;
      r.x += static_cast<double>(i % kSide) + 0.5;
      r.y += static_cast<double>(i / kSide) + 0.5;
    }
  if (r.count) r.x /= static_cast<double>(r.count), r.y /= static_cast<double>(r.count);
  return r;
}

class CutoutMasks : public support::TempDir {
 protected:
  fs::path make(const std::string& name, const std::vector<std::vector<std::uint8_t>>& frames) {
    const fs::path out = dir_ / name;
    auto made = cut::write_masks(
        tools, out, kSide, kSide, kRate,
        [&](sc::StdinWriter& w) -> std::optional<std::string> {
          for (const auto& f : frames)
            if (auto e = w.write_all({reinterpret_cast<const char*>(f.data()), f.size()}))
              return e.message();
          return std::nullopt;
        },
        nullptr);
    EXPECT_TRUE(made) << made.error();
    return out;
  }
  std::vector<std::vector<std::uint8_t>> frames_of(const fs::path& masks) {
    std::vector<std::vector<std::uint8_t>> out;
    EXPECT_TRUE(
        cut::read_masks(tools, masks, 0, [&](std::uint64_t, std::span<const std::uint8_t> f) {
          out.emplace_back(f.begin(), f.end());
          return true;
        }));
    return out;
  }
  std::vector<fs::path> files() {
    std::vector<fs::path> out;
    for (const auto& e : fs::directory_iterator(dir_)) out.push_back(e.path().filename());
    std::ranges::sort(out);
    return out;
  }
  // Puts a folder where a derived file goes, so that finishing it fails.
  void block(const fs::path& file) {
    fs::remove(file);
    fs::create_directories(file / "inside");
  }

  sc::Sidecar tools = support::media_tools();
};

TEST_F(CutoutMasks, WrittenMasksReadBackFromAnyFrameAndStopWhenAsked) {
  std::vector<std::vector<std::uint8_t>> frames;
  for (std::uint8_t i = 0; i < 5; ++i) frames.emplace_back(kSide * kSide, std::uint8_t(i * 40));
  const fs::path masks = make("masks.mkv", frames);
  EXPECT_EQ(cut::masks_size(tools, masks), (std::pair<std::uint64_t, std::uint64_t>{64, 64}));
  EXPECT_EQ(cut::masks_size(tools, dir_ / "none.mkv"),
            (std::pair<std::uint64_t, std::uint64_t>{1080, 1920}));

  std::vector<std::pair<std::uint64_t, int>> seen;
  ASSERT_TRUE(
      cut::read_masks(tools, masks, 2, [&](std::uint64_t i, std::span<const std::uint8_t> f) {
        seen.emplace_back(i, f[100]);
        return true;
      }));
  EXPECT_EQ(seen, (std::vector<std::pair<std::uint64_t, int>>{{2, 80}, {3, 120}, {4, 160}}));

  int calls = 0;
  ASSERT_TRUE(cut::read_masks(tools, masks, 0, [&](std::uint64_t, std::span<const std::uint8_t>) {
    ++calls;
    return false;
  }));
  EXPECT_EQ(calls, 1);
  calls = 0;
  ASSERT_TRUE(
      cut::read_masks(tools, dir_ / "none.mkv", 0,
                      [&](std::uint64_t, std::span<const std::uint8_t>) { return ++calls, true; }));
  EXPECT_EQ(calls, 0);
}

TEST_F(CutoutMasks, PublishKeepsACompleteCutAndReplacesAnIncompleteOne) {
  const auto cut_in = [&](const fs::path& folder, std::size_t frames, bool with_masks) {
    fs::create_directories(folder);
    cut::Cut c;
    c.frames = frames;
    support::write(folder / "cut.json",
                   *vx_core::json::to_json(c, vx_core::record::Layout::Compact));
    if (with_masks) support::write(cut::masks_path(folder), "m");
  };
  const fs::path target = dir_ / "corner" / "cut_k";
  cut_in(target, 3, true);
  auto work = cut::work_dir(target);
  ASSERT_TRUE(work) << work.error();
  EXPECT_TRUE(work->filename().string().starts_with("cut_k.work-"));
  cut_in(*work, 9, true);
  ASSERT_TRUE(cut::publish(*work, target));
  EXPECT_FALSE(fs::exists(*work));
  EXPECT_EQ(cut::load_dir(target)->frames, 3u);

  const fs::path broken = dir_ / "corner" / "cut_b";
  cut_in(broken, 3, false);
  EXPECT_FALSE(cut::load_dir(broken));
  auto fresh = cut::work_dir(broken);
  ASSERT_TRUE(fresh);
  cut_in(*fresh, 9, true);
  ASSERT_TRUE(cut::publish(*fresh, broken));
  EXPECT_EQ(cut::load_dir(broken)->frames, 9u);
  EXPECT_EQ(cut::load(dir_, "b")->frames, 9u);
}

TEST(CutoutNumbers, KeysWriteNumbersInTheirShortestForm) {
  const std::vector<std::pair<double, std::string>> cases = {
      {1.0, "1.0"},          {0.5, "0.5"},      {12.25, "12.25"},    {0.0, "0.0"},
      {-3.0, "-3.0"},        {1e16, "1e16"},    {2.5e-5, "2.5e-5"},  {0.0001, "0.0001"},
      {std::nan(""), "NaN"}, {INFINITY, "inf"}, {-INFINITY, "-inf"}, {-1.5e20, "-1.5e20"}};
  for (const auto& [v, text] : cases) EXPECT_EQ(cut::number_text(v), text) << v;
}

TEST(CutoutPlacePixels, MovesScalesAndTurnsAFrame) {
  std::vector<std::uint8_t> src(kSide * kSide);
  for (std::size_t i = 0; i < src.size(); ++i) src[i] = static_cast<std::uint8_t>(i * 7);
  std::vector<std::uint8_t> out(src.size(), 1);
  cut::place_pixels(src, kSide, kSide, 1, out, {});
  EXPECT_EQ(out, src);

  const auto full = square(0, 0, 64, 64);
  struct Case {
    cut::Place place;
    std::size_t min_count, max_count;
    double x, y;
  };
  const std::vector<Case> cases = {
      {{0.5, 0.5, 0.5, 0}, 1024, 1024, 32, 32},   // half size in the middle
      {{0.25, 0.5, 0.5, 0}, 1024, 1024, 16, 32},  // and moved left
      {{0.5, 0.5, 0.5, 90}, 1024, 1024, 32, 32},  // a quarter turn of a square
      {{0.5, 0.5, 0, 0}, 0, 1, 32, 32},           // no scale: the centre at most
      {{0.5, 0.5, std::nan(""), 0}, 0, 1, 32, 32},
  };
  for (const auto& c : cases) {
    cut::place_pixels(full, kSide, kSide, 1, out, c.place);
    const auto r = white(out);
    EXPECT_GE(r.count, c.min_count) << c.place.x << " " << c.place.scale;
    EXPECT_LE(r.count, c.max_count) << c.place.x << " " << c.place.scale;
    if (r.count) {
      EXPECT_NEAR(r.x, c.x, 1.0);
      EXPECT_NEAR(r.y, c.y, 1.0);
    }
  }
}

TEST_F(CutoutMasks, PlacedMasksMoveTheWhiteRegionWhereThePlaceMovesThePicture) {
  const fs::path masks = make("masks.mkv", std::vector(4, square(24, 24, 40, 40)));
  EXPECT_EQ(*cut::placed_masks(tools, masks, {}, 0.4), masks);
  const std::vector<ex::PlaceRun> runs = {{0, 0.4, 0.75, 0.5, 1, 0}};
  auto placed = cut::placed_masks(tools, masks, runs, 0.4);
  ASSERT_TRUE(placed) << placed.error();
  EXPECT_TRUE(placed->filename().string().starts_with("masks_place_"));
  const auto frames = frames_of(*placed);
  ASSERT_EQ(frames.size(), 4u);
  for (const auto& f : frames) {
    const auto r = white(f);
    EXPECT_NEAR(r.x, 48, 1.5);
    EXPECT_NEAR(r.y, 32, 1.5);
  }
  // Made once: a second call finds the file.
  const auto written = fs::last_write_time(*placed);
  EXPECT_EQ(*cut::placed_masks(tools, masks, runs, 0.4), *placed);
  EXPECT_EQ(fs::last_write_time(*placed), written);
}

TEST_F(CutoutMasks, KeyedMasksDrawKeyedFramesFromTheUnmovedMasksAndTheRestFromTheMoved) {
  const fs::path unmoved = make("masks.mkv", std::vector(4, square(24, 24, 40, 40)));
  // Moved elsewhere, and two frames short.
  const fs::path moved = make("moved.mkv", std::vector(2, square(0, 24, 16, 40)));
  const auto before = files();
  EXPECT_EQ(*cut::keyed_masks(tools, unmoved, moved, kRate,
                              [](double) { return std::optional<cut::Place>(); }),
            moved);
  EXPECT_EQ(files(), before);

  const auto key = [](double t) -> std::optional<cut::Place> {
    if (t > 0.25) return cut::Place{0.75, 0.25, 1, 0};
    return std::nullopt;
  };
  auto keyed = cut::keyed_masks(tools, unmoved, moved, kRate, key);
  ASSERT_TRUE(keyed) << keyed.error();
  const auto frames = frames_of(*keyed);
  ASSERT_EQ(frames.size(), 4u);
  const std::vector<std::pair<double, double>> centres = {{8, 32}, {8, 32}, {32, 32}, {48, 16}};
  for (std::size_t i = 0; i < 4; ++i) {
    const auto r = white(frames[i]);
    EXPECT_EQ(r.count, 256u) << i;
    EXPECT_NEAR(r.x, centres[i].first, 1) << i;
    EXPECT_NEAR(r.y, centres[i].second, 1) << i;
  }
}

TEST_F(CutoutMasks, ZoomedMasksSeeEachFrameThroughItsZoom) {
  const fs::path masks = make("masks.mkv", std::vector(3, square(24, 24, 40, 40)));
  vx_render::video::Motion zoom;
  zoom.expr = "2";
  zoom.max_zoom = 2;
  // Zoomed from the second frame on, into the middle.
  zoom.keys = {{0.1, 2, 0.5, 0.5}, {0.2, 2, 0.5, 0.5}};
  auto zoomed = cut::zoomed_masks(tools, masks, zoom, {}, kRate);
  ASSERT_TRUE(zoomed) << zoomed.error();
  const auto frames = frames_of(*zoomed);
  ASSERT_EQ(frames.size(), 3u);
  EXPECT_EQ(white(frames[0]).count, 256u);
  for (std::size_t i = 1; i < 3; ++i) {
    const auto r = white(frames[i]);
    EXPECT_NEAR(static_cast<double>(r.count), 1024, 200) << i;
    EXPECT_NEAR(r.x, 32, 1) << i;
    EXPECT_NEAR(r.y, 32, 1) << i;
  }
}

// Each follow step, made to fail where it finishes its file, keeps the masks
// in use and gives its own message with the error.
TEST_F(CutoutMasks, AFailedFollowStepKeepsTheMasksAndSaysWhy) {
  const fs::path masks = make("masks.mkv", std::vector(2, square(24, 24, 40, 40)));
  vx_render::video::Motion zoom;
  zoom.expr = "2";
  zoom.keys = {{0.0, 2, 0.5, 0.5}};
  const std::vector<ex::PlaceRun> runs = {{0, 0.2, 0.75, 0.5, 1, 0}};
  vx_jobs::layers::KeyedMain keyed;
  keyed.rate = 48000;
  keyed.clips.push_back({0, 0, 48000, 0, {{"x", {{{0, 0.25}}}}}, std::nullopt});

  struct Step {
    std::function<std::expected<fs::path, std::string>()> derive;
    std::function<void(fs::path&, std::vector<std::string>&)> follow;
    std::string what, warning_head, warning_tail;
  };
  const std::vector<Step> steps = {
      {[&] { return cut::zoomed_masks(tools, masks, zoom, {}, kRate); },
       [&](fs::path& m, auto& w) { ex::follow_zoom(tools, m, zoom, kRate, w); }, "zoomed",
       "The cut-out couldn't follow the Keyframes zoom (",
       "): the speaker may not line up while it zooms."},
      {[&] { return cut::placed_masks(tools, masks, runs, 0.2); },
       [&](fs::path& m, auto& w) { ex::follow_place(tools, m, runs, 0.2, w); }, "placed",
       "The cut-out couldn't follow the video's position (", "): the speaker may not line up."},
      {[&] { return cut::keyed_masks(tools, masks, masks, kRate, ex::keyed_place_at(keyed)); },
       [&](fs::path& m, auto& w) { ex::follow_keyframes(tools, m, masks, keyed, kRate, w); },
       "keyed", "The cut-out couldn't follow the video's keyframes (",
       "): the speaker may not line up where it's keyed."},
  };
  for (const auto& step : steps) {
    auto made = step.derive();
    ASSERT_TRUE(made) << made.error();
    fs::path in_use = masks;
    std::vector<std::string> warnings;
    step.follow(in_use, warnings);
    EXPECT_EQ(in_use, *made);
    EXPECT_TRUE(warnings.empty());

    block(*made);
    auto failed = step.derive();
    ASSERT_FALSE(failed);
    EXPECT_TRUE(failed.error().starts_with("finishing the " + step.what + " masks: "))
        << failed.error();
    in_use = masks;
    step.follow(in_use, warnings);
    EXPECT_EQ(in_use, masks);
    EXPECT_EQ(warnings,
              std::vector<std::string>{step.warning_head + failed.error() + step.warning_tail});
  }
}

// The masks of captions behind the speaker follow the place runs, then the
// keys (drawn from the masks as they were cut out); captions without a
// layer behind the speaker keep theirs.
TEST_F(CutoutMasks, BehindCaptionsFollowThePlaceThenTheKeys) {
  const fs::path masks = make("masks.mkv", std::vector(4, square(24, 24, 40, 40)));
  vx_core::schema::plan::EditPlan plan;
  plan.source_rate = *vx_core::time::SampleRate::make(48000);
  plan.fps = *vx_core::time::FrameRate::make(*vx_core::rational::Rational::make(10, 1));
  plan.keeps.push_back({{0}, {19200}, 0, 4});
  ex::Movement movement;
  movement.runs = {{0, 0.4, 0.75, 0.5, 1, 0}};
  movement.keyed.rate = 48000;
  vx_jobs::layers::Tracks tracks;
  tracks["x"].keys = {{14400, 0.25}};
  movement.keyed.clips.push_back({0, 14400, 4800, 14400, tracks, std::nullopt});

  vx_render::video::Subtitles flat;
  flat.matte = masks;
  std::vector<std::string> warnings;
  ex::follow_behind(tools, flat, movement, plan, warnings);
  EXPECT_EQ(flat.matte, masks);
  EXPECT_EQ(files(), std::vector<fs::path>{"masks.mkv"});

  vx_render::video::Subtitles behind = flat;
  behind.behind_ass = dir_ / "captions_behind.ass";
  ex::follow_behind(tools, behind, movement, plan, warnings);
  EXPECT_TRUE(warnings.empty());
  EXPECT_TRUE(behind.matte.filename().string().starts_with("masks_keyed_")) << behind.matte;
  const auto frames = frames_of(behind.matte);
  ASSERT_EQ(frames.size(), 4u);
  const std::vector<double> x = {48, 48, 48, 16};
  for (std::size_t i = 0; i < 4; ++i) EXPECT_NEAR(white(frames[i]).x, x[i], 1.5) << i;
}

TEST(CutoutKeyedPlace, TheKeyedClipHoldingATimeGivesItsPlace) {
  vx_jobs::layers::KeyedMain keyed;
  keyed.rate = 1000;
  vx_jobs::layers::Tracks tracks;
  tracks["x"].keys = {{5000, 0.2}, {5999, 0.2}};
  // Output 1 s to 2 s shows source 5 s to 6 s; the keys move it left, and
  // the clip's own place shrinks it.
  keyed.clips.push_back({0, 1000, 1000, 5000, tracks, vx_jobs::transform::Place{0.5, 0.5, 0.5}});
  keyed.clips.push_back({1, 3000, 500, 0, {{"y", {}}}, std::nullopt});
  const auto at = ex::keyed_place_at(keyed);
  EXPECT_FALSE(at(0.5));
  EXPECT_EQ(at(1.0), (cut::Place{0.2, 0.5, 0.5, 0}));
  EXPECT_EQ(at(1.9994), (cut::Place{0.2, 0.5, 0.5, 0}));
  EXPECT_FALSE(at(2.5));
  EXPECT_EQ(at(3.2), cut::Place{});  // keys that give nothing: the neutral place
  EXPECT_FALSE(at(3.5));
  EXPECT_FALSE(ex::keyed_place_at({})(1.0));
}

}  // namespace cutout_masks_test
