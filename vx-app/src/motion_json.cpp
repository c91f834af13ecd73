#include "vx_app/edits/motion_json.hpp"

#include "vx_jobs/motion_json.hpp"

namespace vx_app::motion {
namespace rec = vx_core::record;

const rec::Kind& describe(rec::Of<StrengthSteps>) {
  static const rec::Kind k = rec::record<StrengthSteps>(
      "StrengthSteps", rec::unknown::skip,
      {rec::defaulted("undo", &StrengthSteps::undo), rec::defaulted("redo", &StrengthSteps::redo)});
  return k;
}

}  // namespace vx_app::motion
