#include "vx_app/install_json.hpp"

namespace vx_app::install {

using namespace vx_core::record;

const Kind& describe(Of<InstalledCopy>) {
  static const Kind k = record<InstalledCopy>("InstalledCopy", unknown::skip,
                                              {required("version", &InstalledCopy::version)});
  return k;
}

const Kind& describe(Of<InstallState>) {
  static const Kind k = record<InstallState>("InstallState", unknown::skip,
                                             {
                                                 required("needsMove", &InstallState::needs_move),
                                                 required("from", &InstallState::from),
                                                 defaulted("existing", &InstallState::existing),
                                             });
  return k;
}

}  // namespace vx_app::install
