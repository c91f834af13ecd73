#include "vx_captions/text_anim_json.hpp"

namespace vx_jobs::text_anim {
using namespace vx_core::record;

const Kind& describe(Of<Motion>) {
  static const Kind k =
      record<Motion>("Motion", unknown::reject,
                     {required("s", &Motion::s), required("easing", &Motion::easing),
                      required("opacity", &Motion::opacity), required("dx", &Motion::dx),
                      required("dy", &Motion::dy), required("scale", &Motion::scale),
                      defaulted("overshoot", &Motion::overshoot).omit_none(),
                      defaulted("per_char_s", &Motion::per_char_s).omit_none()});
  return k;
}

const Kind& describe(Of<Pop>) {
  static const Kind k = record<Pop>(
      "Pop", unknown::reject,
      {required("from", &Pop::from), required("peak", &Pop::peak), required("ms", &Pop::ms),
       required("peak_share", &Pop::peak_share), required("fit", &Pop::fit)});
  return k;
}

const Kind& describe(Of<In>) {
  static const Kind k = record<In>(
      "In", unknown::reject,
      {required("id", &In::id), required("name", &In::name), required("group", &In::group),
       required("per_word", &In::per_word), defaulted("pop", &In::pop).omit_none(),
       defaulted("highlight", &In::highlight).omit_none(),
       defaulted("preset", &In::preset).omit_none(), defaulted("motion", &In::motion).omit_none()});
  return k;
}

const Kind& describe(Of<Out>) {
  static const Kind k = record<Out>(
      "Out", unknown::reject,
      {required("id", &Out::id), required("name", &Out::name), required("motion", &Out::motion)});
  return k;
}

const Kind& describe(Of<Defaults>) {
  static const Kind k = record<Defaults>(
      "Defaults", unknown::reject,
      {required("in", &Defaults::in), required("out", &Defaults::out),
       required("speed", &Defaults::speed), required("per_word_s", &Defaults::per_word_s),
       required("speed_range", &Defaults::speed_range)});
  return k;
}

const Kind& describe(Of<Catalogue>) {
  static const Kind k =
      record<Catalogue>("Catalogue", unknown::reject,
                        {required("ins", &Catalogue::ins), required("outs", &Catalogue::outs),
                         required("defaults", &Catalogue::defaults)});
  return k;
}

}  // namespace vx_jobs::text_anim
