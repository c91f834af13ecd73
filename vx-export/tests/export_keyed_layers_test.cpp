// Keyframed layer items in the rendered videos: a reviewed job with a
// keyframed picture is exported through the real ffmpeg and the decoded
// frames show the picture where its keys put it at each time.

#include <gtest/gtest.h>

#include <array>
#include <fstream>

#include "analysed_job.hpp"
#include "decoded_pixel.hpp"
#include "support.hpp"
#include "vx_export/export_job.hpp"
#include "vx_jobs/layers.hpp"
#include "vx_pipeline/plan_stage.hpp"
#include "vx_pipeline/retake_stage.hpp"

namespace export_keyed_layers_test {

namespace fs = std::filesystem;
namespace ex = vx_jobs::export_;
namespace ly = vx_jobs::layers;
namespace sc = vx_media::sidecar;
namespace kf = vx_animate::keyframes;
using Rgb = std::array<int, 3>;

struct KeyedLayersInExport : ::testing::Test {
  void SetUp() override {
    ASSERT_TRUE(tools);
    ASSERT_TRUE(vx_jobs::retake::retake_stage_with(job.analysis, job.profile, job.transcript, {}));
    auto planned = vx_jobs::plan::plan_job(job.analysis, job.profile, 120);
    ASSERT_TRUE(planned) << planned.error().message();
    plan = std::move(planned->plan);
    rate = plan.source_rate.get();
    seconds = static_cast<double>(plan.output_len()) / static_cast<double>(rate);
    ASSERT_GT(seconds, 2.6);
    request.title = "Keyed";
    request.kinds = {ex::ExportKind::Social};
    request.folder = job.dir / "exports";
    request.width = 180;
    request.height = 320;
  }

  // A red square from 0.5 s to 2.5 s, centred at (540, 960) on the
  // reference canvas and 240 units wide, with a linear track.
  ly::Item keyed(const std::string& property, double from, double to) {
    const fs::path png = job.dir / "red.png";
    sc::RunOptions options;
    options.stage = "making a picture";
    auto made = tools->run(
        sc::Tool::Ffmpeg,
        {"-v", "error", "-f", "lavfi", "-i", "color=c=red:s=64x64", "-frames:v", "1", png.string()},
        options);
    EXPECT_TRUE(made) << made.error().message();
    ly::Item i;
    i.id = 4;
    i.kind = ly::ItemKind::Image;
    i.linked = false;
    i.at = rate / 2;
    i.len = rate * 2;
    i.source = ly::Source{png, 100, 0, 64, 64, false, std::nullopt};
    i.transform = {540, 960, 240, 240, 0, 1, std::nullopt};
    i.keyframes[property].keys = {{0, from, kf::KeyEase::Linear}, {i.len, to, kf::KeyEase::Linear}};
    return i;
  }

  void store(ly::Item item) {
    ly::Layers doc;
    doc.layers = {ly::Layer{1, ly::Kind::User, "Pictures", false, false, false, {std::move(item)}}};
    ASSERT_TRUE(ly::save(job.analysis.dir.user_stage("review"), doc));
  }

  std::vector<ex::ExportOutcome> exported() {
    return ex::export_job(*tools, job.analysis, plan, request, job.profile, job.dir / "jobs",
                          nullptr, {});
  }

  fs::path social_file() {
    const auto outcomes = exported();
    if (outcomes.size() != 1 || !outcomes[0].ok || !outcomes[0].path) {
      ADD_FAILURE() << (outcomes.empty() ? "no outcome" : outcomes[0].message);
      return {};
    }
    return *outcomes[0].path;
  }

  Rgb pixel(const fs::path& file, double at, int x, int y) {
    return decoded_pixel::at(*tools, file, at, x, y);
  }
  static bool red(const Rgb& c) { return c[0] > 200 && c[1] < 60 && c[2] < 60; }

  analysed_job::Job job{analysed_job::tiny_video()};
  vx_core::schema::plan::EditPlan plan;
  std::int64_t rate = 1;
  double seconds = 0;
  ex::ExportRequest request;
  std::expected<sc::Sidecar, vx_media::MediaError> tools = sc::Sidecar::locate();
};

// Keyed from x = 180 to x = 900 over its two seconds: 0.2 s in it stands at
// 252 (42 on the 180-pixel frame), 1.8 s in at 828 (138); it is 40 pixels
// wide, so each place is red at its own time only. A second export draws
// nothing again: the rendered layer is kept in the job's "animate" folder.
TEST_F(KeyedLayersInExport, AKeyframedPictureMovesFromLeftToRight) {
  store(keyed("x", 180, 900));
  const fs::path file = social_file();
  ASSERT_FALSE(file.empty());
  EXPECT_TRUE(red(pixel(file, 0.7, 42, 160)));
  EXPECT_FALSE(red(pixel(file, 0.7, 138, 160)));
  EXPECT_TRUE(red(pixel(file, 2.3, 138, 160)));
  EXPECT_FALSE(red(pixel(file, 2.3, 42, 160)));
  // Before and after its time the picture is nowhere.
  EXPECT_FALSE(red(pixel(file, 0.2, 42, 160)));
  EXPECT_FALSE(red(pixel(file, seconds - 0.2, 138, 160)));

  const fs::path folder = job.analysis.dir.path() / "animate";
  std::vector<fs::path> kept;
  for (const auto& e : fs::directory_iterator(folder)) kept.push_back(e.path());
  ASSERT_EQ(kept.size(), 1u);
  EXPECT_EQ(kept[0].extension(), ".mov");
  const auto written = fs::last_write_time(kept[0]);
  fs::remove(file);
  ASSERT_FALSE(social_file().empty());
  EXPECT_EQ(fs::last_write_time(kept[0]), written);
}

// Keyed from opacity 0 to 1: hardly there at its start, nearly whole at its
// end.
TEST_F(KeyedLayersInExport, AnItemFadesIn) {
  store(keyed("opacity", 0, 1));
  const fs::path file = social_file();
  ASSERT_FALSE(file.empty());
  const Rgb early = pixel(file, 0.6, 90, 160), late = pixel(file, 2.4, 90, 160);
  EXPECT_FALSE(red(early));
  EXPECT_TRUE(red(late));
  EXPECT_GT(late[0] - late[1], early[0] - early[1] + 100);
}

// When the animation folder cannot be made the videos fail with the reason
// and nothing is written.
TEST_F(KeyedLayersInExport, AKeyedItemThatCannotBeDrawnFailsTheVideo) {
  store(keyed("x", 180, 900));
  std::ofstream(job.analysis.dir.path() / "animate") << "in the way";
  const auto outcomes = exported();
  ASSERT_EQ(outcomes.size(), 1u);
  EXPECT_FALSE(outcomes[0].ok);
  EXPECT_NE(outcomes[0].message.find("the animation folder: "), std::string::npos)
      << outcomes[0].message;
  EXPECT_FALSE(fs::exists(request.folder / "Keyed.mp4"));
}

// The first clip keyed to fade in over its first second: a black cover lies
// over the video early on and is gone by then; when the cover cannot be
// drawn the video is exported without the fade and says so.
TEST_F(KeyedLayersInExport, TheMainClipsKeyedFadeIsDrawnOrLeftOutWithAWarning) {
  const auto sum = [](const Rgb& c) { return c[0] + c[1] + c[2]; };
  request.title = "Plain";
  const fs::path plain = social_file();
  ASSERT_FALSE(plain.empty());
  const int early = sum(pixel(plain, 0.1, 90, 160)), later = sum(pixel(plain, 1.5, 90, 160));
  ASSERT_GT(early, 150);

  const auto& keep = plan.keeps.at(0);
  ASSERT_GT(keep.a_out.value - keep.a_in.value, rate);
  ly::Layers doc;
  ly::ClipKeyframes fade{keep.a_in.value, keep.a_out.value, {}};
  fade.keyframes["opacity"].keys = {{keep.a_in.value, 0, kf::KeyEase::Linear},
                                    {keep.a_in.value + rate, 1, kf::KeyEase::Linear}};
  doc.clip_keyframes = {fade};
  ASSERT_TRUE(ly::save(job.analysis.dir.user_stage("review"), doc));
  request.title = "Faded";
  auto outcomes = exported();
  ASSERT_EQ(outcomes.size(), 1u);
  ASSERT_TRUE(outcomes[0].ok && outcomes[0].path) << outcomes[0].message;
  EXPECT_TRUE(outcomes[0].warnings.empty());
  EXPECT_LT(sum(pixel(*outcomes[0].path, 0.1, 90, 160)), early * 3 / 10);
  EXPECT_NEAR(sum(pixel(*outcomes[0].path, 1.5, 90, 160)), later, 30);

  fs::remove_all(job.analysis.dir.path() / "animate");
  std::ofstream(job.analysis.dir.path() / "animate") << "in the way";
  request.title = "Unfaded";
  outcomes = exported();
  ASSERT_EQ(outcomes.size(), 1u);
  ASSERT_TRUE(outcomes[0].ok && outcomes[0].path) << outcomes[0].message;
  ASSERT_EQ(outcomes[0].warnings.size(), 1u);
  EXPECT_TRUE(outcomes[0].warnings[0].starts_with(
      "The main clips' fades and masks couldn't be drawn (the animation folder: "))
      << outcomes[0].warnings[0];
  EXPECT_TRUE(outcomes[0].warnings[0].ends_with("), so they're left out."));
  EXPECT_NEAR(sum(pixel(*outcomes[0].path, 0.1, 90, 160)), early, 30);
}

}  // namespace export_keyed_layers_test
