#include "vx_export/export_json.hpp"

namespace vx_jobs::export_ {
using namespace vx_core::record;

const Kind& describe(Of<ExportOutcome>) {
  static const Kind k =
      record<ExportOutcome>("ExportOutcome", unknown::skip,
                            {
                                required("kind", &ExportOutcome::kind),
                                required("ok", &ExportOutcome::ok),
                                defaulted("path", &ExportOutcome::path),
                                required("message", &ExportOutcome::message),
                                required("warnings", &ExportOutcome::warnings),
                                defaulted("fallback_for", &ExportOutcome::fallback_for),
                            });
  return k;
}

const Kind& describe(Of<FramesRun>) {
  static const Kind k = record<FramesRun>("FramesRun", unknown::skip,
                                          {
                                              required("from", &FramesRun::from),
                                              required("to", &FramesRun::to),
                                              defaulted("file", &FramesRun::file),
                                          });
  return k;
}

const Kind& describe(Of<FramesIndex>) {
  static const Kind k = record<FramesIndex>("FramesIndex", unknown::skip,
                                            {
                                                required("version", &FramesIndex::version),
                                                required("key", &FramesIndex::key),
                                                required("fps", &FramesIndex::fps),
                                                required("width", &FramesIndex::width),
                                                required("height", &FramesIndex::height),
                                                required("frames", &FramesIndex::frames),
                                                required("runs", &FramesIndex::runs),
                                                required("pending", &FramesIndex::pending),
                                            });
  return k;
}

}  // namespace vx_jobs::export_
