#include "vx_jobs/plan.hpp"

#include <cstdio>
#include <cstdlib>
#include <system_error>

#include "vx_jobs/folder.hpp"
#include "vx_core/json.hpp"
#include "vx_jobs/loaders.hpp"
#include "vx_jobs/plan_json.hpp"
#include "vx_plan/verifier_json.hpp"

namespace vx_jobs::plan {
namespace fs = std::filesystem;
namespace files = vx_core::files;

std::vector<vx_plan::verifier::KeepReport> CachedPlan::keep_reports() const {
  auto read = vx_core::json::from_value<std::vector<vx_plan::verifier::KeepReport>>(reports);
  return read ? std::move(*read) : std::vector<vx_plan::verifier::KeepReport>{};
}

CachedPlan cached_from(const vx_plan::planner::Planned& planned) {
  auto reports = vx_core::json::to_value(planned.reports);
  if (!reports) {
    // Reports the planner made always have a JSON form.
    std::fputs("serializes\n", stderr);
    std::abort();
  }
  CachedPlan out{planned.plan, std::move(*reports), {}, planned.warnings};
  out.before_verifier.reserve(planned.planned_keeps.size());
  for (const auto& [a, b] : planned.planned_keeps) out.before_verifier.push_back({a, b});
  return out;
}

vx_plan::planner::Planned planned_from(CachedPlan cached) {
  vx_plan::planner::Planned out;
  out.reports = cached.keep_reports();
  out.plan = std::move(cached.plan);
  out.planned_keeps.reserve(cached.before_verifier.size());
  for (const auto& [a, b] : cached.before_verifier) out.planned_keeps.emplace_back(a, b);
  out.warnings = std::move(cached.warnings);
  return out;
}

fs::path cached_path(const fs::path& plan_dir, std::string_view key) {
  return plan_dir / (std::string(key) + ".json");
}

std::optional<CachedPlan> load_cached(const fs::path& plan_dir, std::string_view key) {
  return loaders::load<CachedPlan>(loaders::rows::cached_plan, cached_path(plan_dir, key))
      .value_or(std::nullopt);
}

std::expected<void, FileError> save_cached(const fs::path& plan_dir, std::string_view key,
                                           const CachedPlan& cached) {
  if (auto made = detail::make_folder(plan_dir, "creating plan dir"); !made) return made;
  return files::save_json(cached_path(plan_dir, key), cached);
}

fs::path pin_path(const fs::path& user_plan_dir) {
  return user_plan_dir / "pinned.json";
}

std::optional<Pin> pin_of(const fs::path& user_plan_dir) {
  return loaders::load<Pin>(loaders::rows::pin, pin_path(user_plan_dir)).value_or(std::nullopt);
}

std::expected<void, FileError> save_pin(const fs::path& user_plan_dir, const Pin& pin) {
  if (pin_of(user_plan_dir) == pin) return {};
  if (auto made = detail::make_folder(user_plan_dir, "creating plan dir"); !made) return made;
  return files::save_json(pin_path(user_plan_dir), pin,
                          vx_core::record::TextStyle{vx_core::record::Layout::Compact});
}

void unpin(const fs::path& user_plan_dir) {
  std::error_code ignored;
  fs::remove(pin_path(user_plan_dir), ignored);
}

}  // namespace vx_jobs::plan
