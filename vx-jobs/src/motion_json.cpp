#include "vx_jobs/motion_json.hpp"

#include "vx_core/schema/plan_json.hpp"

namespace vx_jobs::motion {
namespace rec = vx_core::record;

const rec::Kind& describe(rec::Of<Strength>) {
  static const rec::Kind k = rec::enumeration<Strength>(
      "Strength",
      {{"subtle", Strength::Subtle}, {"normal", Strength::Normal}, {"punchy", Strength::Punchy}});
  return k;
}

const rec::Kind& describe(rec::Of<Kind>) {
  static const rec::Kind k = rec::enumeration<Kind>("Kind", {{"push", Kind::Push},
                                                             {"punch", Kind::Punch},
                                                             {"slow", Kind::Slow},
                                                             {"list", Kind::List},
                                                             {"custom", Kind::Custom}});
  return k;
}

const rec::Kind& describe(rec::Of<Ease>) {
  static const rec::Kind k = rec::enumeration<Ease>(
      "Ease", {{"smooth", Ease::Smooth}, {"linear", Ease::Linear}, {"instant", Ease::Instant}});
  return k;
}

const rec::Kind& describe(rec::Of<Key>) {
  static const rec::Kind k =
      rec::record<Key>("Key", rec::unknown::skip,
                       {rec::required("at", &Key::at), rec::required("v", &Key::v),
                        rec::required("ease", &Key::ease), rec::defaulted("linear", &Key::linear)});
  return k;
}

const rec::Kind& describe(rec::Of<ClipZoomPart>) {
  static const rec::Kind k = rec::record<ClipZoomPart>(
      "ClipZoomPart", rec::unknown::skip,
      {rec::required("kind", &ClipZoomPart::kind),
       rec::required("amount_pct", &ClipZoomPart::amount_pct),
       rec::required("start", &ClipZoomPart::start), rec::required("end", &ClipZoomPart::end),
       rec::required("keys", &ClipZoomPart::keys), rec::defaulted("faces", &ClipZoomPart::faces)});
  return k;
}

const rec::Kind& describe(rec::Of<ClipZoom>) {
  static const rec::Kind k = rec::record<ClipZoom>(
      "ClipZoom", rec::unknown::skip,
      {rec::required("keep", &ClipZoom::keep), rec::defaulted("from", &ClipZoom::from),
       rec::required("zooms", &ClipZoom::zooms)});
  return k;
}

}  // namespace vx_jobs::motion
