#include <array>

#include "vx_motion/logo_motion.hpp"

namespace vx_motion::logo_motion {

std::span<const CatalogueEntry> catalogue() {
  static constexpr std::array<CatalogueEntry, 8> kEntries{{
      {Entrance::Wipe, "revealed from one side to the other (from: left, right, top or bottom)"},
      {Entrance::Write,
       "written out stroke by stroke like a pen, as if spelled out (only for a logo with letters "
       "or line strokes)"},
      {Entrance::Outline,
       "its outline traced by a pen, then filled in (only for a logo of solid "
       "shapes)"},
      {Entrance::Slide,
       "slides in from one side while fading in (from: left, right, top or bottom)"},
      {Entrance::Pop,
       "grows from nothing at its centre; with the bounce easing it overshoots and "
       "settles"},
      {Entrance::Fade, "fades in where it rests"},
      {Entrance::Zoom, "shrinks into place from larger while fading in"},
      {Entrance::Rise, "rises a little into place out of a soft blur"},
  }};
  return kEntries;
}

}  // namespace vx_motion::logo_motion
