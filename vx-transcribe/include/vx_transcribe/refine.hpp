#pragma once
// Onset refinement: moves word starts onto acoustic onsets and word ends
// onto the point where the sound falls below the speech level, from the
// loudness arrays of acoustic analysis and the speech track's regions.
// Positions are samples at the source rate.

#include <cstdint>
#include <span>
#include <utility>
#include <vector>

#include "vx_core/profile.hpp"
#include "vx_core/schema/speech.hpp"

namespace vx_transcribe::refine {

struct RefineInput {
  std::span<const float> rms;   // dB per envelope frame
  std::span<const float> hf;    // high-band dB per envelope frame
  std::span<const float> flux;  // per spectral frame
  std::uint64_t hop = 1;        // samples per rms/hf frame, at least 1
  std::uint64_t flux_hop = 1;   // samples per flux frame, at least 1
  double lo_db = 0.0;
  double hf_lo_db = 0.0;
  std::uint32_t rate = 0;
  std::uint32_t click_ms = 0;  // click.max_ms + envelope.win_ms
};

struct Refined {
  std::int64_t start = 0;
  std::int64_t end = 0;
  bool start_refined = false;
  bool end_refined = false;
  friend bool operator==(const Refined&, const Refined&) = default;
};

using Region = vx_core::schema::speech::Region;

// Every onset candidate, ascending, without repeats.
std::vector<std::int64_t> onsets(const RefineInput& in, std::span<const Region> regions);

// One result per (start, end) span, in order.
std::vector<Refined> refine(std::span<const std::pair<std::int64_t, std::int64_t>> spans,
                            const RefineInput& in, std::span<const Region> regions,
                            const vx_core::profile::TranscribeParams& params);

}  // namespace vx_transcribe::refine
