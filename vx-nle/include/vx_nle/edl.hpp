#pragma once
// The edit as a CMX3600 edit decision list: one cut event per clip, source
// and record timecode at the timeline's nominal rate, drop frame for NTSC 30
// and 60.

#include <cstdint>
#include <expected>
#include <optional>
#include <string>

#include "vx_core/schema/plan.hpp"
#include "vx_nle/nle.hpp"

namespace vx_nle::edl {

using vx_core::schema::plan::EditPlan;

struct TimecodeRate {
  std::int64_t fps = 25;  // nominal frames per second, 1 to 100
  bool drop_frame = false;
  // "hh:mm:ss:ff" (";" before the frames in drop frame); none outside 0 to 24 hours.
  std::optional<std::string> timecode(std::int64_t frame) const;
};

std::expected<Written, NleError> edl(const EditPlan& plan, const MediaInfo& media,
                                     const TimelineInput& input);

}  // namespace vx_nle::edl
