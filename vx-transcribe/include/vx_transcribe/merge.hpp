#pragma once
// Merging the two recognisers' words into one list: words both heard become
// one word carrying the cloud recogniser's reading and the local
// recogniser's times; the rest pass through as their recogniser heard them.
// Pairing is a global alignment run per group of words cut apart at
// silences longer than the tolerance.

#include <cstdint>
#include <optional>
#include <span>
#include <utility>
#include <vector>

#include "vx_core/schema/transcript.hpp"
#include "vx_transcribe/words.hpp"

namespace vx_transcribe::merge {

using vx_core::schema::transcript::TranscriberId;
using Span = std::pair<std::int64_t, std::int64_t>;

struct MergedWord {
  words::AsrWord word;
  std::vector<TranscriberId> heard_by;  // ascending, no repeats
  std::optional<Span> aligned;          // the local recogniser's (start, end)
  friend bool operator==(const MergedWord&, const MergedWord&) = default;
};

// Both lists in ascending start order; `speech` holds the (start, end) of
// the speech regions; `tolerance` is in samples.
std::vector<MergedWord> merge(std::span<const words::AsrWord> cloud, TranscriberId cloud_id,
                              std::span<const words::AsrWord> local, TranscriberId local_id,
                              std::int64_t tolerance, std::span<const Span> speech);

// One group's alignment.
std::vector<MergedWord> merge_dp(std::span<const words::AsrWord> cloud, TranscriberId cloud_id,
                                 std::span<const words::AsrWord> local, TranscriberId local_id,
                                 std::int64_t tolerance, std::span<const Span> speech);

// One recogniser's words on their own; the local recogniser's words carry
// their own times as aligned times.
std::vector<MergedWord> single(std::span<const words::AsrWord> words, TranscriberId id);

}  // namespace vx_transcribe::merge
