#include "vx_layers/graphics_json.hpp"

namespace vx_jobs::graphics {
namespace rec = vx_core::record;

const rec::Kind& describe(rec::Of<GraphicProps>) {
  using namespace rec;
  static const rec::Kind k = record<GraphicProps>(
      "GraphicProps", unknown::reject,
      {required("slots", &GraphicProps::slots), required("accent", &GraphicProps::accent),
       required("items_at", &GraphicProps::items_at)});
  return k;
}

}  // namespace vx_jobs::graphics
