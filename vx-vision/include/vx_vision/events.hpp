#pragma once
// The visual events made from one frame analysis: what was seen, from when
// to when in exact seconds of video time, and how sure the helper was.

#include <cstdint>
#include <optional>
#include <string>
#include <vector>

#include "vx_core/rational.hpp"
#include "vx_core/schema/visual.hpp"

namespace vx_vision {

struct RawEvent {
  std::optional<std::string> label;
  vx_core::rational::Rational start;
  vx_core::rational::Rational end;
  double confidence = 1.0;
  vx_core::schema::visual::VisualKind kind = vx_core::schema::visual::VisualKind::FaceMissing;
};

struct Events {
  std::vector<RawEvent> events;  // by start, then kind
  double face_fraction = 0;
};

}  // namespace vx_vision
