// The application's job-folder loaders: one row per owner and policy.

#include "vx_app/approve_json.hpp"
#include "vx_app/history_json.hpp"
#include "vx_app/loaders.hpp"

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
}  // namespace rows

std::span<const Row* const> table() {
  static const Row* const all[] = {
      &rows::undo_history,
      &rows::approval,
  };
  return all;
}

}  // namespace vx_app::loaders
