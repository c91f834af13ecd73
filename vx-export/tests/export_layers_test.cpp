// The job's layers in its rendered videos: a reviewed job with pictures on
// a layer row is exported through the real ffmpeg, and the decoded frames
// show each picture in its place during its time and the video elsewhere;
// a layer whose file cannot be read fails every video with a message and
// writes nothing.

#include <gtest/gtest.h>

#include <array>
#include <cstdlib>

#include "analysed_job.hpp"
#include "decoded_pixel.hpp"
#include "layers_plan.hpp"
#include "support.hpp"
#include "vx_export/export_job.hpp"
#include "vx_export/export_layers.hpp"
#include "vx_jobs/layers.hpp"
#include "vx_pipeline/plan_stage.hpp"
#include "vx_pipeline/retake_stage.hpp"

namespace export_layers_test {

namespace fs = std::filesystem;
namespace ex = vx_jobs::export_;
namespace ly = vx_jobs::layers;
namespace sc = vx_media::sidecar;
using ex::ExportKind;
using Rgb = decoded_pixel::Rgb;

struct LayersInExport : ::testing::Test {
  void SetUp() override {
    ASSERT_TRUE(tools);
    plan = job.reviewed_plan();
    ASSERT_FALSE(plan.keeps.empty());
    rate = plan.source_rate.get();
    request.title = "Layered";
    request.kinds = {ExportKind::Social};
    request.folder = job.dir / "exports";
    request.width = 180;
    request.height = 320;
  }

  // A still of one colour, made by ffmpeg.
  fs::path picture(const std::string& name, const std::string& colour) {
    const fs::path path = job.dir / (name + ".png");
    sc::RunOptions options;
    options.stage = "making a picture";
    auto made = tools->run(sc::Tool::Ffmpeg,
                           {"-v", "error", "-f", "lavfi", "-i", "color=c=" + colour + ":s=64x64",
                            "-frames:v", "1", path.string()},
                           options);
    EXPECT_TRUE(made) << made.error().message();
    return path;
  }

  // An item of `kind` over [at, at + len) output samples, centred at (x, y)
  // on the reference canvas and `side` units square.
  static ly::Item item(std::uint64_t id, ly::ItemKind kind, std::optional<fs::path> file,
                       std::int64_t at, std::int64_t len, double x, double y, double side) {
    ly::Item i;
    i.id = id;
    i.kind = kind;
    i.linked = false;
    i.at = at;
    i.len = len;
    if (file) i.source = ly::Source{*file, 100, 0, 64, 64, false, std::nullopt};
    i.transform = {x, y, side, side, 0, 1, std::nullopt};
    return i;
  }

  void store(std::vector<ly::Item> items, std::vector<ly::ItemTransition> transitions = {},
             std::vector<ly::Compound> merged = {}) {
    ly::Layers doc;
    doc.layers = {ly::Layer{1, ly::Kind::User, "Pictures", false, false, false, std::move(items)}};
    doc.item_transitions = std::move(transitions);
    doc.compounds = std::move(merged);
    ASSERT_TRUE(ly::save(job.analysis.dir.user_stage("review"), doc));
  }

  std::vector<ex::ExportOutcome> exported() {
    return ex::export_job(*tools, job.analysis, plan, request, job.profile, job.dir / "jobs",
                          nullptr, {});
  }

  // The files of an export whose every kind has to be made.
  std::vector<fs::path> made_files() {
    std::vector<fs::path> out;
    outcomes = exported();
    for (const auto& o : outcomes) {
      if (!o.ok || !o.path) {
        ADD_FAILURE() << o.message;
        return {};
      }
      out.push_back(*o.path);
    }
    if (out.size() != request.kinds.size()) ADD_FAILURE() << "not every kind was made";
    return out;
  }
  fs::path social_file() {
    auto files = made_files();
    return files.size() == 1 ? files[0] : fs::path();
  }

  Rgb pixel(const fs::path& file, double seconds, int x, int y) {
    return decoded_pixel::at(*tools, file, seconds, x, y);
  }
  static bool near(const Rgb& got, const Rgb& want) { return decoded_pixel::near(got, want); }

  analysed_job::Job job{analysed_job::tiny_video()};
  vx_core::schema::plan::EditPlan plan;
  std::int64_t rate = 1;
  ex::ExportRequest request;
  std::vector<ex::ExportOutcome> outcomes;  // of the last export
  std::expected<sc::Sidecar, vx_media::MediaError> tools = sc::Sidecar::locate();
};

// Two pictures on one row, one after the other and in two places: each is
// in its place during its own time only, and the video shows around them,
// in the social file's portrait frame and in the ProRes file's stored
// picture, where that frame is cut from the middle of the 160 by 90 source.
// A smart render cannot copy the source under layers: ProRes stands in.
TEST_F(LayersInExport, EachPictureShowsInItsPlaceDuringItsTimeOnly) {
  const double seconds = static_cast<double>(plan.output_len()) / static_cast<double>(rate);
  ASSERT_GT(seconds, 2.5);
  // On the 1080 by 1920 reference canvas: the upper middle, then the lower.
  store({item(2, ly::ItemKind::Image, picture("red", "red"), rate / 2, rate / 2, 540, 480, 360),
         item(3, ly::ItemKind::Image, picture("blue", "blue"), rate, rate, 540, 1440, 360)});
  request.kinds = {ExportKind::Social, ExportKind::Prores, ExportKind::Smart};
  const auto files = made_files();
  ASSERT_EQ(files.size(), 3u);
  EXPECT_TRUE(outcomes[2].message.starts_with(
      "Smart render didn't verify (the timeline layers are drawn over the picture, so nothing "
      "can be copied). Exported ProRes instead: "))
      << outcomes[2].message;

  const Rgb red{255, 0, 0}, blue{0, 0, 255};
  struct Spots {
    std::array<int, 2> upper, lower, beside;
  };
  // The social frame is a sixth of the reference canvas; in the source it is
  // 50.6 pixels wide from 54.7 across.
  const Spots stored{{80, 22}, {80, 66}, {56, 22}};
  const Spots spots[] = {{{90, 80}, {90, 240}, {10, 80}}, stored, stored};
  struct Look {
    double at;
    bool red_up;
    bool blue_down;
  };
  for (std::size_t k = 0; k < files.size(); ++k) {
    SCOPED_TRACE(files[k].string());
    const Spots& at = spots[k];
    for (const Look& look : {Look{0.2, false, false}, Look{0.75, true, false},
                             Look{1.5, false, true}, Look{seconds - 0.3, false, false}}) {
      SCOPED_TRACE(look.at);
      const Rgb up = pixel(files[k], look.at, at.upper[0], at.upper[1]);
      const Rgb down = pixel(files[k], look.at, at.lower[0], at.lower[1]);
      EXPECT_EQ(near(up, red), look.red_up);
      EXPECT_EQ(near(down, blue), look.blue_down);
      EXPECT_FALSE(near(up, blue));
      EXPECT_FALSE(near(down, red));
    }
    // Outside a picture's square the video shows even while it plays.
    EXPECT_FALSE(near(pixel(files[k], 0.75, at.beside[0], at.beside[1]), red));
  }
}

// A dissolve between two touching pictures: each alone before and after
// the transition's window, the two mixed at the join.
TEST_F(LayersInExport, ATransitionBetweenTwoPicturesMixesThemAtTheirJoin) {
  store({item(2, ly::ItemKind::Image, picture("red", "red"), rate / 2, rate, 540, 960, 540),
         item(3, ly::ItemKind::Image, picture("blue", "blue"), rate * 3 / 2, rate, 540, 960, 540)},
        {ly::ItemTransition{9, 2, 3, vx_render::transitions::Kind::Dissolve, 5, 5, std::nullopt}});
  const fs::path file = social_file();
  ASSERT_FALSE(file.empty());
  EXPECT_TRUE(near(pixel(file, 0.9, 90, 160), {255, 0, 0}));
  EXPECT_TRUE(near(pixel(file, 2.1, 90, 160), {0, 0, 255}));
  const Rgb mixed = pixel(file, 1.5, 90, 160);
  EXPECT_GT(mixed[0], 60);
  EXPECT_GT(mixed[2], 60);
  EXPECT_FALSE(near(mixed, {255, 0, 0}));
  EXPECT_FALSE(near(mixed, {0, 0, 255}));
}

// A merged clip is drawn into its own picture and shows where its item
// stands: its member appears in the member's place during its time.
TEST_F(LayersInExport, AMergedClipShowsItsMembersInPlace) {
  auto member = item(2, ly::ItemKind::Image, picture("red", "red"), rate / 2, rate, 540, 480, 360);
  auto shown = item(7, ly::ItemKind::Compound, std::nullopt, rate / 2, rate, 540, 960, 0);
  shown.transform = {540, 960, 1080, 1920, 0, 1, std::nullopt};
  store({member, shown}, {}, {ly::Compound{7, "Merged 1", {2}, {}, {}, {}, {}}});
  const fs::path file = social_file();
  ASSERT_FALSE(file.empty());
  EXPECT_TRUE(near(pixel(file, 1.0, 90, 80), {255, 0, 0}));
  EXPECT_FALSE(near(pixel(file, 1.0, 90, 240), {255, 0, 0}));
  EXPECT_FALSE(near(pixel(file, 0.2, 90, 80), {255, 0, 0}));
  EXPECT_TRUE(fs::is_directory(job.analysis.dir.path() / "merged"));
}

// A layer that cannot be drawn fails every video kind with its message
// before any file is written.
TEST_F(LayersInExport, ALayerThatCannotBeReadFailsTheVideosAndWritesNothing) {
  struct Case {
    ly::ItemKind kind;
    std::optional<fs::path> file;
    std::string message;
  };
  const Case cases[] = {
      {ly::ItemKind::Image, job.dir / "gone.png", "A layer item (2) has no file."},
      {ly::ItemKind::Video, std::nullopt, "A layer item (2) has no file."},
      {ly::ItemKind::Text, std::nullopt,
       "The text on the timeline layers isn't drawn yet: export from the app again."},
  };
  request.kinds = {ExportKind::Social, ExportKind::Prores};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.message);
    auto placed = item(2, c.kind, c.file, 0, rate, 540, 960, 300);
    if (c.kind == ly::ItemKind::Text) placed.text = ly::Text{"Hello", "", "#ffffff"};
    store({placed});
    auto outcomes = exported();
    ASSERT_EQ(outcomes.size(), 2u);
    for (const auto& o : outcomes) {
      EXPECT_FALSE(o.ok);
      EXPECT_EQ(o.message, c.message);
      EXPECT_FALSE(o.path);
    }
    EXPECT_TRUE(!fs::exists(request.folder) || fs::is_empty(request.folder));
  }
}

// One item turned into what the render draws, on a frame half the
// reference canvas: its place, size, turn and opacity scaled to the frame,
// its time in seconds, its picture kind, its grade baked and its mask drawn
// at the item's size.
using RenderItem = support::TempDir;

TEST_F(RenderItem, AnItemBecomesTheRendersItemOnTheOutputFrame) {
  namespace rl = vx_render::layers;
  const auto plan = layers_plan::three_keeps();
  const auto tools = support::media_tools();
  ex::LayerFrame frame;
  frame.runner = &tools;
  frame.plan = &plan;
  frame.width = 540;
  frame.height = 960;
  frame.work = dir_ / "work";
  frame.luts = dir_ / "cache";
  support::write(dir_ / "clip.mp4", "not read here");

  ly::Item video;
  video.id = 4;
  video.kind = ly::ItemKind::Video;
  video.source = ly::Source{dir_ / "clip.mp4", 13, 5, 64, 64, true, "bt709"};
  video.src_in_s = 1.5;
  video.transform = {540, 960, 300, 200, 30, 0.5, std::nullopt};
  video.color = vx_color::Params{};
  video.color->exposure = 1;
  video.mask = vx_render::masks::Mask{};
  auto made = ex::render_item(video, {500, 1500}, frame);
  ASSERT_TRUE(made) << made.error();
  ASSERT_TRUE(*made);
  const rl::Item& got = **made;
  EXPECT_DOUBLE_EQ(got.start_s, 0.5);
  EXPECT_DOUBLE_EQ(got.end_s, 1.5);
  EXPECT_DOUBLE_EQ(got.x, 270);
  EXPECT_DOUBLE_EQ(got.y, 480);
  EXPECT_DOUBLE_EQ(got.w, 150);
  EXPECT_DOUBLE_EQ(got.h, 100);
  EXPECT_DOUBLE_EQ(got.rotation_deg, 30);
  EXPECT_DOUBLE_EQ(got.opacity, 0.5);
  const auto* source = std::get_if<rl::VideoSource>(&got.source);
  ASSERT_TRUE(source);
  EXPECT_EQ(source->path, dir_ / "clip.mp4");
  EXPECT_DOUBLE_EQ(source->src_in_s, 1.5);
  EXPECT_EQ(source->matrix, "bt709");
  ASSERT_TRUE(source->lut);
  EXPECT_TRUE(fs::is_regular_file(*source->lut));
  EXPECT_TRUE(source->lut->string().starts_with((dir_ / "cache").string()));
  ASSERT_TRUE(got.mask);
  EXPECT_TRUE(fs::is_regular_file(*got.mask));

  // A still picture, or a video file that has no length, is shown as a still;
  // a motion graphic is not the render's to draw.
  auto still = video;
  still.kind = ly::ItemKind::Image;
  still.color.reset();
  still.mask.reset();
  auto frozen = video;
  frozen.source->duration_s = 0;
  frozen.color.reset();
  frozen.mask.reset();
  for (const auto& item : {still, frozen}) {
    auto image = ex::render_item(item, {0, 100}, frame);
    ASSERT_TRUE(image && *image);
    EXPECT_TRUE(std::holds_alternative<rl::ImageSource>((*image)->source));
    EXPECT_FALSE((*image)->mask);
  }
  auto graphic = still;
  graphic.kind = ly::ItemKind::Graphic;
  auto none = ex::render_item(graphic, {0, 100}, frame);
  ASSERT_TRUE(none);
  EXPECT_FALSE(*none);
}

}  // namespace export_layers_test
