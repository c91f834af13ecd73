#pragma once
// Which source frames the transitions at the joins of an edit draw with.

#include <cstdint>
#include <vector>

#include "vx_core/schema/plan.hpp"
#include "vx_render/transitions.hpp"

namespace vx_render::transitions {

// One transition that can be drawn, with the frame counts it really uses.
struct SourceFrames {
  Transition transition;
  std::vector<std::int64_t> a;  // the last frames of keep `join`
  std::vector<std::int64_t> b;  // the first frames of keep `join` + 1
};

// The transitions that can be drawn, in list order: none across a gap, none
// past the last keep, and a keep shared by the joins at both its ends gives
// each half of its frames.
std::vector<SourceFrames> source_frames(const vx_core::schema::plan::EditPlan& plan,
                                        const std::vector<std::int64_t>& frames,
                                        const std::vector<Transition>& transitions);

}  // namespace vx_render::transitions
