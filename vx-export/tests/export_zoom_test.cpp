// A job's zoom in its rendered videos: the talking video redrawn as a grey
// picture with a white marker off its centre, exported with one push of
// 1.3; in the decoded frames the marker's distance from the frame's centre
// grows by that factor while the zoom runs, and only then.

#include <gtest/gtest.h>

#include <cmath>
#include <fstream>
#include <map>

#include <nlohmann/json.hpp>

#include "analysed_job.hpp"
#include "fake_capcut.hpp"
#include "marked_video.hpp"
#include "nle_support.hpp"
#include "support.hpp"
#include "vx_core/json.hpp"
#include "vx_export/export_editors.hpp"
#include "vx_export/export_job.hpp"
#include "vx_export/export_timelines.hpp"
#include "vx_export/export_zoom.hpp"
#include "vx_export/motion_export.hpp"
#include "vx_pipeline/plan_stage.hpp"
#include "vx_pipeline/retake_stage.hpp"

namespace export_zoom_test {

namespace fs = std::filesystem;
namespace ex = vx_jobs::export_;
namespace m = vx_jobs::motion;
namespace sc = vx_media::sidecar;
using ex::ExportKind;

using marked_video::Spot;

struct ZoomInExport : ::testing::Test {
  void SetUp() override {
    ASSERT_TRUE(tools);
    ASSERT_TRUE(vx_jobs::retake::retake_stage_with(job.analysis, job.profile, job.transcript, {}));
    auto planned = vx_jobs::plan::plan_job(job.analysis, job.profile, 120);
    ASSERT_TRUE(planned) << planned.error().message();
    plan = std::move(planned->plan);
    // The same sound and timing as the analysed video, the picture grey
    // with a white 6 × 6 marker centred 10 pixels right of and 15 below
    // the middle of the 160 × 90 source.
    const fs::path pattern = job.dir / "pattern.mp4";
    auto made = marked_video::make(*tools, job.from.dir / "talk.wav", pattern, 87, 57);
    ASSERT_TRUE(made) << made.error();
    job.analysis.media.path = pattern;
    request.title = "Zoomed";
    request.kinds = {ExportKind::Social, ExportKind::Prores};
    request.folder = job.dir / "exports";
    request.width = 180;
    request.height = 320;
  }

  // The centre of the white pixels of the frame shown at `seconds`.
  Spot marker(const fs::path& file, double seconds, int width, int height) {
    sc::RunOptions options;
    options.stage = "reading a frame";
    auto frame = tools->run(sc::Tool::Ffmpeg,
                            {"-v", "error", "-ss", std::to_string(seconds), "-i", file.string(),
                             "-frames:v", "1", "-f", "rawvideo", "-pix_fmt", "gray", "-"},
                            options);
    if (!frame || frame->stdout_bytes.size() != static_cast<std::size_t>(width * height)) {
      ADD_FAILURE() << "no frame at " << seconds << (frame ? "" : frame.error().message());
      return {};
    }
    return marked_video::spot(frame->stdout_bytes, width);
  }

  analysed_job::Job job{analysed_job::tiny_video()};
  vx_core::schema::plan::EditPlan plan;
  ex::ExportRequest request;
  std::expected<sc::Sidecar, vx_media::MediaError> tools = sc::Sidecar::locate();
};

TEST_F(ZoomInExport, APushEnlargesThePictureOnlyWhileItRuns) {
  const std::int64_t rate = plan.source_rate.get();
  ASSERT_GE(plan.output_len(), 3 * rate);
  // A push of 1.3 from 1 s to 2 s, with no face known: about the frame's centre.
  m::Zoom push;
  push.key = "push";
  push.start = rate;
  push.end = 2 * rate;
  push.amount_pct = 130;
  push.keys = {{rate, 1, false, false}, {2 * rate, 0, false, false}};
  auto zooms = std::make_shared<m::Export>();
  zooms->zooms = {push};
  request.motion = zooms;

  const auto outcomes = ex::export_job(*tools, job.analysis, plan, request, job.profile,
                                       job.dir / "jobs", nullptr, {});
  ASSERT_EQ(outcomes.size(), 2u);
  std::map<ExportKind, fs::path> files;
  for (const auto& o : outcomes) {
    ASSERT_TRUE(o.ok && o.path) << o.message;
    files[o.kind] = *o.path;
  }

  struct Case {
    fs::path file;
    int width, height;
  };
  // The social file shows the middle 9:16 of the source; the ProRes file
  // keeps the stored picture.
  const Case cases[] = {{files[ExportKind::Social], 180, 320},
                        {files[ExportKind::Prores], 160, 90}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.file.string());
    const double cx = c.width / 2.0, cy = c.height / 2.0;
    auto distance = [&](const Spot& s) { return std::hypot(s.x - cx, s.y - cy); };
    const Spot before = marker(c.file, 0.5, c.width, c.height);
    const Spot during = marker(c.file, 1.5, c.width, c.height);
    const Spot after = marker(c.file, 2.5, c.width, c.height);
    ASSERT_GT(before.pixels, 0);
    ASSERT_GT(during.pixels, 0);
    ASSERT_GT(after.pixels, 0);
    EXPECT_NEAR(distance(during) / distance(before), 1.3, 0.04);
    EXPECT_NEAR(distance(after), distance(before), 0.6);
    // The marker moves straight away from the centre and grows with it.
    EXPECT_NEAR((during.x - cx) * (before.y - cy), (during.y - cy) * (before.x - cx),
                0.05 * std::abs((during.x - cx) * (before.y - cy)) + 1);
  }
}

// A jump zoom over part of one kept stretch: the editors get the stretch cut
// at the zoom's jumps, and only the middle piece carries the zoom.
TEST(ZoomInTimelines, ThePieceUnderAZoomCarriesItsScale) {
  vx_acoustic::testing::TempDir dir;
  ex::TimelineJob job;
  job.media = nle_support::source(nle_support::rat(25, 1), 50);
  job.naming.title = "Zoomed";
  job.naming.name_template = "{title} {mode}";
  job.folder = dir.path();
  // Two seconds kept whole.
  job.plan = nle_support::plan_over(job.media, {{0, 50}});
  job.plan.keeps[0].a_out.value = 96000;
  std::vector<std::int64_t> pts;
  for (std::int64_t f = 0; f < 50; ++f) pts.push_back(nle_support::pts_of(job.media, f));
  const auto& plan = job.plan;

  // 1.3 from frame 10 to frame 30.
  m::Export zooms;
  m::Zoom z;
  z.key = "punch:1";
  z.kind = m::Kind::Punch;
  z.start = 19200;
  z.end = 57600;
  z.amount_pct = 130;
  z.keys = {{19200, 1, false, false}, {57600, 0, false, false}};
  zooms.zooms = {z};
  job.zoom_pieces = ex::zoom_pieces(zooms, plan, job.media, pts);
  ASSERT_TRUE(job.zoom_pieces);
  job.zooms = true;

  auto fcp = ex::write_timeline(ExportKind::Fcpxml, job);
  ASSERT_TRUE(fcp.ok) << fcp.message;
  nle_support::XmlDoc x(support::read(*fcp.path));
  ASSERT_TRUE(x.ok());
  EXPECT_EQ(x.count("//spine/asset-clip"), 3u);
  EXPECT_EQ(x.count("//adjust-transform"), 1u);
  EXPECT_EQ(x.one("//spine/asset-clip[2]/adjust-transform/@scale"), "1.3 1.3");

  auto premiere = ex::write_timeline(ExportKind::PremiereXml, job);
  ASSERT_TRUE(premiere.ok) << premiere.message;
  nle_support::XmlDoc p(support::read(*premiere.path));
  ASSERT_TRUE(p.ok());
  EXPECT_EQ(p.count("/xmeml/sequence/media/video/track/clipitem"), 3u);
  EXPECT_EQ(p.count("//clipitem[2]//parameter[parameterid='scale']/value[.='130']"), 1u);

  auto otio = ex::write_timeline(ExportKind::Otio, job);
  ASSERT_TRUE(otio.ok) << otio.message;
  const std::string text = support::read(*otio.path);
  ASSERT_TRUE(vx_core::json::parse(text));
  // The zoom keys are in the middle clip's metadata, "morvane" → "zoom".
  const auto zoom_at = text.find("\"zoom\"");
  ASSERT_NE(zoom_at, std::string::npos);
  EXPECT_EQ(text.find("\"zoom\"", zoom_at + 1), std::string::npos);
  EXPECT_NE(text.find("1.3", zoom_at), std::string::npos);
}

// The job's zoom reaches the CapCut draft written through the export: the
// main track is cut where the punch jumps and the piece under it carries
// the punch's scale, read back from the draft's own document.
TEST_F(ZoomInExport, APunchReachesTheCapcutDraft) {
  const std::int64_t rate = plan.source_rate.get();
  ASSERT_GE(plan.output_len(), 3 * rate);
  m::Zoom punch;
  punch.key = "punch:1";
  punch.kind = m::Kind::Punch;
  punch.start = rate;
  punch.end = 2 * rate;
  punch.amount_pct = 130;
  punch.keys = {{rate, 1, false, false}, {2 * rate, 0, false, false}};
  auto zooms = std::make_shared<m::Export>();
  zooms->zooms = {punch};
  request.motion = zooms;
  request.kinds = {ExportKind::Capcut};

  const ex::EditorPlaces places = fake_capcut::installed(job.dir.path());
  ex::ExportSteps steps;
  ex::editor_steps(steps, *tools, job.analysis, plan, request, places, nullptr);
  const auto outcomes = ex::export_job(*tools, job.analysis, plan, request, job.profile,
                                       job.dir / "jobs", nullptr, {}, steps);
  ASSERT_EQ(outcomes.size(), 1u);
  const auto& o = outcomes[0];
  ASSERT_EQ(o.kind, ExportKind::Capcut) << o.message;
  ASSERT_TRUE(o.ok && o.path) << o.message;

  std::ifstream in(*o.path / "draft_info.json");
  const auto draft = nlohmann::json::parse(in);
  const auto& segments = draft["tracks"][0]["segments"];
  ASSERT_GT(segments.size(), plan.keeps.size());
  // The other pieces keep the crop's own scale; the punch's pieces take its.
  std::vector<std::int64_t> zoomed;  // their starts, in microseconds
  for (const auto& seg : segments)
    if (std::abs(seg["clip"]["scale"]["x"].get<double>() - 1.3) < 1e-6)
      zoomed.push_back(seg["target_timerange"]["start"].get<std::int64_t>());
  ASSERT_FALSE(zoomed.empty());
  // The first zoomed piece starts where the punch does, within a frame.
  EXPECT_NEAR(static_cast<double>(zoomed.front()), 1e6, 45000.0);
}

}  // namespace export_zoom_test
