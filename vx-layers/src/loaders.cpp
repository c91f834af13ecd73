// The job-folder loaders of this component: one row per owner and policy.

#include <string>
#include <vector>

#include "vx_layers/animate_json.hpp"
#include "vx_layers/broll_library_json.hpp"
#include "vx_layers/color_json.hpp"
#include "vx_layers/loaders.hpp"
#include "vx_layers/logos_json.hpp"

namespace vx_jobs::loaders {

namespace rows {
// A damaged colour file is set aside: the next colour edit saves the file
// again and must not take the grades it still holds from the user.
const Row color_edits{"ColorEdits",  "review/color.json in the user-stage folder",
                      "color::load", Policy::empty,
                      false,         kind<color::ColorEdits>};
// The same for the main clip's animations.
const Row animate_edits{"MainEdits",     "review/animate.json in the user-stage folder",
                        "animate::load", Policy::empty,
                        false,           kind<animate::MainEdits>};
const Row broll_library{"Library",
                        "library.json in the B-roll library folder",
                        "broll_library::load",
                        Policy::empty,
                        false,
                        kind<broll_library::Library>};
// A damaged logo library is set aside: the next logo change writes the file
// again and must not replace the logos it still lists.
const Row logo_library{"Library",     "library.json in the logos folder",
                       "logos::load", Policy::empty,
                       false,         kind<logos::Library>};
}  // namespace rows

}  // namespace vx_jobs::loaders

namespace vx_layers::loaders {

std::span<const vx_jobs::loaders::Row* const> table() {
  namespace rows = vx_jobs::loaders::rows;
  static const vx_jobs::loaders::Row* const all[] = {
      &rows::color_edits,
      &rows::animate_edits,
      &rows::broll_library,
      &rows::logo_library,
  };
  return all;
}

}  // namespace vx_layers::loaders
