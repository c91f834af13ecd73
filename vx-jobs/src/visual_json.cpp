#include "vx_jobs/visual_json.hpp"

#include "vx_core/schema/visual_json.hpp"

namespace vx_jobs::visual {
using namespace vx_core::record;

const Kind& describe(Of<VisualFile>) {
  static const Kind k = record<VisualFile>("VisualFile", unknown::skip,
                                           {
                                               required("hash", &VisualFile::hash),
                                               required("track", &VisualFile::track),
                                           });
  return k;
}

}  // namespace vx_jobs::visual
