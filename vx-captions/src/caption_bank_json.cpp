#include "vx_captions/caption_bank_json.hpp"

namespace vx_jobs::caption_bank {
using namespace vx_core::record;

const Kind& describe(Of<Entry>) {
  static const Kind k =
      record<Entry>("Entry", unknown::reject,
                    {required("heard", &Entry::heard), required("shown", &Entry::shown)});
  return k;
}

const Kind& describe(Of<BankFile>) {
  static const Kind k =
      record<BankFile>("BankFile", unknown::reject, {required("entries", &BankFile::entries)});
  return k;
}

}  // namespace vx_jobs::caption_bank
