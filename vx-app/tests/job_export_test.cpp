// Real exports of a reviewed job through the application core: the export
// command hands the task to a render worker, whose driver plans the analysed
// talking video (espeak-ng speech over a generated picture) and renders it;
// ffprobe measures what was written. The failures of the preparation end
// the job back in review with their message.

#include <gtest/gtest.h>

#include "analysed_job.hpp"
#include "core_support.hpp"
#include "probed_streams.hpp"
#include "vx_app/settings_store.hpp"
#include "vx_core/json.hpp"
#include "vx_core/log.hpp"
#include "vx_jobs/plan_stage.hpp"
#include "vx_jobs/retake_stage.hpp"

namespace job_export_test {

using namespace vx_app;
using namespace vx_app::testing;
namespace fs = std::filesystem;
using vx_jobs::export_::ExportKind;

using probed_streams::probe;
using probed_streams::Stream;

// A job store whose cache holds one copy of the analysed video, its row
// finished and waiting for review.
class JobExports : public ::testing::Test {
 public:  // the cases of a table reach it through a reference
  void start(bool with_tools = true) {
    // A fresh store for every start.
    CoreConfig config =
        config_in(dir_ / ("vantrel-" + std::to_string(++starts_) + ".sqlite"), job_.dir.path());
    config.stages = std::make_shared<StandInStages>(job_.dir.path());
    if (with_tools) {
      auto tools = vx_media::sidecar::Sidecar::locate();
      ASSERT_TRUE(tools) << tools.error().message();
      config.tools = std::move(*tools);
    }
    auto core = AppCore::create(std::move(config), emitter_);
    ASSERT_TRUE(core) << core.error().text();
    core_ = *core;
  }
  // The row of the analysed video, finished under `key` (the copied job
  // folder when none is given).
  std::int64_t reviewed(std::optional<std::string> key = std::nullopt) {
    const std::string path = job_.analysis.media.path.string();
    auto id = **core_->db().insert(path, path, "talk.mp4", 1);
    EXPECT_TRUE(core_->db().finish(id, key.value_or(job_.folder().filename().string()), Value()));
    return id;
  }
  void retakes_found() {
    ASSERT_TRUE(
        vx_jobs::retake::retake_stage_with(job_.analysis, job_.profile, job_.transcript, {}));
  }
  // Exports the job and waits for the render worker to finish it.
  db::JobRow exported(std::int64_t id, const std::vector<ExportKind>& kinds,
                      const std::vector<std::string>& without = {}) {
    core_->start_workers();
    auto started = core_->export_jobs({id}, kinds, out(), "Launch", {{id, without}});
    EXPECT_TRUE(started) << started.error().text();
    EXPECT_TRUE(emitter_->wait(
        [](const std::vector<Event>& events) {
          return std::any_of(events.begin(), events.end(),
                             [](const Event& e) { return e.name == "export://done"; });
        },
        std::chrono::minutes(3)));
    return **core_->db().get(id);
  }
  fs::path out() const { return dir_ / "out"; }

  analysed_job::Job job_;
  TempDir dir_;
  int starts_ = 0;
  std::shared_ptr<RecordingEmitter> emitter_ = std::make_shared<RecordingEmitter>();
  std::shared_ptr<AppCore> core_;
};

TEST_F(JobExports, AReviewedJobBecomesASocialMp4InTheFrameOfItsSettings) {
  start();
  retakes_found();
  // The frame comes from the settings that apply to the job's view.
  auto s = settings::load(core_->db());
  ASSERT_TRUE(s);
  s->aspect = vx_core::aspect::Aspect::Portrait4x5;
  ASSERT_TRUE(settings::save(core_->db(), *s));
  auto id = reviewed();

  vx_core::log::Capture logs("info");
  auto row = exported(id, {ExportKind::Social}, {"music"});
  EXPECT_EQ(row.state, "done");
  ASSERT_TRUE(row.exports);
  const auto& outcomes = row.exports->find("outcomes")->as_array();
  ASSERT_EQ(outcomes.size(), 1u);
  const Value& social = outcomes[0];
  EXPECT_EQ(*social.find("kind"), Value("social"));
  EXPECT_EQ(*social.find("ok"), Value(true)) << vx_core::json::write(social);
  const fs::path file = out() / "Launch.mp4";
  EXPECT_EQ(*social.find("path"), Value(file.string()));
  EXPECT_TRUE(social.find("warnings")->is_array());
  EXPECT_EQ(*emitter_->named("export://done")[0].payload.find("ok"), Value(true));

  // The planned edit's length, at the pacing of the settings.
  auto planned =
      vx_jobs::plan::plan_job(job_.analysis, job_.profile, settings::pause_cap_ms(s->pacing));
  ASSERT_TRUE(planned) << planned.error().message();
  const auto& plan = planned->plan;
  const double seconds =
      static_cast<double>(plan.output_len()) / static_cast<double>(plan.source_rate.get());
  const double frame = 1.0 / 25;
  auto streams = probe(*core_->config().tools, file);
  ASSERT_EQ(streams.size(), 2u);
  const Stream& picture = streams[0].type == "video" ? streams[0] : streams[1];
  const Stream& sound = streams[0].type == "audio" ? streams[0] : streams[1];
  EXPECT_EQ(picture.codec, "h264");
  EXPECT_EQ(sound.codec, "aac");
  EXPECT_EQ(picture.width, 1080);
  EXPECT_EQ(picture.height, 1350);
  EXPECT_NEAR(static_cast<double>(picture.frames), seconds * 25, 1.5);
  EXPECT_NEAR(picture.seconds, seconds, 1.5 * frame);
  EXPECT_NEAR(sound.seconds, picture.seconds, 1.5 * frame);

  // The person's choice to leave parts out is noted once.
  int noted = 0;
  for (const auto& r : logs.records()) {
    if (r.message != "exported without these parts (the person's choice)") continue;
    ++noted;
    ASSERT_TRUE(r.field("without"));
    EXPECT_EQ(*r.field("without"), R"(["music"])");
    EXPECT_EQ(*r.field("job"), std::to_string(id));
  }
  EXPECT_EQ(noted, 1);

  // The render's progress reached the row's events, ending whole.
  auto progress = emitter_->named("export://progress");
  ASSERT_FALSE(progress.empty());
  EXPECT_EQ(*progress.back().payload.find("kind"), Value("social"));
  EXPECT_DOUBLE_EQ(progress.back().payload.find("total_pct")->as_float(), 1.0);
}

// Each failure of the preparation stops the export before anything is
// written and returns the job to review with the failure's own text.
TEST_F(JobExports, APreparationThatFailsReturnsTheJobToReviewWithItsMessage) {
  struct Case {
    std::string name;
    bool tools = true;
    std::function<std::int64_t(JobExports&)> job;
    std::function<std::string(JobExports&)> message;
  };
  const std::vector<Case> cases = {
      {"the job folder is gone", true, [](JobExports& t) { return t.reviewed("gone"); },
       [](JobExports& t) {
         return "[review] " + (t.job_.dir / "jobs" / "gone" / "probe" / "media.json").string() +
                ": reading cache";
       }},
      {"the plan cannot be made", true, [](JobExports& t) { return t.reviewed(); },
       [](JobExports& t) {
         // Without retake decisions there is nothing to plan from.
         auto planned = vx_jobs::plan::plan_job(t.job_.analysis, t.job_.profile, 20);
         return planned ? std::string("(planned)") : planned.error().message();
       }},
      {"the video's options do not read", true,
       [](JobExports& t) {
         t.retakes_found();
         auto id = t.reviewed();
         EXPECT_TRUE(t.core_->db().set_options(id, "{\"captions\": "));
         return id;
       },
       [](JobExports&) { return std::string("this video's options couldn't be read: "); }},
      {"the media tools are missing", false, [](JobExports& t) { return t.reviewed(); },
       [](JobExports&) {
         return std::string(
             "The media tools (ffmpeg and ffprobe) weren't found, so nothing can be exported.");
       }},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    core_.reset();
    emitter_->clear();
    start(c.tools);
    auto id = c.job(*this);
    auto row = exported(id, {ExportKind::Social, ExportKind::Prores});

    EXPECT_EQ(row.state, "ready_for_review");
    ASSERT_TRUE(row.exports);
    const auto& outcomes = row.exports->find("outcomes")->as_array();
    ASSERT_EQ(outcomes.size(), 1u);
    EXPECT_TRUE(outcomes[0].find("kind")->is_null());
    EXPECT_EQ(*outcomes[0].find("ok"), Value(false));
    const std::string expected = c.message(*this);
    EXPECT_TRUE(outcomes[0].find("message")->as_string().starts_with(expected))
        << outcomes[0].find("message")->as_string() << "\nexpected: " << expected;
    EXPECT_FALSE(fs::exists(out() / "Launch.mp4"));
    EXPECT_EQ(*emitter_->named("export://done")[0].payload.find("ok"), Value(false));
  }
}

}  // namespace job_export_test
