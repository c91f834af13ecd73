#pragma once
// An edit of a job's files as one step of its history log: applied under the
// job's edit lock, with the area's own undo list looked at before and after,
// so that the log follows what the edit did.

#include <cstdint>
#include <expected>
#include <filesystem>
#include <functional>
#include <mutex>
#include <optional>
#include <string_view>

#include "vx_app/emitter.hpp"
#include "vx_app/error.hpp"
#include "vx_core/json_value.hpp"

namespace vx_app::history {

// The job's edit lock: every change of its edit files holds it, so two never
// interleave; a thread that holds it may take it again.
std::unique_lock<std::recursive_mutex> lock_for_job(std::int64_t id);

// The area's history file in the review folder, as JSON; none when the area
// keeps none there or the file does not read.
std::optional<vx_core::json::Value> snapshot(const std::filesystem::path& review_dir,
                                             std::string_view area);

using Edit = std::function<std::expected<vx_core::json::Value, AppError>()>;

// Runs `edit`, whose operation is `op` (a JSON object with its "op"), as one
// step of `area`: the log is updated and "history://changed" sent when the
// area's undo list moved. A failed edit records nothing; an edit made inside
// another one on the same thread records nothing of its own.
std::expected<vx_core::json::Value, AppError> recorded(Emitter& emitter, std::int64_t id,
                                                       const std::filesystem::path& review_dir,
                                                       std::string_view area,
                                                       const vx_core::json::Value& op,
                                                       const Edit& edit);

}  // namespace vx_app::history
