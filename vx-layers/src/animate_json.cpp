#include "vx_layers/animate_json.hpp"

#include "vx_animate/animate_json.hpp"
#include "vx_layers/color_json.hpp"

namespace vx_jobs::animate {
namespace rec = vx_core::record;

const rec::Kind& describe(rec::Of<Entry>) {
  using namespace rec;
  static const Kind k =
      record<Entry>("Entry", unknown::skip,
                    {required("a_in", &Entry::a_in), required("a_out", &Entry::a_out),
                     required("animation", &Entry::animation),
                     defaulted("over_transitions", &Entry::over_transitions, false).omit_false()});
  return k;
}

const rec::Kind& describe(rec::Of<MainEdits>) {
  using namespace rec;
  static const Kind k = record<MainEdits>(
      "MainEdits", unknown::skip,
      {defaulted("clips", &MainEdits::clips), defaulted("undo", &MainEdits::undo).omit_empty(),
       defaulted("redo", &MainEdits::redo).omit_empty()});
  return k;
}

// "value" and "animation" are written as null when none: the history keeps
// the edit as written.
const rec::Kind& describe(rec::Of<Set>) {
  using namespace rec;
  static const Kind k = record<Set>("Set", unknown::skip,
                                    {required("clips", &Set::clips), required("slot", &Set::slot),
                                     defaulted("value", &Set::value)});
  return k;
}

const rec::Kind& describe(rec::Of<Replace>) {
  using namespace rec;
  static const Kind k = record<Replace>(
      "Replace", unknown::skip,
      {required("clips", &Replace::clips), defaulted("animation", &Replace::animation)});
  return k;
}

const rec::Kind& describe(rec::Of<Override>) {
  using namespace rec;
  static const Kind k =
      record<Override>("Override", unknown::skip,
                       {required("clips", &Override::clips), required("on", &Override::on)});
  return k;
}

const rec::Kind& describe(rec::Of<Op>) {
  using namespace rec;
  static const Kind k =
      tagged<Op>("Op", tagging::internal("op"),
                 {fields("set", "Set"), fields("replace", "Replace"),
                  fields("override", "Override"), unit("undo", "Undo"), unit("redo", "Redo")});
  return k;
}

}  // namespace vx_jobs::animate
