// Real exports of a reviewed job whose layers hold a merged clip over the
// whole edit: the captions of the clip's time are taken out of the main
// render and drawn inside the merged clip's picture, so the decoded frames
// still show them; and the explainer's slides put the talking head in its
// place beside them with their captions in the middle of the picture.

#include <gtest/gtest.h>

#include <cstdint>

#include "analysed_job.hpp"
#include "caption_script.hpp"
#include "support.hpp"
#include "vx_core/json.hpp"
#include "vx_export/export_job.hpp"
#include "vx_export/export_merged_captions.hpp"
#include "vx_jobs/layers.hpp"
#include "vx_pipeline/plan_stage.hpp"
#include "vx_pipeline/retake_stage.hpp"

namespace export_merged_captions_test {

namespace fs = std::filesystem;
namespace ex = vx_jobs::export_;
namespace ly = vx_jobs::layers;
namespace sc = vx_media::sidecar;

struct MergedCaptionsInExport : ::testing::Test {
  void SetUp() override {
    ASSERT_TRUE(tools);
    ASSERT_TRUE(vx_jobs::retake::retake_stage_with(job.analysis, job.profile, job.transcript, {}));
    auto planned = vx_jobs::plan::plan_job(job.analysis, job.profile, 120);
    ASSERT_TRUE(planned) << planned.error().message();
    plan = std::move(planned->plan);
    request.title = "Merged";
    request.kinds = {ex::ExportKind::Social};
    request.folder = job.dir / "exports";
    request.width = 180;
    request.height = 320;
    request.caption_style = "default";
  }
  fs::path work() const {
    return ex::work_folder(job.analysis.dir.path(), "export", plan.media_blake3);
  }
  fs::path run(const std::vector<std::string>& args, const fs::path& out) {
    sc::RunOptions options;
    options.stage = "making a test file";
    std::vector<std::string> all = {"-v", "error"};
    all.insert(all.end(), args.begin(), args.end());
    all.push_back(out.string());
    auto made = tools->run(sc::Tool::Ffmpeg, all, options);
    EXPECT_TRUE(made) << made.error().message();
    return out;
  }
  fs::path exported() {
    auto outcomes = ex::export_job(*tools, job.analysis, plan, request, job.profile,
                                   job.dir / "jobs", nullptr, {});
    if (outcomes.size() != 1 || !outcomes[0].ok || !outcomes[0].path) {
      ADD_FAILURE() << (outcomes.empty() ? "no outcome" : outcomes[0].message);
      return {};
    }
    return *outcomes[0].path;
  }
  // One merged clip over the whole edit (item 7), holding the picture
  // `member` as item 2, saved as the job's layers.
  bool merged_over_the_edit(const fs::path& member_file) {
    ly::Item member;
    member.id = 2;
    member.kind = ly::ItemKind::Image;
    member.linked = false;
    member.at = 0;
    member.len = plan.output_len();
    member.source = ly::Source{member_file, 100, 0, 64, 64, false, std::nullopt};
    member.transform = {540, 300, 300, 300, 0, 1, std::nullopt};
    ly::Item shown = member;
    shown.id = 7;
    shown.kind = ly::ItemKind::Compound;
    shown.source.reset();
    shown.transform = {540, 960, 1080, 1920, 0, 1, std::nullopt};
    ly::Layers doc;
    doc.layers = {ly::Layer{1, ly::Kind::User, "Pictures", false, false, false, {member, shown}}};
    doc.compounds = {ly::Compound{7, "Merged 1", {2}, {{0, std::int64_t{1} << 40}}, {}, {}, {}}};
    return static_cast<bool>(ly::save(job.analysis.dir.user_stage("review"), doc));
  }
  // The whole frame shown at `seconds`, as RGB bytes.
  std::string frame(const fs::path& file, double seconds) {
    sc::RunOptions options;
    options.stage = "reading a frame";
    auto read = tools->run(sc::Tool::Ffmpeg,
                           {"-v", "error", "-ss", std::to_string(seconds), "-i", file.string(),
                            "-frames:v", "1", "-f", "rawvideo", "-pix_fmt", "rgb24", "-"},
                           options);
    EXPECT_TRUE(read && read->stdout_bytes.size() == 180u * 320u * 3u);
    return read ? read->stdout_bytes : std::string();
  }
  // Caption-white pixels between two rows.
  static std::size_t white_between(const std::string& rgb, int top, int bottom) {
    std::size_t n = 0;
    for (int y = top; y < bottom; ++y)
      for (int x = 0; x < 180; ++x) {
        const std::size_t at = (static_cast<std::size_t>(y) * 180 + x) * 3;
        if (at + 2 >= rgb.size()) return n;
        if (static_cast<unsigned char>(rgb[at]) > 225 &&
            static_cast<unsigned char>(rgb[at + 1]) > 225 &&
            static_cast<unsigned char>(rgb[at + 2]) > 225)
          ++n;
      }
    return n;
  }

  analysed_job::Job job{analysed_job::tiny_video()};
  vx_core::schema::plan::EditPlan plan;
  ex::ExportRequest request;
  std::expected<sc::Sidecar, vx_media::MediaError> tools = sc::Sidecar::locate();
};

// The merged clip joins every main-video clip, so all captions belong to
// it: the main render draws none, the clip's picture draws them, and the
// frame shows them in the captions' band.
TEST_F(MergedCaptionsInExport, AMergedClipDrawsTheCaptionsOfItsTime) {
  const fs::path red =
      run({"-f", "lavfi", "-i", "color=c=red:s=64x64", "-frames:v", "1"}, job.dir / "red.png");
  ASSERT_TRUE(merged_over_the_edit(red));

  const fs::path file = exported();
  ASSERT_FALSE(file.empty());
  const fs::path split = work() / "merged_captions";
  const std::string own = support::read(split / "captions_m7.ass");
  const std::string rest = support::read(split / "captions_rest.ass");
  EXPECT_NE(own.find("Dialogue: 1,"), std::string::npos) << own;
  EXPECT_EQ(rest.find("Dialogue:"), std::string::npos) << rest;
  const double at = caption_script::first_line_middle(own, 1);
  ASSERT_GT(at, 0);
  const std::string rgb = frame(file, at);
  EXPECT_GT(white_between(rgb, 180, 300), 20u);
  // The member stands in its place on top of the picture.
  const std::size_t red_at = (static_cast<std::size_t>(50) * 180 + 90) * 3;
  ASSERT_GT(rgb.size(), red_at + 2);
  EXPECT_GT(static_cast<unsigned char>(rgb[red_at]), 200);
  EXPECT_LT(static_cast<unsigned char>(rgb[red_at + 1]), 60);
}

// Slides over the whole edit: the talking head shrinks into its place low in
// the frame, the slide layer's background shows above it, and the captions
// of the slides' time are written for the middle of the picture.
TEST_F(MergedCaptionsInExport, ExplainerSlidesPutTheTalkingHeadInItsPlace) {
  const double seconds =
      static_cast<double>(plan.output_len()) / static_cast<double>(plan.source_rate.get());
  const fs::path slides =
      run({"-f", "lavfi", "-i",
           fmt::format("color=c=black@0.0:s=180x320:d={:.3f},format=argb", seconds + 1), "-c:v",
           "qtrle"},
          job.dir / "slides.mov");
  ex::ExplainerExport explainer;
  explainer.video = slides;
  explainer.start_s = 0;
  explainer.end_s = seconds + 1;
  explainer.curve = {{{0, 1}}, {{1, 1}}};
  explainer.picture = *vx_core::json::parse(R"({"scale":0.5})");
  request.explainer = explainer;

  const fs::path file = exported();
  ASSERT_FALSE(file.empty());
  const std::string mid = support::read(work() / "captions_slides.ass");
  EXPECT_NE(mid.find("Dialogue: 0,"), std::string::npos) << mid;
  EXPECT_NE(mid.find("\\pos(90,161)"), std::string::npos) << mid;
  const std::string rgb = frame(file, seconds / 2);
  auto level = [&](int x, int y) {
    return static_cast<int>(
        static_cast<unsigned char>(rgb[(static_cast<std::size_t>(y) * 180 + x) * 3 + 1]));
  };
  ASSERT_EQ(rgb.size(), 180u * 320u * 3u);
  // Above the head's place the near-black background; inside it the grey
  // picture.
  EXPECT_LT(level(90, 10), 20);
  EXPECT_GT(level(90, 300), 60);
}

// A merged clip whose member can't be drawn ends the whole export before
// any output is made: every requested kind fails with the export's own
// words, and nothing is written into the export folder.
TEST_F(MergedCaptionsInExport, AMergedClipThatCantBeDrawnEndsTheExport) {
  ASSERT_TRUE(merged_over_the_edit(job.dir / "gone.png"));

  request.kinds = {ex::ExportKind::Edl, ex::ExportKind::Prores};
  const auto outcomes = ex::export_job(*tools, job.analysis, plan, request, job.profile,
                                       job.dir / "jobs", nullptr, {});
  ASSERT_EQ(outcomes.size(), 2u);
  for (const auto& o : outcomes) {
    EXPECT_FALSE(o.ok);
    EXPECT_FALSE(o.path);
    EXPECT_TRUE(o.message.starts_with("A merged clip couldn't be drawn: ")) << o.message;
    EXPECT_EQ(o.message, outcomes[0].message);
    EXPECT_TRUE(o.warnings.empty());
  }
  EXPECT_EQ(outcomes[0].kind, ex::ExportKind::Edl);
  EXPECT_EQ(outcomes[1].kind, ex::ExportKind::Prores);
  ASSERT_TRUE(fs::is_directory(request.folder));
  EXPECT_TRUE(fs::is_empty(request.folder));
}

// A folder the export can't use is refused before anything is prepared:
// no captions are laid out and no work folder is made for them.
TEST_F(MergedCaptionsInExport, AFolderInTheCacheIsRefusedBeforeTheCaptionsAreMade) {
  request.folder = job.dir / "jobs" / "inside";
  fs::create_directories(job.dir / "jobs");
  const auto outcomes = ex::export_job(*tools, job.analysis, plan, request, job.profile,
                                       job.dir / "jobs", nullptr, {});
  ASSERT_EQ(outcomes.size(), 1u);
  EXPECT_FALSE(outcomes[0].ok);
  EXPECT_EQ(outcomes[0].message, "Choose an export folder outside Vantrel's cache.");
  EXPECT_FALSE(fs::exists(work()));
  EXPECT_FALSE(fs::exists(request.folder));
}

}  // namespace export_merged_captions_test
