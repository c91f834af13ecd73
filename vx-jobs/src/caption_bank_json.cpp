#include "vx_jobs/caption_bank_json.hpp"

namespace vx_jobs::caption_bank {
namespace rec = vx_core::record;

const rec::Kind& describe(rec::Of<Entry>) {
  static const rec::Kind k = rec::record<Entry>(
      "Entry", rec::unknown::reject,
      {rec::required("heard", &Entry::heard), rec::required("shown", &Entry::shown)});
  return k;
}

const rec::Kind& describe(rec::Of<BankFile>) {
  static const rec::Kind k = rec::record<BankFile>("BankFile", rec::unknown::skip,
                                                   {rec::defaulted("entries", &BankFile::entries)});
  return k;
}

}  // namespace vx_jobs::caption_bank
