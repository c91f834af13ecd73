#include "vx_render/transitions_json.hpp"

namespace vx_render::transitions {
namespace rec = vx_core::record;

const rec::Kind& describe(rec::Of<Kind>) {
  static const rec::Kind k = rec::enumeration<Kind>(
      "Kind", {{"whip", Kind::Whip},         {"zoom", Kind::Zoom},        {"flash", Kind::Flash},
               {"glitch", Kind::Glitch},     {"blur", Kind::Blur},        {"circle", Kind::Circle},
               {"blob", Kind::Blob},         {"tiles", Kind::Tiles},      {"torn", Kind::Torn},
               {"leak", Kind::Leak},         {"push", Kind::Push},        {"slide", Kind::Slide},
               {"zoom_in", Kind::ZoomIn},    {"zoom_out", Kind::ZoomOut}, {"spin", Kind::Spin},
               {"dissolve", Kind::Dissolve}, {"dip", Kind::Dip},          {"split", Kind::Split},
               {"iris", Kind::Iris},         {"clock", Kind::Clock},      {"ink", Kind::Ink},
               {"pixelate", Kind::Pixelate}, {"page", Kind::Page},        {"wipe", Kind::Wipe},
               {"shake", Kind::Shake}});
  return k;
}

const rec::Kind& describe(rec::Of<Transition>) {
  using namespace rec;
  static const rec::Kind k = record<Transition>(
      "Transition", unknown::skip,
      {required("join", &Transition::join), required("kind", &Transition::kind),
       required("frames_a", &Transition::frames_a), required("frames_b", &Transition::frames_b),
       defaulted("color", &Transition::color, Transition::kDefaultColor)});
  return k;
}

}  // namespace vx_render::transitions
