#include "vx_jobs/retake_json.hpp"

#include "vx_retake/result_json.hpp"

namespace vx_jobs::retake {
using namespace vx_core::record;

const Kind& describe(Of<RetakeFile>) {
  static const Kind k = record<RetakeFile>("RetakeFile", unknown::skip,
                                           {
                                               required("hash", &RetakeFile::hash),
                                               required("result", &RetakeFile::result),
                                               defaulted("versions", &RetakeFile::versions),
                                           });
  return k;
}

}  // namespace vx_jobs::retake
