#pragma once
// What re-analysing a finished job would cost: the token caps of the AI cut
// and title requests, and the completion of a staleness object's estimate.

#include <cstdint>

#include "vx_core/json_value.hpp"

namespace vx_app::estimate {

// The token cap of the AI cut request over a transcript of `words` words
// whose texts take `text_bytes` bytes; 0 for no words.
std::uint64_t cut_cap(std::uint64_t words, std::uint64_t text_bytes);
// The token cap of the AI title request over `characters` characters.
std::uint64_t title_cap(std::uint64_t characters);

// What the estimate needs to know of the job.
struct JobFacts {
  std::uint64_t words = 0;        // transcript words
  std::uint64_t text_bytes = 0;   // the byte length of their texts
  bool cloud_transcript = false;  // a cloud transcription is already kept
  double duration_s = 1;
};

// Sets "estimate"."tokens" and "estimate"."paid" of a staleness object: a
// free re-analysis is not paid; otherwise the title, the cut (when the
// re-analysis makes more AI calls than the title alone) and the cloud
// transcription when it must run again.
void complete(vx_core::json::Value& stale, const JobFacts& job);

}  // namespace vx_app::estimate
