#include "vx_animate/state_json.hpp"

#include "vx_animate/animate_json.hpp"

namespace vx_animate {
namespace rec = vx_core::record;

const rec::Kind& describe(rec::Of<ClipShape>) {
  static const rec::Kind k =
      rec::enumeration<ClipShape>("ClipShape", {{"inset", ClipShape::Inset},
                                                {"iris", ClipShape::Iris},
                                                {"split", ClipShape::Split},
                                                {"blinds", ClipShape::Blinds},
                                                {"strips", ClipShape::Strips},
                                                {"checker", ClipShape::Checker},
                                                {"random_bars", ClipShape::RandomBars},
                                                {"dissolve", ClipShape::Dissolve},
                                                {"rest", ClipShape::Rest}});
  return k;
}

const rec::Kind& describe(rec::Of<ClipState>) {
  using namespace rec;
  static const rec::Kind k =
      record<ClipState>("ClipState", unknown::reject,
                        {required("shape", &ClipState::shape), required("open", &ClipState::open),
                         required("dir", &ClipState::dir), required("axis", &ClipState::axis),
                         required("iris", &ClipState::iris), required("soft", &ClipState::soft),
                         required("bands", &ClipState::bands), required("seed", &ClipState::seed)});
  return k;
}

const rec::Kind& describe(rec::Of<GlitchState>) {
  using namespace rec;
  static const rec::Kind k = record<GlitchState>(
      "GlitchState", unknown::reject,
      {required("rgb", &GlitchState::rgb), required("slice", &GlitchState::slice),
       required("seed", &GlitchState::seed)});
  return k;
}

const rec::Kind& describe(rec::Of<AnimState>) {
  using namespace rec;
  static const rec::Kind k = record<AnimState>(
      "AnimState", unknown::reject,
      {required("dx", &AnimState::dx), required("dy", &AnimState::dy),
       required("scale_x", &AnimState::scale_x), required("scale_y", &AnimState::scale_y),
       required("rotation", &AnimState::rotation), required("rot_x", &AnimState::rot_x),
       required("rot_y", &AnimState::rot_y), required("perspective", &AnimState::perspective),
       required("skew_x", &AnimState::skew_x), required("skew_y", &AnimState::skew_y),
       required("opacity", &AnimState::opacity), required("blur", &AnimState::blur),
       required("pivot", &AnimState::pivot), optional("clip", &AnimState::clip),
       optional("glitch", &AnimState::glitch), optional("shimmer", &AnimState::shimmer),
       required("hue", &AnimState::hue), required("reveal", &AnimState::reveal),
       optional("block", &AnimState::block)});
  return k;
}

}  // namespace vx_animate
