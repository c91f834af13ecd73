#include "vx_pipeline/gold_json.hpp"

namespace vx_jobs::gold {
namespace rec = vx_core::record;

const rec::Kind& describe(rec::Of<RegEntry>) {
  static const rec::Kind k = rec::object_only(rec::record<RegEntry>(
      "RegEntry", rec::unknown::hold(&RegEntry::extra),
      {rec::required("name", &RegEntry::name), rec::required("raw_name", &RegEntry::raw_name),
       rec::defaulted("raw_file", &RegEntry::raw_file).omit_none(),
       rec::required("raw_blake3", &RegEntry::raw_blake3),
       rec::defaulted("cut_file", &RegEntry::cut_file).omit_none(),
       rec::defaulted("cut_blake3", &RegEntry::cut_blake3).omit_none(),
       rec::required("gold", &RegEntry::gold),
       rec::defaulted("edited_in_app", &RegEntry::edited_in_app).omit_none()}));
  return k;
}

}  // namespace vx_jobs::gold
