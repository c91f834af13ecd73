// The application's job-folder loaders: one row per owner and policy.

#include "vx_app/edits/approve_json.hpp"
#include "vx_app/edits/corner_json.hpp"
#include "vx_app/edits/history_json.hpp"
#include "vx_app/loaders.hpp"
#include "vx_app/edits/motion_json.hpp"

namespace vx_app::loaders {

using vx_jobs::loaders::Policy;

namespace rows {
const Row undo_history{"Log",           "review/undo_history.json in the user-stage folder",
                       "history::load", Policy::empty_kept,
                       false,           &vx_core::record::kind_of<history::Log>};
// Any problem with the file only means the plan is not approved.
const Row approval{"Approval",
                   "review/approval.json in the user-stage folder",
                   "approve::is_approved",
                   Policy::absent,
                   false,
                   &vx_core::record::kind_of<approve::Approval>};
// The next strength change saves the file again and must not take the
// steps a damaged file still holds from the user.
const Row strength_steps{"StrengthSteps",
                         "review/strength.json in the user-stage folder",
                         "motion::load_strength_steps",
                         Policy::empty,
                         false,
                         &vx_core::record::kind_of<motion::StrengthSteps>};
// A geometry that does not read is set aside and worked out again.
const Row corner_geometry{"SavedGeometry",
                          "geometry_{key}.json in the job's stage folder \"corner\"",
                          "corner::load_user_file",
                          Policy::set_aside,
                          false,
                          &vx_core::record::kind_of<corner::SavedGeometry>};
}  // namespace rows

std::span<const Row* const> table() {
  static const Row* const all[] = {
      &rows::undo_history,
      &rows::approval,
      &rows::strength_steps,
      &rows::corner_geometry,
  };
  return all;
}

}  // namespace vx_app::loaders
