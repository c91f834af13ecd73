#pragma once
// The edit as an xmeml (version 5) sequence for Premiere Pro and DaVinci
// Resolve: a video track of clip items, a track per overlay movie, a track
// per audio channel and two tracks per lane of sound effects.

#include <expected>

#include "vx_core/schema/plan.hpp"
#include "vx_nle/nle.hpp"

namespace vx_nle::xmeml {

using vx_core::schema::plan::EditPlan;

std::expected<Written, NleError> xmeml(const EditPlan& plan, const MediaInfo& media,
                                       const TimelineInput& input);

}  // namespace vx_nle::xmeml
