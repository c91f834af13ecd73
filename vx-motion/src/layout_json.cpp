#include "vx_motion/layout_json.hpp"

namespace vx_motion::layout {
namespace rec = vx_core::record;

const rec::Kind& describe(rec::Of<Anchor>) {
  static const rec::Kind k =
      rec::enumeration<Anchor>("Anchor", {{"top_left", Anchor::TopLeft},
                                          {"top_center", Anchor::TopCenter},
                                          {"top_right", Anchor::TopRight},
                                          {"mid_left", Anchor::MidLeft},
                                          {"mid_right", Anchor::MidRight},
                                          {"lower_left", Anchor::LowerLeft},
                                          {"center", Anchor::Center},
                                          {"lower_center", Anchor::LowerCenter},
                                          {"lower_right", Anchor::LowerRight}});
  return k;
}

}  // namespace vx_motion::layout
