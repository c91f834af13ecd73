#pragma once
// The visual stage: what the vision helper saw in the picture, kept as the
// job's visual track under the key of the media and the vision parameters.
// It is off unless the profile's vision section enables it, and a missing or
// failing helper never fails the job: the track then says why there is no
// analysis.

#include <cstdint>
#include <expected>
#include <filesystem>
#include <functional>
#include <optional>

#include "vx_core/profile.hpp"
#include "vx_core/rational.hpp"
#include "vx_core/schema/media.hpp"
#include "vx_core/schema/visual.hpp"
#include "vx_pipeline/analysis.hpp"
#include "vx_vision/events.hpp"
#include "vx_vision/helper.hpp"

namespace vx_jobs::visual {

// What the stage takes of the vision and motion modules; the application
// hands them over, a test its own.
struct VisionRoutines {
  std::function<std::expected<vx_vision::Observation, vx_vision::VisionError>(
      const std::filesystem::path& video, std::uint32_t samples_per_second,
      const std::function<bool()>& cancelled)>
      observe = vx_vision::observe;
  // The visual events and face share of an observation sampled at `hz`.
  std::function<vx_vision::Events(const vx_vision::Observation&, std::uint32_t hz,
                                  const vx_core::profile::VisionParams&)>
      events;
  // Keeps the face boxes seen for the motion zooms; its failure is ignored.
  std::function<void(const analyze::Analysis&, const vx_vision::Observation&)> save_faces;
};

// `keep_going` answers false once the job is cancelled.
std::expected<vx_core::schema::visual::VisualTrack, analyze::JobError> visual_stage(
    const analyze::Analysis& analysis, const vx_core::profile::Profile& profile,
    const std::function<bool()>& keep_going, const VisionRoutines& routines);

// The sample at the first audio stream's rate of a time in seconds of video
// time, never below 0; none without audio or when it does not fit.
std::optional<std::int64_t> sample_at(const vx_core::schema::media::MediaInfo& media,
                                      vx_core::rational::Rational t,
                                      vx_core::rational::Rounding mode);

}  // namespace vx_jobs::visual
