// The job-folder loaders of this component: one row per owner and policy.

#include "vx_pipeline/loaders.hpp"
#include "vx_pipeline/combine_json.hpp"
#include "vx_pipeline/photos_json.hpp"

namespace vx_jobs::loaders {

namespace rows {
// Beside media files.
const Row combine_manifest{
    "combine::Manifest",    "{video}.clips.json", "combine::load", Policy::absent, false,
    kind<combine::Manifest>};
const Row photo_still{"Still", "{still video}.photo.json", "photos::load", Policy::absent,
                      false,   kind<photos::Still>};
}  // namespace rows

}  // namespace vx_jobs::loaders

namespace vx_pipeline::loaders {

std::span<const vx_jobs::loaders::Row* const> table() {
  namespace rows = vx_jobs::loaders::rows;
  static const vx_jobs::loaders::Row* const all[] = {&rows::combine_manifest, &rows::photo_still};
  return all;
}

}  // namespace vx_pipeline::loaders
