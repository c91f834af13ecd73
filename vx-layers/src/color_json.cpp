#include "vx_layers/color_json.hpp"

namespace vx_jobs::color {
using namespace vx_core::record;

const Kind& describe(Of<ClipRange>) {
  static const Kind k = record<ClipRange>("ClipRange", unknown::skip,
                                          {
                                              required("kIn", &ClipRange::k_in),
                                              required("kOut", &ClipRange::k_out),
                                          });
  return k;
}

const Kind& describe(Of<Entry>) {
  static const Kind k = record<Entry>("Entry", unknown::skip,
                                      {
                                          required("a_in", &Entry::a_in),
                                          required("a_out", &Entry::a_out),
                                          required("color", &Entry::color),
                                      });
  return k;
}

const Kind& describe(Of<ColorEdits>) {
  static const Kind k = record<ColorEdits>("ColorEdits", unknown::skip,
                                           {
                                               defaulted("clips", &ColorEdits::clips),
                                               defaulted("undo", &ColorEdits::undo).omit_empty(),
                                               defaulted("redo", &ColorEdits::redo).omit_empty(),
                                           });
  return k;
}

const Kind& describe(Of<Set>) {
  static const Kind k = record<Set>("Set", unknown::skip,
                                    {
                                        required("clips", &Set::clips),
                                        defaulted("color", &Set::color),
                                    });
  return k;
}

const Kind& describe(Of<Op>) {
  static const Kind k =
      tagged<Op>("Op", tagging::internal("op"),
                 {fields("set", "Set"), unit("undo", "Undo"), unit("redo", "Redo")});
  return k;
}

}  // namespace vx_jobs::color
