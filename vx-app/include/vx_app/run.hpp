#pragma once
// The run of one claimed job through its stages: combining, photos, analysis,
// transcription, retake with the title, planning and verifying. The stages
// themselves live in the pipeline components; the run reaches them through
// `Stages`, which start-up fills with the real ones and tests with stand-ins.

#include <cstdint>
#include <expected>
#include <filesystem>
#include <functional>
#include <memory>
#include <mutex>
#include <optional>
#include <string>
#include <thread>
#include <vector>

#include "vx_app/ai.hpp"
#include "vx_app/cancel.hpp"
#include "vx_app/db.hpp"
#include "vx_app/progress.hpp"
#include "vx_core/json_value.hpp"

namespace vx_app {
class AppCore;
}

namespace vx_app::run {

// A pipeline stage's error, as the stage words it.
struct JobError {
  std::string message;
};

// What analysis hands on: the media's path and BLAKE3, the job folder, the
// warnings, and the stages' own bundle (opaque to the run).
struct Analysis {
  std::string media_path;
  std::string blake3;
  std::filesystem::path job_dir;
  std::vector<std::string> warnings;
  bool is_still = false;
  std::shared_ptr<const void> bundle;
};

struct Transcription {
  std::vector<std::string> warnings;
  std::shared_ptr<const void> data;
};

enum class SeamStatus { Ok, Extended, Flagged };

struct Planned {
  std::vector<std::string> warnings;
  std::vector<SeamStatus> seams;
  std::shared_ptr<const void> plan;
};

using PlanResult = std::expected<Planned, JobError>;
// The plan step `retake` may run beside the title request.
using PlanStep = std::function<PlanResult()>;

struct RetakeOutcome {
  std::string title;
  std::optional<PlanResult> plan;  // none: the plan was not run
};

// Called by analysis once the audio is extracted: the job folder and the
// sample rate of the analysis audio.
using EarlyTranscriptHook = std::function<void(const std::filesystem::path&, std::uint32_t)>;

// What a successful run hands back for finishing the job.
struct RunOutput {
  Analysis analysis;
  Transcription transcription;
  std::vector<std::string> plan_warnings;
  std::uint32_t flagged_seams = 0;
};

// The pipeline as the run and the workers see it.
class Stages {
 public:
  virtual ~Stages() = default;
  virtual std::expected<void, JobError> combine(const std::string& path, const CancelToken& cancel,
                                                StageHook& hook) = 0;
  virtual std::expected<void, JobError> photos(const std::string& path, StageHook& hook) = 0;
  virtual std::expected<Analysis, JobError> analyze(const std::string& path,
                                                    const CancelToken& cancel, StageHook& hook,
                                                    const EarlyTranscriptHook& early) = 0;
  virtual std::expected<Transcription, JobError> transcribe(const Analysis& analysis,
                                                            const CancelToken& cancel,
                                                            StageHook& hook, bool clips_project,
                                                            std::int64_t job_id) = 0;
  // The retake stage and the title; with serial import off it runs
  // `plan_step` beside the title request.
  virtual std::expected<RetakeOutcome, JobError> retake(const Analysis& analysis,
                                                        const Transcription& transcription,
                                                        const CancelToken& cancel, StageHook& hook,
                                                        bool serial_import,
                                                        const PlanStep& plan_step) = 0;
  virtual PlanResult plan(const Analysis& analysis, std::uint32_t pause_ms) = 0;
  // The cloud transcription of a clips project's long video, started early.
  virtual void prefetch_transcript(const std::filesystem::path& job_dir, std::uint32_t rate,
                                   const CancelToken& cancel, std::int64_t job_id) = 0;
  // Starts face detection on a thread of its own when it is wanted.
  virtual void start_faces(const Analysis&) {}
  // The job summary stored when the job finishes.
  virtual vx_core::json::Value summary(const RunOutput& output) = 0;
  // Makes a clip cut from a long video; a message when that fails.
  virtual std::optional<std::string> run_clip(const db::JobRow& row, const CancelToken& cancel) = 0;
  // Why a finished job's saved analysis is out of date; none when current.
  virtual std::optional<vx_core::json::Value> stale(const db::JobRow&) { return std::nullopt; }
  // Starts the local recogniser ahead of its first use, when it is switched
  // on and installed.
  virtual void warm_recogniser() {}
  // Makes a finished job's review extras (edited preview, feature states)
  // before the user opens it.
  virtual void prepare_review(std::int64_t /*job_id*/, const Analysis&) {}
  // Lets a multi-part project go on once one of its parts has ended.
  virtual void continue_project(std::int64_t /*project_id*/) {}
  // Starts a video's style (a look, the reel, the corner or explainer
  // layout); the reason when it cannot.
  virtual std::expected<void, std::string> start_style(std::int64_t /*job_id*/,
                                                       const std::string& style) {
    return std::unexpected("no style can be started for " + style);
  }
};

// The early-transcription slot: at most one thread per run, waited for after
// analysis. A jthread, so that a run that ends early still waits for it.
struct EarlySlot {
  std::mutex mutex;
  std::optional<std::jthread> thread;
  std::vector<std::jthread> unwatched;  // replaced handles, joined when the slot ends
};

// Runs the stages in order; never finishes or fails the row itself.
std::expected<RunOutput, JobError> run_job(AppCore& core, const std::string& path,
                                           const CancelToken& cancel, StageHook& hook,
                                           EarlySlot& early_slot, std::int64_t job_id,
                                           bool serial_import,
                                           std::shared_ptr<const ai::Waiting> waiting);

}  // namespace vx_app::run
