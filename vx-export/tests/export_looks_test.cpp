// Looks and reels drawn in rendered exports: a reviewed job is exported
// through the real ffmpeg with a look whose back plate is one known colour,
// and the decoded frames show the plate around the speaker's cut-out during
// the look's spans only; a reel is drawn as "Reel Edit" with the job's look
// stacked on it; a look that cannot be drawn as made is left out with a
// warning and never covers the speaker.

#include <gtest/gtest.h>

#include <fstream>
#include <memory>

#include "analysed_job.hpp"
#include "decoded_pixel.hpp"
#include "media_tools.hpp"
#include "support.hpp"
#include "vx_export/export_job.hpp"
#include "vx_export/export_looks.hpp"
#include "vx_pipeline/plan_stage.hpp"
#include "vx_pipeline/retake_stage.hpp"

namespace export_looks_test {

namespace fs = std::filesystem;
namespace ex = vx_jobs::export_;
namespace lk = vx_jobs::looks;
using ex::ExportKind;
using decoded_pixel::near;
using decoded_pixel::Rgb;

constexpr int kW = 180, kH = 320;
// Eight seconds at 25 frames, longer than the edit, in the output frame.
const std::string kPlate = "s=180x320:r=25:d=8";

struct LooksInExport : ::testing::Test {
  void SetUp() override {
    ASSERT_TRUE(tools);
    plan = job.reviewed_plan();
    ASSERT_FALSE(plan.keeps.empty());
    rate = plan.source_rate.get();
    request.title = "Looked";
    request.kinds = {ExportKind::Social};
    request.folder = job.dir / "exports";
    request.width = kW;
    request.height = kH;
  }

  // A layer video from a lavfi source, stored with its alpha.
  fs::path layer(const std::string& name, const std::string& source) {
    const fs::path path = job.dir / (name + ".mov");
    media_tools::make(path, {"-f", "lavfi", "-i", source + ":" + kPlate + ",format=rgba" + draw,
                             "-c:v", "qtrle"});
    draw.clear();
    return path;
  }
  // One plain colour.
  fs::path plate(const std::string& name, const std::string& colour) {
    return layer(name, "color=c=" + colour);
  }
  // Clear but for a green square in the top left corner.
  fs::path corner_square(const std::string& name) {
    draw = ",geq=r=0:g='if(lt(X,40)*lt(Y,40),128,0)':b=0:a='if(lt(X,40)*lt(Y,40),255,0)'";
    return layer(name, "color=c=black");
  }
  // The speaker's cut-out: white on the middle third of the frame.
  fs::path matte() {
    const fs::path path = job.dir / "masks.mkv";
    media_tools::make(
        path, {"-f", "lavfi", "-i",
               "color=c=black:" + kPlate + ",drawbox=x=60:y=0:w=60:h=320:c=white:t=fill", "-c:v",
               "ffv1", "-pix_fmt", "gray"});
    return path;
  }

  // A look shown over [from, to) seconds (always when both are 0).
  lk::Export look(const std::string& id, fs::path back, fs::path front,
                  std::optional<fs::path> cutout, double from = 0, double to = 0) {
    lk::Export e;
    e.timeline.version = "looks-v6";
    e.timeline.look = id;
    e.timeline.rate = static_cast<std::uint32_t>(rate);
    e.timeline.frame = std::array<std::uint32_t, 2>{kW, kH};
    if (to > from)
      e.timeline.on.push_back({static_cast<std::int64_t>(from * static_cast<double>(rate)),
                               static_cast<std::int64_t>(to * static_cast<double>(rate))});
    e.back = std::move(back);
    e.front = std::move(front);
    e.cutout = std::move(cutout);
    return e;
  }

  fs::path social_file() {
    outcomes = ex::export_job(*tools, job.analysis, plan, request, job.profile, job.dir / "jobs",
                              nullptr, {});
    if (outcomes.size() != 1 || !outcomes[0].ok || !outcomes[0].path) {
      ADD_FAILURE() << (outcomes.empty() ? "no outcome" : outcomes[0].message);
      return {};
    }
    return *outcomes[0].path;
  }
  Rgb pixel(const fs::path& file, double seconds, int x, int y) {
    return decoded_pixel::at(*tools, file, seconds, x, y);
  }

  std::string draw;
  analysed_job::Job job{analysed_job::tiny_video()};
  vx_core::schema::plan::EditPlan plan;
  std::int64_t rate = 1;
  ex::ExportRequest request;
  std::vector<ex::ExportOutcome> outcomes;
  std::expected<vx_media::sidecar::Sidecar, vx_media::MediaError> tools =
      vx_media::sidecar::Sidecar::locate();
};

const Rgb kGray{128, 128, 128}, kRed{255, 0, 0}, kBlue{0, 0, 255}, kGreen{0, 128, 0};

// A look that draws behind the speaker, shown from 1 to 2 s, on an export
// without captions: its red plate fills the frame around the cut-out then
// and only then, and the speaker shows through the cut-out untouched.
TEST_F(LooksInExport, ALooksPlateSurroundsTheSpeakerDuringItsSpansOnly) {
  request.look = std::make_shared<lk::Export>(
      look("tile_reveal", plate("back", "red"), corner_square("front"), matte(), 1.0, 2.0));
  const fs::path file = social_file();
  ASSERT_FALSE(file.empty());
  EXPECT_TRUE(outcomes[0].warnings.empty()) << outcomes[0].warnings.front();
  struct Seen {
    double at;
    bool shown;
  };
  for (const Seen& s : {Seen{0.5, false}, Seen{1.5, true}, Seen{2.5, false}}) {
    SCOPED_TRACE(s.at);
    EXPECT_TRUE(near(pixel(file, s.at, 10, 160), s.shown ? kRed : kGray));
    EXPECT_TRUE(near(pixel(file, s.at, 10, 10), s.shown ? kGreen : kGray));
    EXPECT_TRUE(near(pixel(file, s.at, 90, 160), kGray, 12));
  }
}

// A reel with the job's look on it, in a HEVC file asked to keep HDR: the
// reel's blue plate all through with the speaker darkened in its cut-out,
// the look's front square while the look shows, and the SDR note naming
// "Reel Edit".
TEST_F(LooksInExport, AReelIsDrawnAsReelEditWithTheLookStackedOnIt) {
  ex::ReelLayer reel;
  reel.timeline.version = "reel-look-v5";
  reel.back = plate("reel_back", "blue");
  reel.front = plate("reel_front", "black@0.0");
  reel.cutout = matte();
  request.reel = std::make_shared<ex::ReelLayer>(reel);
  request.look = std::make_shared<lk::Export>(look("glass_card", plate("back", "black@0.0"),
                                                   corner_square("front"), std::nullopt, 1.0, 2.0));
  request.kinds = {ExportKind::SocialHevc};
  request.keep_hdr = true;
  const fs::path file = social_file();
  ASSERT_FALSE(file.empty());
  ASSERT_EQ(outcomes[0].warnings.size(), 1u);
  EXPECT_EQ(outcomes[0].warnings[0],
            "The Reel Edit look is made in SDR, so this HEVC export was converted to SDR instead "
            "of keeping HDR.");
  for (double at : {0.5, 1.5}) {
    SCOPED_TRACE(at);
    EXPECT_TRUE(near(pixel(file, at, 10, 160), kBlue));
    EXPECT_TRUE(near(pixel(file, at, 90, 160), {105, 105, 110}, 10));
    EXPECT_TRUE(near(pixel(file, at, 10, 10), at > 1 ? kGreen : kBlue));
  }
}

// A look that draws behind the speaker but has no cut-out is left out of
// the picture with a warning, and the speaker stays in view.
TEST_F(LooksInExport, ALookWithoutTheSpeakersCutOutIsLeftOutWithAWarning) {
  request.look = std::make_shared<lk::Export>(
      look("neon_hud", plate("back", "red"), plate("front", "black@0.0"), std::nullopt));
  const fs::path file = social_file();
  ASSERT_FALSE(file.empty());
  EXPECT_EQ(outcomes[0].warnings,
            std::vector<std::string>{"The Neon HUD look needs the speaker cut out and there's "
                                     "no cut-out of this video, so it's left out."});
  EXPECT_TRUE(near(pixel(file, 1.5, 10, 160), kGray));
  EXPECT_TRUE(near(pixel(file, 1.5, 90, 160), kGray));
}

// What is drawn and how it is named, without rendering: the reel carries
// the look in its stack and the reel's gains; a reel that cannot be drawn
// gives way to the look alone; a missing layer leaves its look out.
TEST(LookLayer, TheReelCarriesTheLookAndWhatCannotBeDrawnIsLeftOut) {
  vx_acoustic::testing::TempDir dir;
  auto file = [&](const char* name) {
    const fs::path p = dir / name;
    std::ofstream(p) << "x";
    return p;
  };
  vx_core::schema::plan::EditPlan plan;
  plan.source_rate = *vx_core::time::SampleRate::make(48000);
  lk::Export look;
  look.timeline.look = "chalkboard";
  look.timeline.rate = 48000;
  look.timeline.on = {{48000, 96000}};
  look.back = file("b.mov");
  look.front = file("f.mov");
  look.cutout = file("m.mkv");
  ex::ReelLayer reel;
  reel.timeline.behind = {{"big", 3, 24000, 48000, 10, 500, 200, 300, 0.9}};
  reel.back = file("rb.mov");
  reel.front = file("rf.mov");
  reel.cutout = look.cutout;

  ex::ExportRequest request;
  request.width = 720;
  request.height = 1280;
  request.look = std::make_shared<lk::Export>(look);
  request.reel = std::make_shared<ex::ReelLayer>(reel);
  auto both = ex::look_layer(request, plan);
  ASSERT_TRUE(both.look);
  EXPECT_EQ(both.name, "Reel Edit");
  EXPECT_TRUE(both.warnings.empty());
  EXPECT_EQ(both.look->back, reel.back);
  EXPECT_EQ(both.look->tint, (std::array<double, 3>{0.82, 0.82, 0.86}));
  EXPECT_EQ(both.look->width, 720u);
  EXPECT_EQ(both.look->height, 1280u);
  EXPECT_TRUE(both.look->spans.empty());
  ASSERT_EQ(both.look->stack.size(), 1u);
  EXPECT_EQ(both.look->stack[0].back, look.back);
  EXPECT_EQ(both.look->stack[0].spans, (vx_render::video::LookSpans{{1.0, 2.0}}));
  const auto as_look = ex::look_export(reel, plan, 720, 1280);
  EXPECT_EQ(as_look.name, "Reel Edit");
  ASSERT_EQ(as_look.timeline.behind.size(), 1u);
  EXPECT_EQ(as_look.timeline.behind[0].text, "big");

  auto no_cutout = reel;
  no_cutout.cutout.reset();
  request.reel = std::make_shared<ex::ReelLayer>(no_cutout);
  auto look_only = ex::look_layer(request, plan);
  ASSERT_TRUE(look_only.look);
  EXPECT_EQ(look_only.name, "Chalkboard");
  EXPECT_TRUE(look_only.look->stack.empty());
  EXPECT_EQ(look_only.warnings,
            std::vector<std::string>{"The Reel Edit look needs the speaker cut out and there's no "
                                     "cut-out of this video, so it's left out."});

  request.reel.reset();
  auto missing = look;
  missing.front = dir / "gone.mov";
  request.look = std::make_shared<lk::Export>(missing);
  auto none = ex::look_layer(request, plan);
  EXPECT_FALSE(none.look);
  EXPECT_FALSE(none.name);
  EXPECT_EQ(none.warnings, std::vector<std::string>{
                               "The Chalkboard look's layer file gone.mov is missing, so it's "
                               "left out."});
}

TEST(LookCatalogue, IdsAndNames) {
  EXPECT_TRUE(lk::is_look("neon_hud"));
  EXPECT_FALSE(lk::is_look("Neon_hud"));
  EXPECT_FALSE(lk::is_look("neon_hud "));
  EXPECT_EQ(lk::name("editorial_navy"), "Editorial Navy");
  EXPECT_EQ(lk::name(""), "");
}

}  // namespace export_looks_test
