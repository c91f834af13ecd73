#pragma once
// The retake decisions as the planner and the review take them: cut requests
// in samples with their labels, evidence lines and tiers, and the long
// passages the AI edit flagged but kept, offered again as possible retakes.

#include <cstdint>
#include <span>
#include <string>
#include <vector>

#include "vx_core/schema/transcript.hpp"
#include "vx_jobs/retake_findings.hpp"
#include "vx_plan/planner.hpp"
#include "vx_retake/result.hpp"

namespace vx_jobs::retake {

// The cut requests of every cutting range, in the result's range order.
std::vector<vx_plan::planner::CutRequest> requests(
    const vx_core::schema::transcript::Transcript& transcript,
    const vx_retake::RetakeResult& result);

// Why the words `first`..`last` are cut as `label`, and whether the signs
// are strong enough to cut without asking.
Evidence evidence(std::span<const vx_core::schema::transcript::Word> words,
                  const vx_retake::RetakeResult& result, std::uint32_t first, std::uint32_t last,
                  vx_retake::Label label);

// The flagged long passages whose words the plan still keeps whole; `kept`
// holds one flag per word position.
std::vector<PossibleRetake> possible_retakes(
    std::span<const vx_core::schema::transcript::Word> words, const vx_retake::RetakeResult& result,
    const std::vector<bool>& kept);

}  // namespace vx_jobs::retake
