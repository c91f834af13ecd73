// Layer items CapCut cannot show in a real CapCut export: a reviewed job
// with an animated picture and a video whose crop is keyed is exported into
// a drafts folder of the test's own; the draft carries a drawn picture of
// each item, over the whole canvas, and the outcome says why.

#include <gtest/gtest.h>

#include <fstream>

#include <nlohmann/json.hpp>

#include "analysed_job.hpp"
#include "decoded_pixel.hpp"
#include "fake_capcut.hpp"
#include "vx_export/export_editors.hpp"
#include "vx_export/export_job.hpp"
#include "vx_jobs/layers.hpp"

namespace export_capcut_items_test {

namespace fs = std::filesystem;
namespace ex = vx_jobs::export_;
namespace ly = vx_jobs::layers;
namespace sc = vx_media::sidecar;

fs::path made(const sc::Sidecar& tools, const fs::path& path, const std::string& source,
              int frames) {
  sc::RunOptions options;
  options.stage = "making a layer file";
  auto run = tools.run(sc::Tool::Ffmpeg,
                       {"-v", "error", "-f", "lavfi", "-i", source, "-frames:v",
                        std::to_string(frames), "-pix_fmt", "yuv420p", path.string()},
                       options);
  EXPECT_TRUE(run) << run.error().message();
  return path;
}

ly::Item item(std::uint64_t id, ly::ItemKind kind, const fs::path& file, double duration_s,
              std::int64_t at, std::int64_t len) {
  ly::Item i;
  i.id = id;
  i.kind = kind;
  i.linked = false;
  i.at = at;
  i.len = len;
  i.source = ly::Source{file, 100, duration_s, 64, 64, false, std::nullopt};
  i.transform = {540, 960, 540, 540, 0, 1, std::nullopt};
  return i;
}

TEST(CapcutExportItems, ItemsCapcutCannotShowAreDrawnIntoTheDraft) {
  auto tools = sc::Sidecar::locate();
  ASSERT_TRUE(tools);
  analysed_job::Job job{analysed_job::tiny_video()};
  const auto plan = job.reviewed_plan();
  ASSERT_FALSE(plan.keeps.empty());
  const std::int64_t rate = plan.source_rate.get();

  ly::Item animated =
      item(2, ly::ItemKind::Image, made(*tools, job.dir / "red.png", "color=c=red:s=64x64", 1), 0,
           rate / 2, rate / 2);
  animated.animation = vx_animate::Animation{};
  ly::Item cropped =
      item(3, ly::ItemKind::Video,
           made(*tools, job.dir / "blue.mp4", "color=c=blue:s=64x64:r=10", 20), 2, rate, rate / 2);
  cropped.keyframes["crop"].keys = {{0, 0.1}, {rate / 4, 0.2}};
  ly::Layers doc;
  doc.layers = {ly::Layer{1, ly::Kind::User, "Items", false, false, false, {animated, cropped}}};
  ASSERT_TRUE(ly::save(job.analysis.dir.user_stage("review"), doc));

  ex::ExportRequest request;
  request.title = "Drawn";
  request.kinds = {ex::ExportKind::Capcut};
  request.folder = job.dir / "exports";
  request.width = 180;
  request.height = 320;
  const ex::EditorPlaces places = fake_capcut::installed(job.dir.path());

  ex::ExportSteps steps;
  ex::editor_steps(steps, *tools, job.analysis, plan, request, places, nullptr);
  const auto outcomes = ex::export_job(*tools, job.analysis, plan, request, job.profile,
                                       job.dir / "jobs", nullptr, {}, steps);
  ASSERT_EQ(outcomes.size(), 1u);
  const auto& o = outcomes[0];
  ASSERT_TRUE(o.ok && o.path) << o.message;
  EXPECT_NE(std::find(o.warnings.begin(), o.warnings.end(),
                      "Items with an animation, keyed colour, crop or mask went in as a picture "
                      "of each, exactly as in the video export, on a layer of its own for its "
                      "time (CapCut can't make those itself, so they can't be edited there)."),
            o.warnings.end())
      << fmt::format("{}", fmt::join(o.warnings, "\n"));

  std::ifstream in(*o.path / "draft_info.json");
  const auto draft = nlohmann::json::parse(in);
  const decoded_pixel::Rgb colours[] = {{255, 0, 0}, {0, 0, 255}};
  for (std::uint64_t id : {2, 3}) {
    SCOPED_TRACE(id);
    const std::string name = fmt::format("item-{}.mov", id);
    const nlohmann::json* material = nullptr;
    for (const auto& v : draft["materials"]["videos"])
      if (v.value("path", "").ends_with("/" + name)) material = &v;
    ASSERT_NE(material, nullptr);
    EXPECT_EQ((*material)["width"], 180);
    EXPECT_EQ((*material)["height"], 320);
    // The item's own picture over the canvas, transparent around it.
    const fs::path copy = (*material)["path"].get<std::string>();
    ASSERT_TRUE(fs::is_regular_file(copy));
    EXPECT_TRUE(
        decoded_pixel::near(decoded_pixel::at(*tools, copy, 0.2, 90, 160), colours[id - 2]));
    EXPECT_TRUE(decoded_pixel::near(decoded_pixel::at(*tools, copy, 0.2, 4, 4), {0, 0, 0}));
  }
}

}  // namespace export_capcut_items_test
