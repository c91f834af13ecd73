#include "vx_render/masks_json.hpp"

namespace vx_render::masks {
namespace rec = vx_core::record;

const rec::Kind& describe(rec::Of<Shape>) {
  static const rec::Kind k = rec::enumeration<Shape>("Shape", {{"linear", Shape::Linear},
                                                               {"mirror", Shape::Mirror},
                                                               {"circle", Shape::Circle},
                                                               {"rectangle", Shape::Rectangle},
                                                               {"heart", Shape::Heart},
                                                               {"star", Shape::Star}});
  return k;
}

const rec::Kind& describe(rec::Of<Mask>) {
  using namespace rec;
  static const rec::Kind k = record<Mask>(
      "Mask", unknown::reject,
      {required("shape", &Mask::shape), defaulted("x", &Mask::x, 0.5),
       defaulted("y", &Mask::y, 0.5), defaulted("w", &Mask::w, 0.6), defaulted("h", &Mask::h, 0.6),
       defaulted("rotation_deg", &Mask::rotation_deg, 0.0),
       defaulted("feather", &Mask::feather, 0.0), defaulted("corner", &Mask::corner, 0.0),
       defaulted("invert", &Mask::invert, false)});
  return k;
}

}  // namespace vx_render::masks
