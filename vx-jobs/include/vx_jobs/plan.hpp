#pragma once
// The planning stage's stored results: one cached planner result per cache
// key in the job's work folder "plan", and the pin in the user-stage folder
// "plan" naming the planner and editing profile the job's plan was made with.

#include <array>
#include <cstdint>
#include <expected>
#include <filesystem>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "vx_core/files.hpp"
#include "vx_core/json_value.hpp"
#include "vx_core/schema/plan.hpp"
#include "vx_plan/planner.hpp"
#include "vx_plan/verifier.hpp"

namespace vx_jobs::plan {

using vx_core::files::FileError;

struct CachedPlan {
  vx_core::schema::plan::EditPlan plan;
  // The verifier's keep reports, kept as the value they were stored as.
  vx_core::json::Value reports;
  std::vector<std::array<std::int64_t, 2>> before_verifier;
  std::vector<std::string> warnings;

  // The stored reports; none when they are not a list of keep reports (the
  // cached plan is still good).
  std::vector<vx_plan::verifier::KeepReport> keep_reports() const;

  friend bool operator==(const CachedPlan&, const CachedPlan&) = default;
};

// The stored form of a planner result; the reports go in as their own JSON.
CachedPlan cached_from(const vx_plan::planner::Planned& planned);
// The planner result of a stored form; reports that no longer read are
// dropped, all of them, and the rest of the plan still stands.
vx_plan::planner::Planned planned_from(CachedPlan cached);

struct Pin {
  std::string profile;  // hash of the editing profile's parameters
  std::string planner;  // the planner's version tag
  friend bool operator==(const Pin&, const Pin&) = default;
};

// "<key>.json" in the job's work folder "plan".
std::filesystem::path cached_path(const std::filesystem::path& plan_dir, std::string_view key);
// A missing, unreadable or damaged file is a cache miss; the file stays.
std::optional<CachedPlan> load_cached(const std::filesystem::path& plan_dir, std::string_view key);
// Pretty, through the atomic writer; "creating plan dir" when the folder
// cannot be made.
std::expected<void, FileError> save_cached(const std::filesystem::path& plan_dir,
                                           std::string_view key, const CachedPlan& cached);

// "pinned.json" in the job's user-stage folder "plan".
std::filesystem::path pin_path(const std::filesystem::path& user_plan_dir);
// None for a missing, unreadable or damaged file; the file stays.
std::optional<Pin> pin_of(const std::filesystem::path& user_plan_dir);
// Writes the pin compact, unless the same pin is stored already.
std::expected<void, FileError> save_pin(const std::filesystem::path& user_plan_dir, const Pin& pin);
// Removes the pin; a failure is ignored.
void unpin(const std::filesystem::path& user_plan_dir);

}  // namespace vx_jobs::plan
