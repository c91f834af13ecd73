#pragma once
// Making the edited preview the review plays: the finished file for the
// plan's key when it is there, else one assembled from cached segment
// renders, else an earlier preview of the same plan with only its changed
// transitions rendered again, else a full render.

#include <chrono>
#include <cstdint>
#include <expected>
#include <filesystem>
#include <functional>
#include <memory>
#include <vector>

#include "vx_core/profile.hpp"
#include "vx_core/schema/plan.hpp"
#include "vx_pipeline/analysis.hpp"
#include "vx_pipeline/plan_stage.hpp"
#include "vx_media/sidecar.hpp"
#include "vx_render/segments.hpp"
#include "vx_render/transitions.hpp"

namespace vx_jobs::edited_preview {

// One request for a preview. Everything is borrowed for the call.
struct Request {
  const vx_media::sidecar::Sidecar* tools = nullptr;
  const analyze::Analysis* job = nullptr;
  const vx_core::schema::plan::EditPlan* plan = nullptr;
  const vx_core::profile::Profile* profile = nullptr;
  // Moved by the caller while the segments render; they render near it first.
  std::shared_ptr<const vx_render::segments::Playhead> playhead;
  const vx_media::sidecar::CancelToken* cancel = nullptr;
  std::function<void(float)> progress;
  std::function<void(const vx_render::segments::PreviewReady&)> observer;
};

// The finished preview's path ("preview/edited_{key}.mp4"); every error's
// stage is "preview". Blocks until the preview exists or every way failed.
// Calls must not overlap for one job.
std::expected<std::filesystem::path, analyze::JobError> ensure_at(const Request& request);

// The edit's sound as "final_audio.wav" in `work`, with its length in
// sample frames.
struct FinalAudio {
  std::filesystem::path path;
  std::uint64_t frames = 0;
};
std::expected<FinalAudio, analyze::JobError> final_audio(
    const vx_media::sidecar::Sidecar& tools, const analyze::Analysis& job,
    const vx_media::sidecar::CancelToken* cancel, const vx_core::schema::plan::EditPlan& plan,
    const vx_core::profile::Profile& profile, const std::filesystem::path& work);

// What the assembly of cached segments is given besides the request.
struct SegmentInputs {
  const plan::FrameGrid* grid = nullptr;
  std::vector<vx_render::transitions::Transition> transitions;
  FinalAudio audio;
  std::chrono::steady_clock::time_point audio_started;
  std::filesystem::path preview_folder;
  std::filesystem::path output;
  std::filesystem::path work;
};
struct FromSegments {
  vx_render::segments::Assembled assembled;
  std::uint64_t audio_ms = 0;  // from the start of the final audio to the assembly
};
std::expected<FromSegments, analyze::JobError> from_segments(const Request& request,
                                                             const SegmentInputs& inputs);

// What makes cached segment renders specific to this source.
std::string segment_salt(const analyze::Analysis& job, const vx_core::schema::plan::EditPlan& plan);

}  // namespace vx_jobs::edited_preview
