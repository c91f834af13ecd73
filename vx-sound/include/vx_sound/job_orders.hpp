#pragma once
// The orders in which the motion and sound modules list what they place.
// Sorts that use them are stable: equal elements keep the order they came
// in.

namespace vx_jobs::motion {
struct Zoom;
// Earlier start first, then the key's bytes.
bool zoom_order(const Zoom& a, const Zoom& b);
}  // namespace vx_jobs::motion

namespace vx_jobs::sounds {
struct Placed;
// Earlier start first, then the key's bytes.
bool placed_sound_order(const Placed& a, const Placed& b);
}  // namespace vx_jobs::sounds
