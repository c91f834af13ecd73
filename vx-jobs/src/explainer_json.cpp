#include "vx_jobs/explainer_json.hpp"

namespace vx_jobs::explainer {
namespace rec = vx_core::record;

const rec::Kind& describe(rec::Of<Timeline>) {
  static const rec::Kind k = rec::record<Timeline>(
      "Timeline", rec::unknown::skip,
      {rec::required("fps", &Timeline::fps), rec::required("frames", &Timeline::frames),
       rec::required("shrink", &Timeline::shrink), rec::required("grow", &Timeline::grow),
       rec::required("curve", &Timeline::curve), rec::required("card", &Timeline::card),
       rec::required("slides", &Timeline::slides)});
  return k;
}

const rec::Kind& describe(rec::Of<Card>) {
  static const rec::Kind k = rec::record<Card>(
      "Card", rec::unknown::reject,
      {rec::required("title", &Card::title), rec::required("caption", &Card::caption)});
  return k;
}

}  // namespace vx_jobs::explainer
