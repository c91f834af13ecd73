#include "vx_jobs/title_json.hpp"

namespace vx_jobs::title {
using namespace vx_core::record;

const Kind& describe(Of<TitleFile>) {
  static const Kind k = record<TitleFile>("TitleFile", unknown::skip,
                                          {
                                              required("hash", &TitleFile::hash),
                                              required("title", &TitleFile::title),
                                              required("from", &TitleFile::from),
                                              defaulted("note", &TitleFile::note),
                                          });
  return k;
}

}  // namespace vx_jobs::title
