#pragma once
// The vocabulary the catalogue's rows are written in, and the groups the
// rows are kept in. Private to the catalogue's sources.

#include <optional>
#include <utility>
#include <vector>

#include "vx_animate/preset.hpp"

namespace vx_animate::catalog::rows {

inline Ease bz(double x1, double y1, double x2, double y2) {
  return Ease::bezier(x1, y1, x2, y2);
}
inline Ease out_back(double s) {
  return Ease::out_back(s);
}
inline Ease in_back(double s) {
  return Ease::in_back(s);
}
inline const Ease step{ease::Step{}};
inline const Ease step_end{ease::StepEnd{}};
inline const Ease out_bounce{ease::OutBounce{}};
inline const Ease in_bounce{ease::InBounce{}};
inline const Ease out_elastic{ease::OutElastic{}};
inline const Ease in_elastic{ease::InElastic{}};

// A key in the track's own unit; the ease shapes the segment to the next key.
inline Key key(double t, Amount v, Ease e = {}) {
  return Key{.t = t, .v = std::move(v), .unit = std::nullopt, .ease = std::move(e)};
}
// A key measured in a unit of its own.
inline Key key(double t, Amount v, Unit u, Ease e = {}) {
  return Key{.t = t, .v = std::move(v), .unit = u, .ease = std::move(e)};
}

inline Track track(Prop p, std::vector<Key> keys) {
  return Track{.prop = p, .unit = Unit::S, .keys = std::move(keys)};
}
inline Track track(Prop p, Unit u, std::vector<Key> keys) {
  return Track{.prop = p, .unit = u, .keys = std::move(keys)};
}

// How a shake's swing changes over the animation's progress.
enum class Shake { DyingAway, Growing, Steady };
// A shake across the chosen axis, in "u": eleven linear keys at tenths of the
// progress, at rest at both ends, swinging to alternate sides in between.
Track shake(Shake how, const Amount& amplitude);

std::vector<Preset> in_presets();
std::vector<Preset> out_presets();
std::vector<Preset> loop_presets();
std::vector<Preset> combo_presets();
// Text presets of kind in first, then those of kind loop.
std::vector<Preset> text_presets();

}  // namespace vx_animate::catalog::rows
