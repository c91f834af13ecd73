#include "vx_jobs/broll_library_json.hpp"

namespace vx_jobs::broll_library {
namespace rec = vx_core::record;

const rec::Kind& describe(rec::Of<FolderItems>) {
  static const rec::Kind k = rec::enumeration<FolderItems>(
      "FolderItems", {{"delete", FolderItems::Delete}, {"unfile", FolderItems::Unfile}});
  return k;
}

}  // namespace vx_jobs::broll_library
