// The layer items of a job as CapCut overlays: which go in as they are,
// their keyframes (eased steps sampled every tenth of a second), their
// stacking numbers, and the notes on what stays out.

#include <gtest/gtest.h>

#include "decoded_pixel.hpp"
#include "job_files.hpp"
#include "vx_core/log.hpp"
#include "vx_export/export_editors.hpp"

namespace capcut_items_test {

namespace fs = std::filesystem;
namespace ly = vx_jobs::layers;
using vx_core::schema::plan::EditPlan;

// Ten seconds of output at 48 kHz, and a picture file on disk.
class CapcutItems : public job_files::TempDir {
 protected:
  void SetUp() override {
    job_files::TempDir::SetUp();
    picture_ = dir_ / "Badge.png";
    job_files::put(picture_, "png");
    plan_.source_rate = *vx_core::time::SampleRate::make(48000);
    plan_.keeps.push_back({{0}, {480000}, 0, 0});
  }
  std::vector<vx_jobs::capcut::Overlay> overlays(const ly::Layers& doc, bool captions,
                                                 std::uint32_t height = 1920) {
    const vx_jobs::analyze::Analysis job{{}, {}, vx_jobs::cache::JobDir::at(dir_), {}, {}};
    vx_jobs::export_::ExportRequest request;
    if (captions) request.caption_style = "tolvy";
    request.height = height;
    return vx_jobs::export_::capcut_overlays(tools_, job, doc, plan_, request, nullptr,
                                             dir_ / "drawn", notes_);
  }
  vx_media::sidecar::Sidecar tools_{"/usr/bin/ffmpeg", "/usr/bin/ffprobe"};
  fs::path picture_;
  EditPlan plan_;
  std::vector<std::string> notes_;
};

ly::Item item(std::uint64_t id, ly::ItemKind kind, std::optional<fs::path> file) {
  ly::Item i;
  i.id = id;
  i.kind = kind;
  if (file) i.source = ly::Source{*file, 0, 0, 200, 100, false, std::nullopt};
  i.len = 48000;
  i.transform = {540, 960, 400, 200, 0, 1, std::nullopt};
  return i;
}

TEST_F(CapcutItems, ItemsCapcutShowsGoInWithTheirKeysAndTheRestIsCounted) {
  ly::Item faded = item(1, ly::ItemKind::Image, picture_);
  faded.keyframes["opacity"].keys = {{0, 0.0}, {24000, 1.0}};
  ly::Item words = item(2, ly::ItemKind::Text, std::nullopt);
  words.text = ly::Text{"Hello", "", "#ffffff"};
  ly::Item graphic = item(3, ly::ItemKind::Graphic, std::nullopt);
  ly::Item cropped = item(4, ly::ItemKind::Image, picture_);
  cropped.keyframes["crop_l"].keys = {{0, 0.1}};
  ly::Item plain = item(5, ly::ItemKind::Image, picture_);
  plain.at = 96000;
  ly::Layers doc;
  doc.layers.push_back(
      {1, ly::Kind::User, "Row", false, false, false, {faded, words, graphic, cropped, plain}});

  auto made = overlays(doc, false);

  ASSERT_EQ(made.size(), 2u);
  const auto& first = made[0];
  EXPECT_EQ(first.label, "Image: Badge");
  EXPECT_EQ(first.file_name, "item-1.png");
  EXPECT_EQ(first.render_index, 15101u);
  EXPECT_TRUE(first.still);
  EXPECT_EQ(first.duration, 1'000'000);
  ASSERT_TRUE(first.keys);
  std::vector<std::int64_t> times;
  for (const auto& k : *first.keys) times.push_back(k.time);
  EXPECT_EQ(times, (std::vector<std::int64_t>{0, 100000, 200000, 300000, 400000, 500000}));
  EXPECT_NEAR(first.keys->front().opacity, 0.0, 1e-12);
  EXPECT_DOUBLE_EQ(first.keys->back().opacity, 1.0);
  EXPECT_DOUBLE_EQ(first.keys->back().cx, 540);
  EXPECT_DOUBLE_EQ(first.keys->back().w, 400);

  const auto& last = made[1];
  EXPECT_EQ(last.render_index, 15104u);
  EXPECT_EQ(last.start, 2'000'000);
  ASSERT_TRUE(last.keys);
  EXPECT_EQ(last.keys->size(), 1u);

  EXPECT_EQ(notes_,
            (std::vector<std::string>{
                "2 items on the timeline went in as their own layers, with their place, "
                "size, turn, opacity and keyframes; their files copied next to the project.",
                "Eased keyframes are CapCut's straight lines between points every 0.1 s "
                "(close to the same motion).",
                "2 items couldn't be drawn for CapCut and are left out: export again, and "
                "if it happens again send diagnostics."}));
}

TEST_F(CapcutItems, OneItemIsCountedInTheSingular) {
  ly::Layers doc;
  doc.layers.push_back(
      {1,
       ly::Kind::User,
       "Row",
       false,
       false,
       false,
       {item(1, ly::ItemKind::Image, picture_), item(2, ly::ItemKind::Graphic, std::nullopt)}});
  // The captions row above the user row: its items sit under the captions.
  doc.layers.push_back({9, ly::Kind::Captions, "Captions", false, false, false, {}});
  auto made = overlays(doc, true);
  ASSERT_EQ(made.size(), 1u);
  EXPECT_EQ(made[0].render_index, 12501u);
  EXPECT_EQ(notes_, (std::vector<std::string>{
                        "1 item on the timeline went in as its own layer, with its place, size, "
                        "turn, opacity and keyframes; its file copied next to the project.",
                        "1 item couldn't be drawn for CapCut and is left out: export again, and "
                        "if it happens again send diagnostics."}));
}

// On a 4:5 frame a box keeps its shape and its place in proportion, while a
// picture covering the tall frame covers the short one around its centre.
TEST_F(CapcutItems, PlacesMadeForTheTallFrameMoveOntoAnother) {
  ly::Item box = item(1, ly::ItemKind::Image, picture_);
  ly::Item cover = item(2, ly::ItemKind::Image, picture_);
  cover.transform = {540, 960, 1080, 1920, 0, 1, std::nullopt};
  ly::Layers doc;
  doc.layers.push_back({1, ly::Kind::User, "Row", false, false, false, {box, cover}});
  auto made = overlays(doc, false, 1350);
  ASSERT_EQ(made.size(), 2u);
  const auto& b = made[0].keys->front();
  const double r = 1350.0 / 1920;
  EXPECT_DOUBLE_EQ(b.cx, 540);
  EXPECT_DOUBLE_EQ(b.cy, 960 * r);
  EXPECT_DOUBLE_EQ(b.w, 400 * r);
  EXPECT_DOUBLE_EQ(b.h, 200 * r);
  const auto& c = made[1].keys->front();
  EXPECT_DOUBLE_EQ(c.cy, 960 - (1920 - 1350) * 0.5);
  EXPECT_DOUBLE_EQ(c.w, 1080);
  EXPECT_DOUBLE_EQ(c.h, 1920);
  EXPECT_EQ(made[1].frame_height, 1350);
}

// A picture of one colour, made by ffmpeg.
fs::path coloured(const vx_media::sidecar::Sidecar& tools, const fs::path& path,
                  const std::string& colour) {
  vx_media::sidecar::RunOptions options;
  options.stage = "making a picture";
  auto made = tools.run(vx_media::sidecar::Tool::Ffmpeg,
                        {"-v", "error", "-f", "lavfi", "-i", "color=c=" + colour + ":s=32x32",
                         "-frames:v", "1", path.string()},
                        options);
  EXPECT_TRUE(made) << made.error().message();
  return path;
}

// A render item over the whole 180 by 320 frame from `start_s` to `end_s`.
vx_render::layers::Item full_frame(const fs::path& file, double start_s, double end_s) {
  vx_render::layers::Item i;
  i.source = vx_render::layers::ImageSource{std::nullopt, file};
  i.start_s = start_s;
  i.end_s = end_s;
  i.x = 90;
  i.y = 160;
  i.w = 180;
  i.h = 320;
  return i;
}

// Items CapCut cannot show are drawn from the export's own render items,
// each used once: two items at the same time get a picture each. An item
// with no render item of its time, and one whose render item cannot be
// drawn, are left out and counted. Under the explainer slides the items are
// numbered from 11201.
TEST_F(CapcutItems, ItemsCapcutCannotShowGoInAsPicturesOfTheirRenderItems) {
  plan_.fps = *vx_core::time::FrameRate::make(*vx_core::rational::Rational::make(10, 1));
  const fs::path red = coloured(tools_, dir_ / "red.png", "red");
  const fs::path blue = coloured(tools_, dir_ / "blue.png", "blue");
  std::vector<ly::Item> items;
  for (std::uint64_t id : {1, 2, 3, 4}) {
    ly::Item i = item(id, ly::ItemKind::Image, picture_);
    i.keyframes["crop"].keys = {{0, 0.1}};
    items.push_back(i);
  }
  items[2].at = 96000;  // no render item at its time
  items[3].at = 192000;
  ly::Layers doc;
  doc.layers.push_back({1, ly::Kind::User, "Row", false, false, false, items});
  vx_render::layers::Layers render;
  render.width = 180;
  render.height = 320;
  render.top = {full_frame(red, 0, 1), full_frame(blue, 0.001, 1.001),
                full_frame(dir_ / "gone.png", 4, 5)};

  const vx_jobs::analyze::Analysis job{{}, {}, vx_jobs::cache::JobDir::at(dir_), {}, {}};
  vx_jobs::export_::ExportRequest request;
  request.width = 180;
  request.height = 320;
  request.explainer.emplace();
  vx_core::log::Capture log("warn");
  const auto made = vx_jobs::export_::capcut_overlays(tools_, job, doc, plan_, request, &render,
                                                      dir_ / "drawn", notes_);

  ASSERT_EQ(made.size(), 2u);
  const decoded_pixel::Rgb want[] = {{255, 0, 0}, {0, 0, 255}};
  for (std::size_t k = 0; k < 2; ++k) {
    SCOPED_TRACE(k);
    const auto& o = made[k];
    EXPECT_EQ(o.path, dir_ / "drawn" / fmt::format("capcut_item_{}.mov", k + 1));
    EXPECT_EQ(o.file_name, fmt::format("item-{}.mov", k + 1));
    EXPECT_EQ(o.label, "Image: Badge");
    EXPECT_EQ(o.render_index, 11201u + k);
    EXPECT_EQ(o.start, 0);
    EXPECT_EQ(o.duration, 1'000'000);
    EXPECT_EQ(o.source_start, 0);
    EXPECT_FALSE(o.still);
    EXPECT_EQ(o.width, 180u);
    EXPECT_EQ(o.height, 320u);
    ASSERT_TRUE(o.keys);
    ASSERT_EQ(o.keys->size(), 1u);
    const auto& key = o.keys->front();
    EXPECT_EQ(key.time, 0);
    EXPECT_EQ(std::tie(key.cx, key.cy, key.w, key.h, key.rotation, key.opacity),
              std::make_tuple(90.0, 160.0, 180.0, 320.0, 0.0, 1.0));
    EXPECT_TRUE(decoded_pixel::near(decoded_pixel::at(tools_, o.path, 0.5, 90, 160), want[k]));
  }
  EXPECT_EQ(notes_, (std::vector<std::string>{
                        "Items with keyed colour, crop or mask went in as a picture of each, "
                        "exactly as in the video export, on a layer of its own for its time "
                        "(CapCut can't make those itself, so they can't be edited there).",
                        "2 items couldn't be drawn for CapCut and are left out: export again, "
                        "and if it happens again send diagnostics."}));
  std::vector<std::string> logged;
  for (const auto& r : log.records())
    if (r.message.starts_with("capcut:"))
      logged.push_back(r.message.substr(0, r.message.find(": ", 8)));
  EXPECT_EQ(logged, (std::vector<std::string>{"capcut: an item's picture wasn't among the export's",
                                              "capcut: drawing an item failed"}));
}

}  // namespace capcut_items_test
