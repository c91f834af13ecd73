#include "vx_animate/eval_json.hpp"

namespace vx_animate {
namespace rec = vx_core::record;

const rec::Kind& describe(rec::Of<Geom>) {
  using namespace rec;
  static const rec::Kind k =
      record<Geom>("Geom", unknown::skip,
                   {required("cx", &Geom::cx), required("cy", &Geom::cy), required("w", &Geom::w),
                    required("h", &Geom::h), defaulted("rotation", &Geom::rotation)});
  return k;
}

const rec::Kind& describe(rec::Of<Ctx>) {
  using namespace rec;
  static const rec::Kind k = record<Ctx>(
      "Ctx", unknown::skip,
      {required("fps", &Ctx::fps), required("len", &Ctx::len), required("canvas", &Ctx::canvas),
       required("item", &Ctx::item), defaulted("main", &Ctx::main)});
  return k;
}

const rec::Kind& describe(rec::Of<Timing>) {
  using namespace rec;
  static const rec::Kind k = record<Timing>(
      "Timing", unknown::skip,
      {required("bypass", &Timing::bypass), required("in_s", &Timing::in_s),
       required("out_s", &Timing::out_s), optional("loop_window", &Timing::loop_window),
       required("period", &Timing::period), required("loop_skipped", &Timing::loop_skipped),
       required("hold_s", &Timing::hold_s)});
  return k;
}

}  // namespace vx_animate
