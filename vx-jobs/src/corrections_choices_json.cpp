#include "vx_jobs/corrections_choices_json.hpp"

namespace vx_jobs::corrections {
namespace rec = vx_core::record;

const rec::Kind& describe(rec::Of<Action>) {
  static const rec::Kind k = rec::enumeration<Action>("Action", {{"cut", Action::Cut},
                                                                 {"restore", Action::Restore},
                                                                 {"nudge", Action::Nudge},
                                                                 {"reset", Action::Reset},
                                                                 {"shorten", Action::Shorten},
                                                                 {"trim", Action::Trim},
                                                                 {"note", Action::Note},
                                                                 {"slide", Action::Slide}});
  return k;
}

}  // namespace vx_jobs::corrections
