// The whole pipeline through the job worker: a video of espeak-ng speech with
// a line said twice, a filler and long pauses over a generated picture is
// added to a real job store; the loopback cloud recogniser and the loopback
// AI service answer; the job reaches review with a plan that keeps every
// word of the last take and drops the first take, the filler and the pauses.
// It leaves its title and visual track in the job folder and counts as
// current. Run again, it asks neither service anything.

#include <gtest/gtest.h>

#include <mutex>

#include "core_support.hpp"
#include "talk_fixture.hpp"
#include "vx_app/estimate.hpp"
#include "vx_app/pipeline.hpp"
#include "vx_pipeline/plan_stage.hpp"
#include "vx_pipeline/review.hpp"
#include "vx_jobs/title.hpp"
#include "vx_jobs/transcribe.hpp"
#include "vx_jobs/visual.hpp"

namespace pipeline_test {

namespace fs = std::filesystem;
using vx_app::testing::eventually;
using namespace vx_app::testing::talk;

std::int64_t overlap(std::int64_t a0, std::int64_t a1, std::int64_t b0, std::int64_t b1) {
  return std::max<std::int64_t>(0, std::min(a1, b1) - std::max(a0, b0));
}

// How much of [a, b) the keeps hold.
std::int64_t kept_of(const std::vector<vx_core::schema::plan::Keep>& keeps, std::int64_t a,
                     std::int64_t b) {
  std::int64_t n = 0;
  for (const auto& k : keeps) n += overlap(a, b, k.a_in.value, k.a_out.value);
  return n;
}

TEST(Pipeline, AJobReachesReviewWithItsRetakeAndPausesCutAndARerunPaysForNothing) {
  vx_app::testing::TempDir dir;
  const Talk talk = record_talk(dir.path());
  Services services(talk);
  auto& recogniser = services.recogniser;
  auto& ai = services.ai;
  auto& door = services.door;
  auto& door_mutex = services.door_mutex;
  auto setup = services.setup(dir.path());
  const auto profile = setup.profile;

  auto emitter = std::make_shared<vx_app::testing::RecordingEmitter>();
  vx_app::CoreConfig config =
      vx_app::testing::config_in(dir / "data" / "jobs.sqlite", dir / "cache");
  const auto stages = vx_app::pipeline::make_stages(std::move(setup));
  config.stages = stages;
  auto core = vx_app::AppCore::create(std::move(config), emitter);
  ASSERT_TRUE(core) << core.error().text();
  auto id = (*core)->db().insert(talk.video.string(), talk.video.string(), "talk.mp4", 1);
  ASSERT_TRUE(id && *id);
  (*core)->start_workers();
  (*core)->wake_workers();

  // A run is over once the worker has sent the job's state after it: the
  // row says so a moment before, and a run's last event arriving after the
  // next run was counted from would pass for that run's end.
  auto ended = [&](const std::vector<vx_app::testing::Event>& events) {
    return std::any_of(events.begin(), events.end(), [&](const vx_app::testing::Event& e) {
      const auto state = vx_app::testing::state_of(e);
      return e.name == "job://state" && vx_app::testing::job_of(e) == **id &&
             (state == "ready_for_review" || state == "failed");
    });
  };
  ASSERT_TRUE(emitter->wait(ended, std::chrono::seconds(120)));
  auto row = **(*core)->db().get(**id);
  ASSERT_EQ(row.state, "ready_for_review") << row.error.value_or("");
  ASSERT_TRUE(row.blake3);
  EXPECT_EQ(recogniser.seen(), 1);
  const auto asked = ai.seen().size();
  EXPECT_GE(asked, 1u);

  // The stored plan, as review reads it back.
  auto analysis = vx_jobs::review::load_cached(vx_jobs::cache::JobDir(dir / "cache", *row.blake3));
  ASSERT_TRUE(analysis) << analysis.error().message();
  auto planned = vx_jobs::plan::plan_job(*analysis, profile, 120);
  ASSERT_TRUE(planned) << planned.error().message();
  const auto& keeps = planned->plan.keeps;
  ASSERT_FALSE(keeps.empty());
  for (const auto& w : talk.words) {
    const std::int64_t kept = kept_of(keeps, w.start, w.end);
    if (w.role == Spoken::Kept)
      EXPECT_EQ(kept, w.end - w.start) << "\"" << w.text << "\" at " << w.start;
    else
      EXPECT_EQ(kept, 0) << "\"" << w.text << "\" at " << w.start;
  }
  // Of each long pause at most the pacing and the edges' margins remain.
  for (auto [a, b] : talk.pauses) EXPECT_LT(kept_of(keeps, a, b), kRate * 7 / 10) << a;
  // At the tightest pacing and a relaxed one as well, every kept word keeps
  // its start ("thank" begins quietly) and no join is flagged: the long
  // silence before the first take is no clipped tail.
  for (std::uint32_t pacing : {20u, 220u}) {
    auto paced = vx_jobs::plan::plan_job(*analysis, profile, pacing);
    ASSERT_TRUE(paced) << paced.error().message();
    for (const auto& w : talk.words) {
      if (w.role != Spoken::Kept) continue;
      EXPECT_EQ(kept_of(paced->plan.keeps, w.start, w.end), w.end - w.start)
          << "\"" << w.text << "\" at " << w.start << ", pacing " << pacing;
    }
    for (const auto& seam : paced->plan.seams)
      EXPECT_NE(seam.status, vx_core::schema::plan::SeamStatus::Flagged) << "pacing " << pacing;
  }

  // The title the service gave, kept for the row and the folder alike.
  const vx_jobs::cache::JobDir job(dir / "cache", *row.blake3);
  const auto title = vx_jobs::title::load_title(job.path());
  ASSERT_TRUE(title);
  EXPECT_EQ(title->from, vx_jobs::title::kFromClaude);
  EXPECT_EQ(row.title, title->title);
  // Vision is off by default: the track says so rather than being missing.
  const auto visual = vx_jobs::visual::load_visual(job.path());
  ASSERT_TRUE(visual);
  EXPECT_FALSE(visual->track.available);
  EXPECT_EQ(visual->track.note, vx_jobs::visual::kSwitchedOff);
  // Everything was just made under the current rules.
  auto shown = (*core)->get_job(**id);
  ASSERT_TRUE(shown);
  EXPECT_EQ(shown->stale, std::nullopt);
  // Had it no title yet, the title alone would be offered again.
  auto untitled = *shown;
  untitled.title.reset();
  const auto judged = stages->stale(untitled);
  ASSERT_TRUE(judged);
  ASSERT_TRUE(judged->find("reason"));
  EXPECT_EQ(judged->find("reason")->as_string(), "no title yet");
  // Naming it again is priced by the title request over its words.
  auto words = vx_jobs::transcribe::load_transcript_in(job.path());
  ASSERT_TRUE(words);
  std::uint64_t length = words->transcript.words.size();
  for (const auto& w : words->transcript.words) length += w.text.size();
  const auto* estimate = judged->find("estimate");
  ASSERT_TRUE(estimate);
  EXPECT_EQ(*estimate->find("tokens"), vx_core::json::Value(vx_app::estimate::title_cap(length)));
  EXPECT_EQ(*estimate->find("paid"), vx_core::json::Value(true));

  // Run again: every stage finds its stored result and nobody is asked.
  auto finished_runs = [&](const std::vector<vx_app::testing::Event>& events) {
    return std::count_if(events.begin(), events.end(), [&](const vx_app::testing::Event& e) {
      return e.name == "job://state" && vx_app::testing::job_of(e) == **id &&
             vx_app::testing::state_of(e) == "ready_for_review";
    });
  };
  const auto before = finished_runs(emitter->events());
  const auto retried = (*core)->retry_job(**id, std::nullopt);
  ASSERT_TRUE(retried) << retried.error().text();
  ASSERT_TRUE(emitter->wait([&](const auto& events) { return finished_runs(events) > before; },
                            std::chrono::seconds(120)));
  EXPECT_EQ(recogniser.seen(), 1);
  EXPECT_EQ(ai.seen().size(), asked);

  // With the services closed, a Clips project's long video keeps the
  // transcript it has: nobody is asked and the project is ready again.
  {
    std::lock_guard lock(door_mutex);
    door.transcription = {vx_app::access::Door::Off, "", "local-only mode"};
    door.ai = door.transcription;
  }
  ASSERT_TRUE((*core)->db().set_kind(**id, "clips"));
  const auto clips_before = finished_runs(emitter->events());
  const auto clips_retried = (*core)->retry_job(**id, "retake");
  ASSERT_TRUE(clips_retried) << clips_retried.error().text();
  ASSERT_TRUE(
      emitter->wait([&](const auto& events) { return finished_runs(events) > clips_before; },
                    std::chrono::seconds(120)));
  EXPECT_EQ(recogniser.seen(), 1);

  // A transcription that must run again asks nobody and says why the job
  // could not go on.
  ASSERT_TRUE((*core)->retry_job(**id, "transcribing"));
  ASSERT_TRUE(eventually(
      [&] {
        auto r = (*core)->db().get(**id);
        return r && *r && (*r)->state == "failed";
      },
      std::chrono::seconds(120)));
  const auto failed = **(*core)->db().get(**id);
  EXPECT_EQ(failed.failed_stage, "transcribing");
  EXPECT_NE(failed.error.value_or("").find("Transcription needed: local-only mode."),
            std::string::npos)
      << failed.error.value_or("");
  EXPECT_EQ(recogniser.seen(), 1);
  EXPECT_EQ(ai.seen().size(), asked);
}

}  // namespace pipeline_test
