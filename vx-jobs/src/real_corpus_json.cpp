#include "vx_jobs/real_corpus_json.hpp"

namespace vx_jobs::real_corpus {
namespace rec = vx_core::record;

const rec::Kind& describe(rec::Of<Split>) {
  static const rec::Kind k =
      rec::enumeration<Split>("Split", {{"tune", Split::Tune}, {"heldout", Split::Heldout}});
  return k;
}

const rec::Kind& describe(rec::Of<Versions>) {
  using namespace rec;
  static const rec::Kind k =
      record<Versions>("Versions", unknown::skip,
                       {required("retake", &Versions::retake),
                        required("planner", &Versions::planner), required("app", &Versions::app)});
  return k;
}

}  // namespace vx_jobs::real_corpus
