// One claimed job through its stages, in order. The run never finishes or
// fails the row itself: the worker does that with what the run returns.

#include <fmt/format.h>

#include "core/threads.hpp"
#include "vx_app/app_core.hpp"
#include "vx_app/settings/settings_store.hpp"
#include "vx_core/log.hpp"
#include "vx_core/timing.hpp"
#include "vx_jobs/cache.hpp"
#include "vx_jobs/motion.hpp"

namespace vx_app::run {
namespace {

bool is_clips_project(AppCore& core, std::int64_t job_id) {
  auto row = core.db().get(job_id);
  return row && *row && (*row)->kind == "clips";
}

PlanResult plan_with_settings(AppCore& core, const Analysis& analysis) {
  auto span = vx_core::timing::span("plan + seam verify");
  auto settings = core.settings_get();
  return core.config().stages->plan(analysis, settings::pause_ms_or_default(settings));
}

// Face detection is wanted unless the user switched the video's motion off;
// a video never seen by the motion editor counts as on.
bool faces_wanted(const Analysis& analysis) {
  if (analysis.job_dir.empty()) return true;
  auto review = vx_jobs::cache::JobDir::at(analysis.job_dir).user_stage("review");
  return vx_jobs::motion::load_edits(review).enabled.value_or(true);
}

// The early transcription of a clips project's long video, started as soon
// as its audio is extracted so that it overlaps the acoustic analysis.
void start_early_transcript(AppCore& core, const std::filesystem::path& job_dir, std::uint32_t rate,
                            const CancelToken& cancel, std::int64_t job_id, EarlySlot& slot) {
  auto row = core.db().get(job_id);
  if (!row || !*row || (*row)->kind != "clips") return;
  // Settings that cannot be read count as local-only: nothing goes out.
  auto settings = core.settings_get();
  if (!settings || settings->local_only) return;
  std::error_code ec;
  if (std::filesystem::exists(job_dir / "transcribe" / "transcript.json", ec)) return;
  std::string label = vx_core::timing::job();
  std::jthread thread([&core, job_dir, rate, cancel, job_id, label] {
    vx_core::timing::set_job(label);
    try {
      core.config().stages->prefetch_transcript(job_dir, rate, cancel, job_id);
    } catch (...) {
      vx_core::log::emit(vx_core::log::Level::Info, "vx_app",
                         "clips: the early transcription: " + panic_text(std::current_exception()));
    }
  });
  std::lock_guard lock(slot.mutex);
  // A handle already there is replaced; that thread goes on unwatched.
  if (slot.thread) slot.unwatched.push_back(std::move(*slot.thread));
  slot.thread = std::move(thread);
}

}  // namespace

std::expected<RunOutput, JobError> run_job(AppCore& core, const std::string& path,
                                           const CancelToken& cancel, StageHook& hook,
                                           EarlySlot& early_slot, std::int64_t job_id,
                                           bool serial_import,
                                           std::shared_ptr<const ai::Waiting> waiting) {
  ai::WaitingScope scope(std::move(waiting));
  Stages& stages = *core.config().stages;

  if (auto r = stages.combine(path, cancel, hook); !r) return std::unexpected(r.error());
  if (auto r = stages.photos(path, hook); !r) return std::unexpected(r.error());
  EarlyTranscriptHook early = [&](const std::filesystem::path& dir, std::uint32_t rate) {
    start_early_transcript(core, dir, rate, cancel, job_id, early_slot);
  };
  auto analysis = stages.analyze(path, cancel, hook, early);
  if (!analysis) return std::unexpected(analysis.error());
  {
    // The handle is taken out under the lock and waited for outside it: the
    // early transcription talks to the network, and no lock waits on that.
    std::optional<std::jthread> early;
    {
      std::lock_guard lock(early_slot.mutex);
      early.swap(early_slot.thread);
    }
    if (early) early->join();
  }

  const bool clips = is_clips_project(core, job_id);
  // A Clips project's long video is heard by the cloud recogniser alone.
  if (!clips && core.profile().transcribe.whisperx) core.whisperx_ready(true, job_id, cancel);
  auto transcription = stages.transcribe(*analysis, cancel, hook, clips, job_id);
  if (!transcription) return std::unexpected(transcription.error());
  // A clips project is not edited itself: its clips are made from it.
  if (is_clips_project(core, job_id)) {
    return RunOutput{std::move(*analysis), std::move(*transcription), {}, 0};
  }

  if (!serial_import && !analysis->is_still && core.face_tracking.load() &&
      faces_wanted(*analysis)) {
    stages.start_faces(*analysis);
  }
  PlanStep plan_step = [&]() {
    auto planned = plan_with_settings(core, *analysis);
    if (planned) core.prepare_after_plan(job_id, *analysis);
    return planned;
  };
  auto retake = stages.retake(*analysis, *transcription, cancel, hook, serial_import, plan_step);
  if (!retake) return std::unexpected(retake.error());
  if (auto saved = core.db().set_auto_title(job_id, retake->title); !saved) {
    vx_core::log::emit(
        vx_core::log::Level::Warn, "vx_app",
        fmt::format("saving the title: {}", AppError::database(saved.error()).text()),
        {{"job", std::to_string(job_id)}});
  }
  core.emit_job(job_id);

  hook("planning", 0.0f);
  PlanResult planned =
      retake->plan ? std::move(*retake->plan) : plan_with_settings(core, *analysis);
  if (!planned) return std::unexpected(planned.error());
  hook("planning", 1.0f);
  hook("verifying", 0.0f);
  auto flagged = std::count(planned->seams.begin(), planned->seams.end(), SeamStatus::Flagged);
  hook("verifying", 1.0f);
  return RunOutput{std::move(*analysis), std::move(*transcription), std::move(planned->warnings),
                   static_cast<std::uint32_t>(flagged)};
}

}  // namespace vx_app::run
