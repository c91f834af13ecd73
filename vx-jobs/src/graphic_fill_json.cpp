#include "vx_jobs/graphic_fill_json.hpp"

namespace vx_jobs::graphic_fill {
namespace rec = vx_core::record;

const rec::Kind& describe(rec::Of<FillInfo>) {
  static const rec::Kind k = rec::record<FillInfo>(
      "FillInfo", rec::unknown::skip,
      {rec::required("source", &FillInfo::source), rec::optional("words", &FillInfo::words),
       rec::optional("note", &FillInfo::note)});
  return k;
}

}  // namespace vx_jobs::graphic_fill
