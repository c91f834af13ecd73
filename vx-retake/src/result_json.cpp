#include "vx_retake/result_json.hpp"

#include "vx_core/schema/visual_json.hpp"

namespace vx_retake {
using namespace vx_core::record;

const Kind& describe(Of<Range>) {
  static const Kind k = record<Range>("Range", unknown::skip,
                                      {
                                          required("first", &Range::first),
                                          required("last", &Range::last),
                                          required("label", &Range::label),
                                          required("note", &Range::note),
                                      });
  return k;
}

const Kind& describe(Of<Attempt>) {
  static const Kind k = record<Attempt>("Attempt", unknown::skip,
                                        {
                                            required("first", &Attempt::first),
                                            required("last", &Attempt::last),
                                            required("kind", &Attempt::kind),
                                        });
  return k;
}

const Kind& describe(Of<TakeLine>) {
  static const Kind k = record<TakeLine>("TakeLine", unknown::skip,
                                         {
                                             required("line", &TakeLine::line),
                                             defaulted("unsure", &TakeLine::unsure, false),
                                             required("attempts", &TakeLine::attempts),
                                         });
  return k;
}

const Kind& describe(Of<Flagged>) {
  static const Kind k = record<Flagged>("Flagged", unknown::skip,
                                        {
                                            required("first", &Flagged::first),
                                            required("last", &Flagged::last),
                                            required("reason", &Flagged::reason),
                                        });
  return k;
}

const Kind& describe(Of<RetakeResult>) {
  using R = RetakeResult;
  static const Kind k = record<R>("RetakeResult", unknown::skip,
                                  {
                                      required("ranges", &R::ranges),
                                      required("source", &R::source),
                                      optional("llm_model", &R::llm_model),
                                      optional("prompt_version", &R::prompt_version),
                                      required("fallback_used", &R::fallback_used),
                                      required("warnings", &R::warnings),
                                      required("usage", &R::usage),
                                      defaulted("rules_ranges", &R::rules_ranges),
                                      defaulted("suggest_spans", &R::suggest_spans),
                                      defaulted("llm_ranges", &R::llm_ranges).omit_empty(),
                                      defaulted("takes", &R::takes).omit_empty(),
                                      defaulted("visual_words", &R::visual_words).omit_empty(),
                                  });
  return k;
}

}  // namespace vx_retake
