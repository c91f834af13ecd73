#pragma once
// The edit as a Final Cut Pro XML document: formats and assets of every
// source, sound and overlay, and one project whose spine holds the clips and
// gaps, with zoom keys as transform keyframes and overlays and sounds as
// connected clips.

#include <cstdint>
#include <expected>
#include <string>

#include "vx_core/schema/plan.hpp"
#include "vx_nle/nle.hpp"

namespace vx_nle::fcpxml {

using vx_core::schema::plan::EditPlan;

// Version "1.11".
std::expected<Written, NleError> fcpxml(const EditPlan& plan, const MediaInfo& media,
                                        const TimelineInput& input);
// Version "1.13" when `v113` is set, else "1.11".
std::expected<Written, NleError> fcpxml_version(const EditPlan& plan, const MediaInfo& media,
                                                const TimelineInput& input, bool v113);

// "5s" for 5/1, "1001/30000s" otherwise.
std::string fcp_time(std::int64_t num, std::int64_t den);

// Final Cut's colour-space name for a stream's colour description.
std::string colour_space(const vx_core::schema::media::ColorInfo& color);

}  // namespace vx_nle::fcpxml
