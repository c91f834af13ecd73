#pragma once
// What the planning stage hands the planner, made from the job's transcript,
// speech track, retake decision and the user's plan edits: the planner's
// words with who heard them, the requests, the ranges to keep and the edges
// to leave where the user put them; and the signals the planner's sound
// checks read (the voice gate, click regions, loud voiced islands).

#include <cstdint>
#include <optional>
#include <span>
#include <utility>
#include <vector>

#include "vx_acoustic/track.hpp"
#include "vx_core/profile.hpp"
#include "vx_core/schema/speech.hpp"
#include "vx_core/schema/transcript.hpp"
#include "vx_jobs/edits.hpp"
#include "vx_plan/planner.hpp"
#include "vx_retake/result.hpp"

namespace vx_jobs::plan {

using SampleSpan = std::pair<std::int64_t, std::int64_t>;

// One planner word per transcript word, in order. In sound mode a word counts
// as spoken when anyone heard it; in transcript mode a word only one
// recogniser heard also needs speech within 100 ms of it, and a word the
// retake decision cuts never counts.
std::vector<vx_plan::planner::Word> planner_words(
    std::span<const vx_core::schema::transcript::Word> words,
    std::span<const vx_core::schema::speech::Region> regions, std::uint32_t source_rate,
    std::span<const vx_retake::Range> retake, vx_core::profile::CuttingMode mode);

void append_requests(std::vector<vx_plan::planner::CutRequest>& requests,
                     std::vector<vx_plan::planner::CutRequest> more);

// The cuts the user switched off stay kept, and so do the held photos.
std::vector<SampleSpan> keep_ranges(std::span<const edits::UserCut> disabled,
                                    std::vector<SampleSpan> held);
// The pinned edges of the switched-off cuts, each cut's in edge first.
std::vector<std::int64_t> pinned_edges(std::span<const edits::UserCut> disabled);

// A frame is voiced above one half; one half itself is not.
vx_acoustic::track::Mask gate_mask(std::span<const float> gate);

std::vector<SampleSpan> click_spans(std::span<const vx_core::schema::speech::Region> regions);

// The voiced islands whose loudest RMS frame (dB) reaches the speech track's
// median speech level less `murmur_below_speech_db`; every island when the
// track has no median level. Islands past the envelope have no frames and
// are dropped. A hop below 1 counts as 1.
std::vector<SampleSpan> loud_islands(std::span<const SampleSpan> islands,
                                     std::span<const float> rms_db, std::int64_t hop,
                                     std::optional<double> speech_p50_db,
                                     double murmur_below_speech_db);

}  // namespace vx_jobs::plan
