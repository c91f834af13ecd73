#pragma once
// Where a layer item stands on an output frame: its transform, made on the
// 1080 by 1920 reference canvas, fitted to another canvas, and its keyed
// properties over its own at a moment of its time.

#include <cstdint>

#include "vx_jobs/layers.hpp"

namespace vx_jobs::layers {

// A picture covering the reference canvas covers the new one around the
// same focus; anything else keeps its place and shape.
Transform adapt(const Transform& t, double width, double height);

// The item's transform `at` samples after its start.
Transform keyed_transform(const Item& item, std::int64_t at);

}  // namespace vx_jobs::layers
