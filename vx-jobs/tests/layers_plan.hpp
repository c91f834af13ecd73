#pragma once
// The edit plan the layers tests place items over.

#include "vx_core/schema/plan.hpp"

namespace layers_plan {

// A rate of 1000 samples a second at 10 frames a second: a frame is 100
// samples, the shortest item 100. Three keeps play back to back:
//   [1000, 2000) at 0, [3000, 4000) at 1000, [5000, 7000) at 2000; 4000 in all.
inline vx_core::schema::plan::EditPlan three_keeps() {
  using vx_core::time::SampleTime;
  vx_core::schema::plan::EditPlan p;
  p.source_rate = *vx_core::time::SampleRate::make(1000);
  p.fps = *vx_core::time::FrameRate::from_parts(10, 1);
  p.keeps = {{SampleTime{1000}, SampleTime{2000}, 0, 0},
             {SampleTime{3000}, SampleTime{4000}, 0, 0},
             {SampleTime{5000}, SampleTime{7000}, 0, 0}};
  return p;
}

}  // namespace layers_plan
