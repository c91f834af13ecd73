#include "vx_jobs/corner/broll_json.hpp"

namespace vx_jobs::corner::broll {
namespace rec = vx_core::record;

const rec::Kind& describe(rec::Of<Provider>) {
  static const rec::Kind k = rec::enumeration<Provider>(
      "Provider", {{"folder", Provider::Own, rec::read_only}, {"own", Provider::Own}});
  return k;
}

}  // namespace vx_jobs::corner::broll
