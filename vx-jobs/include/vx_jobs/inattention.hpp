#pragma once
// The cuts proposed where the speaker looks away or leaves the frame and says
// nothing on topic meanwhile: the looking-away events, the on-topic speech
// that keeps such a stretch, and the requests for the silent rest.

#include <cstdint>
#include <functional>
#include <span>
#include <utility>
#include <vector>

#include "vx_core/profile.hpp"
#include "vx_core/schema/transcript.hpp"
#include "vx_core/schema/visual.hpp"
#include "vx_plan/planner.hpp"
#include "vx_retake/result.hpp"

namespace vx_jobs::visual {

using SpeechSpan = std::pair<std::int64_t, std::int64_t>;

// The face-missing and face-away events, in order.
std::vector<std::reference_wrapper<const vx_core::schema::visual::VisualEvent>> inattention_events(
    std::span<const vx_core::schema::visual::VisualEvent> events);

// A word is on topic inside a range the decision keeps, unless it is only a
// reaction ("wow", "oops").
bool is_on_topic(const vx_core::schema::transcript::Word& word,
                 std::span<const vx_retake::Range> ranges);
std::vector<SpeechSpan> on_topic_spans(std::span<const vx_core::schema::transcript::Word> words,
                                       std::span<const vx_retake::Range> ranges);

// The spans overlapping [start, end), each widened by `pad` on both sides.
std::vector<SpeechSpan> speech_in(std::span<const SpeechSpan> spans, std::int64_t start,
                                  std::int64_t end, std::int64_t pad);

inline constexpr std::string_view kInattentionRule =
    "R7/R6: not addressing the camera, no on-topic speech";

std::vector<vx_plan::planner::CutRequest> inattention_requests(
    std::span<const vx_core::schema::transcript::Word> words,
    std::span<const vx_retake::Range> ranges, const vx_core::schema::visual::VisualTrack& track,
    const vx_core::profile::VisionParams& vision, std::uint32_t rate);

}  // namespace vx_jobs::visual
