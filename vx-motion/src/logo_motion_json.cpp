#include "vx_motion/logo_motion_json.hpp"

namespace vx_motion::logo_motion {
namespace rec = vx_core::record;

const rec::Kind& describe(rec::Of<From>) {
  static const rec::Kind k = rec::enumeration<From>(
      "From",
      {{"left", From::Left}, {"right", From::Right}, {"top", From::Top}, {"bottom", From::Bottom}});
  return k;
}

const rec::Kind& describe(rec::Of<Easing>) {
  static const rec::Kind k = rec::enumeration<Easing>("Easing", {{"smooth", Easing::Smooth},
                                                                 {"snappy", Easing::Snappy},
                                                                 {"bounce", Easing::Bounce},
                                                                 {"linear", Easing::Linear}});
  return k;
}

const rec::Kind& describe(rec::Of<Entrance>) {
  static const rec::Kind k = rec::enumeration<Entrance>("Entrance", {{"wipe", Entrance::Wipe},
                                                                     {"write", Entrance::Write},
                                                                     {"outline", Entrance::Outline},
                                                                     {"slide", Entrance::Slide},
                                                                     {"pop", Entrance::Pop},
                                                                     {"fade", Entrance::Fade},
                                                                     {"zoom", Entrance::Zoom},
                                                                     {"rise", Entrance::Rise}});
  return k;
}

}  // namespace vx_motion::logo_motion

namespace vx_motion::logo_motion {
namespace rec = vx_core::record;

const rec::Kind& describe(rec::Of<LogoMotion>) {
  static const rec::Kind k = rec::record<LogoMotion>(
      "LogoMotion", rec::unknown::skip,
      {rec::required("entrance", &LogoMotion::entrance),
       rec::defaulted("from", &LogoMotion::from, From::Left),
       rec::required("speed", &LogoMotion::speed), rec::defaulted("delay", &LogoMotion::delay, 0.0),
       rec::defaulted("easing", &LogoMotion::easing, Easing::Smooth)});
  return k;
}

}  // namespace vx_motion::logo_motion
