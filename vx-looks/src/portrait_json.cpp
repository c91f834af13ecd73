#include "vx_looks/portrait_json.hpp"

namespace vx_jobs::portrait {
namespace rec = vx_core::record;

const rec::Kind& describe(rec::Of<Setting>) {
  static const rec::Kind k = rec::record<Setting>(
      "Setting", rec::unknown::skip,
      {rec::required("on", &Setting::on), rec::required("strength", &Setting::strength)});
  return k;
}

const rec::Kind& describe(rec::Of<Made>) {
  static const rec::Kind k =
      rec::record<Made>("Made", rec::unknown::skip,
                        {rec::required<rec::as_usize>("frames", &Made::frames),
                         rec::required<rec::as_usize>("with_person", &Made::with_person),
                         rec::required("seconds", &Made::seconds)});
  return k;
}

}  // namespace vx_jobs::portrait
