#include "vx_jobs/analyze_json.hpp"

namespace vx_jobs::analyze {
using namespace vx_core::record;

const Kind& describe(Of<ExtractReport>) {
  using R = ExtractReport;
  static const Kind k = record<R>("ExtractReport", unknown::skip,
                                  {
                                      required("audio_index", &R::audio_index),
                                      required("source_rate", &R::source_rate),
                                      required("channels", &R::channels),
                                      required("decoded_samples", &R::decoded_samples),
                                      optional("declared_samples", &R::declared_samples),
                                      required("analysis_samples", &R::analysis_samples),
                                      optional("priming_samples", &R::priming_samples),
                                  });
  return k;
}

}  // namespace vx_jobs::analyze
