#pragma once
// The real pipeline behind `run::Stages`: analysis, transcription, the visual
// stage, retake detection, the title and planning from the job modules, and
// the staleness of a finished job's results, with the tools, profile and
// services start-up hands them.

#include <filesystem>
#include <functional>
#include <memory>
#include <optional>
#include <string>

#include "vx_app/accounts/access.hpp"
#include "vx_app/run.hpp"
#include "vx_core/profile.hpp"
#include "vx_pipeline/analysis.hpp"
#include "vx_pipeline/retake_stage.hpp"
#include "vx_jobs/title.hpp"
#include "vx_pipeline/transcribe_stage.hpp"
#include "vx_pipeline/visual_stage.hpp"
#include "vx_media/sidecar.hpp"
#include "vx_retake/client.hpp"

namespace vx_app::pipeline {

// How retake detection reaches the AI service: the caller's settings and
// the transport every request goes through.
struct AiAccess {
  vx_retake::client::AiContext context;  // its transport is set from `transport`
  std::shared_ptr<vx_retake::client::JsonTransport> transport;
};

// The title a job is given after its retake decisions.
using TitleStep = std::function<vx_jobs::title::TitleFile(
    const vx_jobs::analyze::Analysis&, const vx_jobs::transcribe::TranscriptFile&,
    const vx_retake::RetakeResult&)>;

struct Setup {
  vx_media::sidecar::Sidecar tools;
  std::filesystem::path cache_root;
  vx_core::profile::Profile profile;
  std::filesystem::path vad_model;
  vx_jobs::transcribe::TranscribeSetup transcribe;
  std::optional<AiAccess> ai;
  std::shared_ptr<vx_jobs::retake::RemoteAi> relay;
  std::optional<std::string> no_ai_reason;  // why AI is off ("local-only mode")
  // What the visual stage takes of the vision helper; the stage itself stays
  // off until the profile's vision section enables it.
  vx_jobs::visual::VisionRoutines visual;
  // Unset: the title stage, through the AI access when there is one.
  TitleStep title;
  // The AI model the settings name, which the staleness estimate prices;
  // unset: the AI access's model, or the settings' default.
  std::function<std::string()> estimate_model;
  // The doors to the paid services and the settings the stages need, asked
  // at each transcription and retake (the core's `job_access`); unset: the
  // transcription and AI set-ups above as given.
  std::function<access::JobAccess()> access;
};

std::shared_ptr<run::Stages> make_stages(Setup setup);

// The job-module bundles behind the run's opaque ones.
const vx_jobs::analyze::Analysis& analysis_of(const run::Analysis& analysis);
const vx_jobs::transcribe::TranscriptFile& transcript_of(const run::Transcription& transcription);

}  // namespace vx_app::pipeline
