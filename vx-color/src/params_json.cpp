#include "vx_color/params_json.hpp"

namespace vx_color {
using namespace vx_core::record;

const Kind& describe(Of<Params>) {
  static const Kind k = record<Params>(
      "Params", unknown::skip,
      {
          defaulted("colorMathVersion", &Params::color_math_version, std::uint32_t{1}),
          defaulted("temperature", &Params::temperature),
          defaulted("tint", &Params::tint),
          defaulted("exposure", &Params::exposure),
          defaulted("contrast", &Params::contrast),
          defaulted("highlights", &Params::highlights),
          defaulted("shadows", &Params::shadows),
          defaulted("whites", &Params::whites),
          defaulted("blacks", &Params::blacks),
          defaulted("vibrance", &Params::vibrance),
          defaulted("saturation", &Params::saturation),
          defaulted("hue", &Params::hue),
          defaulted("protectSkin", &Params::protect_skin, true),
          defaulted("skinHue", &Params::skin_hue),
          defaulted("autoApplied", &Params::auto_applied),
      });
  return k;
}

}  // namespace vx_color
