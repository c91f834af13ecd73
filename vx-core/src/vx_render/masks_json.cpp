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

}  // namespace vx_render::masks
