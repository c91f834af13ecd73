#pragma once
// What the seam verifier reports for each keep of a plan: the keep as the
// planner made it, the edge moves it made, its warnings and its verdict.

#include <array>
#include <cstdint>
#include <string>
#include <vector>

#include "vx_core/schema/plan.hpp"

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

}  // namespace vx_plan::verifier
