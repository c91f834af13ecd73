#include "vx_jobs/transcribe_json.hpp"

#include "vx_core/schema/transcript_json.hpp"

namespace vx_jobs::transcribe {
using namespace vx_core::record;

const Kind& describe(Of<TranscriptFile>) {
  static const Kind k =
      record<TranscriptFile>("TranscriptFile", unknown::skip,
                             {
                                 required("hash", &TranscriptFile::hash),
                                 required("transcript", &TranscriptFile::transcript),
                                 required("warnings", &TranscriptFile::warnings),
                                 defaulted("version", &TranscriptFile::version),
                             });
  return k;
}

}  // namespace vx_jobs::transcribe
