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

}  // namespace vx_jobs::layers
