#include "vx_jobs/graphic_fill_json.hpp"

namespace vx_jobs::graphic_fill {
namespace rec = vx_core::record;

const rec::Kind& describe(rec::Of<FillInfo>) {
  static const rec::Kind k =
      rec::record<FillInfo>("FillInfo", rec::unknown::skip,
                            {rec::required("source", &FillInfo::source),
                             rec::defaulted("words", &FillInfo::words).omit_none(),
                             rec::defaulted("note", &FillInfo::note).omit_none()});
  return k;
}

}  // namespace vx_jobs::graphic_fill
