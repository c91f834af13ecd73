#include "vx_jobs/real_corpus_json.hpp"

namespace vx_jobs::real_corpus {
using namespace vx_core::record;

const Kind& describe(Of<Versions>) {
  static const Kind k =
      record<Versions>("Versions", unknown::skip,
                       {required("retake", &Versions::retake),
                        required("planner", &Versions::planner), required("app", &Versions::app)});
  return k;
}

}  // namespace vx_jobs::real_corpus
