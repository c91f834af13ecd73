#pragma once
// The JSON form of retake results. Every record skips unknown keys. A result
// writes "llm_model" and "prompt_version" as null when none, "rules_ranges"
// and "suggest_spans" always, and "llm_ranges", "takes" and "visual_words"
// only when not empty; its array form may end after "usage".

#include <expected>

#include "vx_core/json.hpp"
#include "vx_core/record.hpp"
#include "vx_retake/client_json.hpp"
#include "vx_retake/result.hpp"
#include "vx_retake/retake_json.hpp"

namespace vx_retake {
const vx_core::record::Kind& describe(vx_core::record::Of<Range>);
const vx_core::record::Kind& describe(vx_core::record::Of<Attempt>);
const vx_core::record::Kind& describe(vx_core::record::Of<TakeLine>);
const vx_core::record::Kind& describe(vx_core::record::Of<Flagged>);
const vx_core::record::Kind& describe(vx_core::record::Of<RetakeResult>);

// The AI relay server's answer to a cut request, as a parsed value: its
// "timing_ms" is dropped, and an absent "usage" or "llm_model" stands as the
// all-zero usage or none, before the answer is read as a retake result.
std::expected<RetakeResult, vx_core::json::Error> read_cut_reply(vx_core::json::Value reply);
}  // namespace vx_retake
