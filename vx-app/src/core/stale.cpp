// The start-up pass over finished jobs whose saved analysis was made by
// other code: they are offered for re-analysis, never re-run unasked.

#include "vx_app/app_core.hpp"
#include "vx_core/log.hpp"

namespace vx_app {

std::vector<std::int64_t> AppCore::report_stale() {
  std::vector<std::int64_t> stale;
  auto rows = db_.list();
  if (!rows) return stale;
  for (const auto& row : *rows) {
    auto value = stale_of(row);
    if (!value) continue;
    const vx_core::json::Value* reason = value->find("reason");
    vx_core::log::emit(vx_core::log::Level::Info, "vx_app",
                       "made by other code: offered for re-analysis, not re-run",
                       {{"job", std::to_string(row.id)},
                        {"reason", reason && reason->is_string() ? reason->as_string() : ""}});
    stale.push_back(row.id);
  }
  return stale;
}

}  // namespace vx_app
