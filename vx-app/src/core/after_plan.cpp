// Work done for a finished plan before the user opens the job, only while
// the machine has nothing else to do for the queue.

#include "vx_app/app_core.hpp"
#include "vx_core/timing.hpp"

namespace vx_app {

void AppCore::prepare_after_plan(std::int64_t id, const run::Analysis& analysis) {
  if (vx_core::timing::serial_import()) return;
  auto rows = db_.list();
  if (!rows) return;
  for (const auto& row : *rows) {
    if (row.id != id && (row.state == "queued" || db::is_active_state(row.state))) return;
  }
  // The row still shows a working state; the review extras find the job's
  // folder through its key until the row is finished.
  if (!analysis.blake3.empty()) {
    std::lock_guard lock(job_keys_mutex_);
    job_keys_.insert_or_assign(id, analysis.blake3);
  }
  config_.stages->prepare_review(id, analysis);
}

}  // namespace vx_app
