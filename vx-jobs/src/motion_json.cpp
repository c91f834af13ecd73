#include "vx_jobs/motion_json.hpp"

namespace vx_jobs::motion {
namespace rec = vx_core::record;

const rec::Kind& describe(rec::Of<Strength>) {
  static const rec::Kind k = rec::enumeration<Strength>(
      "Strength",
      {{"subtle", Strength::Subtle}, {"normal", Strength::Normal}, {"punchy", Strength::Punchy}});
  return k;
}

const rec::Kind& describe(rec::Of<Kind>) {
  static const rec::Kind k = rec::enumeration<Kind>("Kind", {{"push", Kind::Push},
                                                             {"punch", Kind::Punch},
                                                             {"slow", Kind::Slow},
                                                             {"list", Kind::List},
                                                             {"custom", Kind::Custom}});
  return k;
}

const rec::Kind& describe(rec::Of<Ease>) {
  static const rec::Kind k = rec::enumeration<Ease>(
      "Ease", {{"smooth", Ease::Smooth}, {"linear", Ease::Linear}, {"instant", Ease::Instant}});
  return k;
}

}  // namespace vx_jobs::motion
