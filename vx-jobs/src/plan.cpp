#include "vx_jobs/plan.hpp"

#include <system_error>

#include "folder.hpp"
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
