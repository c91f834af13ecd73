#include "vx_jobs/layers_json.hpp"

namespace vx_jobs::layers {
namespace rec = vx_core::record;

const rec::Kind& describe(rec::Of<Kind>) {
  static const rec::Kind k = rec::enumeration<Kind>("Kind", {{"user", Kind::User},
                                                             {"captions", Kind::Captions},
                                                             {"explainer", Kind::Explainer},
                                                             {"green_screen", Kind::GreenScreen}});
  return k;
}

const rec::Kind& describe(rec::Of<ItemKind>) {
  static const rec::Kind k =
      rec::enumeration<ItemKind>("ItemKind", {{"video", ItemKind::Video},
                                              {"image", ItemKind::Image},
                                              {"text", ItemKind::Text},
                                              {"sticker", ItemKind::Sticker},
                                              {"graphic", ItemKind::Graphic},
                                              {"compound", ItemKind::Compound}});
  return k;
}

const rec::Kind& describe(rec::Of<Transform>) {
  using namespace rec;
  static const rec::Kind k = record<Transform>(
      "Transform", unknown::reject,
      {required("x", &Transform::x), required("y", &Transform::y), required("w", &Transform::w),
       required("h", &Transform::h), defaulted("rotation_deg", &Transform::rotation_deg),
       required("opacity", &Transform::opacity),
       defaulted("cover", &Transform::cover).omit_none()});
  return k;
}

const rec::Kind& describe(rec::Of<KeyRef>) {
  using namespace rec;
  static const rec::Kind k = record<KeyRef>(
      "KeyRef", unknown::reject, {required("prop", &KeyRef::prop), required("at", &KeyRef::at)});
  return k;
}

}  // namespace vx_jobs::layers
