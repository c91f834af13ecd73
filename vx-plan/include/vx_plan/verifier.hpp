#pragma once
// What the seam verifier reports for each keep of a plan: the keep as the
// planner made it, the edge moves it made, its warnings and its verdict.

#include <array>
#include <cstdint>
#include <span>
#include <string>
#include <utility>
#include <vector>

#include "vx_core/profile.hpp"
#include "vx_core/schema/plan.hpp"
#include "vx_plan/grid.hpp"

namespace vx_plan::verifier {

using vx_core::schema::plan::SeamStatus;
using vx_core::time::SampleTime;

enum class Edge { In, Out };

// A kept range as two source positions.
struct AudioKeep {
  SampleTime a_in;
  SampleTime a_out;
  friend bool operator==(const AudioKeep&, const AudioKeep&) = default;
};

struct EdgeMove {
  Edge edge = Edge::In;
  SampleTime from;
  SampleTime to;
  std::uint32_t iteration = 0;  // the verifier pass that made the move
  friend bool operator==(const EdgeMove&, const EdgeMove&) = default;
};

struct KeepReport {
  AudioKeep original;
  SeamStatus status = SeamStatus::Ok;
  std::vector<EdgeMove> moves;
  std::vector<std::string> flags;
  std::vector<std::array<std::uint64_t, 2>> merged;
  friend bool operator==(const KeepReport&, const KeepReport&) = default;
};

// The audio the verifier listens to: RMS and high-band levels in dB, one value
// per hop (only the shorter array counts), click regions, the points where
// combined clips join (sorted), the hop and the sample rate.
struct AudioLevels {
  std::vector<float> rms;
  std::vector<float> hf;
  std::vector<std::pair<std::int64_t, std::int64_t>> clicks;
  std::vector<std::int64_t> joins;
  std::int64_t hop = 1;
  std::uint32_t rate = 48000;
};

struct Verified {
  std::vector<AudioKeep> keeps;
  std::vector<KeepReport> reports;  // one per verified keep
};

// Moves keep edges that clip a sound off it, onto the grid, merging keeps
// that come to touch; what cannot be fixed is flagged. Never fails. A merge
// is recorded in the report it joined as (the merged input keep's index, the
// index of the verified keep it joined).
// The flag of a keep whose edges were still moving when the passes ran out.
std::string still_moving(std::uint32_t passes);

Verified verify(std::span<const AudioKeep> keeps, const AudioLevels& levels,
                std::span<const std::pair<std::int64_t, std::int64_t>> no_enter,
                std::span<const std::int64_t> exempt, const grid::FrameGrid& grid, double lo_db,
                double hf_lo_db, std::int64_t end, const vx_core::profile::VerifierParams& params);

}  // namespace vx_plan::verifier
