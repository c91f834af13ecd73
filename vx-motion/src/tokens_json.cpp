#include "vx_motion/tokens_json.hpp"

namespace vx_motion::tokens {
namespace rec = vx_core::record;

const rec::Kind& describe(rec::Of<Rgba>) {
  using namespace rec;
  static const rec::Kind k = tuple_record<Rgba>(
      "Rgba", {element(&Rgba::r), element(&Rgba::g), element(&Rgba::b), element(&Rgba::a)});
  return k;
}

}  // namespace vx_motion::tokens
