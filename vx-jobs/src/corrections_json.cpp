#include "vx_jobs/corrections_json.hpp"

#include "vx_jobs/real_corpus_json.hpp"

namespace vx_jobs::corrections {
using namespace vx_core::record;

const Kind& describe(Of<AppCall>) {
  static const Kind k = record<AppCall>(
      "AppCall", unknown::skip,
      {required("labels", &AppCall::labels), optional("source", &AppCall::source),
       optional("cut_label", &AppCall::cut_label), optional("cut_origin", &AppCall::cut_origin),
       defaulted<as_usize>("plan_dropped", &AppCall::plan_dropped).omit_none()});
  return k;
}

const Kind& describe(Of<Trim>) {
  static const Kind k =
      record<Trim>("Trim", unknown::skip,
                   {required("side", &Trim::side), required("direction", &Trim::direction)});
  return k;
}

const Kind& describe(Of<Correction>) {
  static const Kind k = record<Correction>(
      "Correction", unknown::skip,
      {required("id", &Correction::id), required("at_ms", &Correction::at_ms),
       required("media_blake3", &Correction::media_blake3), required("clip", &Correction::clip),
       required("action", &Correction::action), optional("words", &Correction::words),
       required("text", &Correction::text), required("start_s", &Correction::start_s),
       required("end_s", &Correction::end_s),
       defaulted("delta_ms", &Correction::delta_ms).omit_none(), required("app", &Correction::app),
       required("versions", &Correction::versions), defaulted("tag", &Correction::tag),
       defaulted("trim", &Correction::trim).omit_none(),
       defaulted("tags", &Correction::tags).omit_empty(),
       defaulted("forced_tight", &Correction::forced_tight).omit_false(),
       defaulted("tight_cuts", &Correction::tight_cuts).omit_empty(),
       defaulted("slide", &Correction::slide).omit_none(),
       defaulted("undone", &Correction::undone)});
  return k;
}

}  // namespace vx_jobs::corrections
