#pragma once
// The strength of a job's motion zooms, with undo and redo: the stacks of
// earlier and later (strength, amount) pairs kept in "strength.json" in the
// job's user-stage folder "review", and the strength command's edit ("set",
// "undo", "redo") that moves between them.

#include <cstdint>
#include <expected>
#include <filesystem>
#include <string>
#include <utility>
#include <vector>

#include "vx_core/json_value.hpp"
#include "vx_jobs/motion.hpp"

namespace vx_app::motion {

// A strength and the zoom amount in percent that goes with it.
using StrengthStep = std::pair<vx_jobs::motion::Strength, std::uint32_t>;

struct StrengthSteps {
  std::vector<StrengthStep> undo;  // the last one is what an undo restores
  std::vector<StrengthStep> redo;
  friend bool operator==(const StrengthSteps&, const StrengthSteps&) = default;
};

// The amount a strength sets: subtle 115, normal 130, punchy 140.
std::uint32_t strength_amount(vx_jobs::motion::Strength s);

std::filesystem::path strength_path(const std::filesystem::path& review_dir);
// Missing or unreadable: both lists empty; a damaged file is set aside
// first and counts as empty.
StrengthSteps load_strength_steps(const std::filesystem::path& review_dir);
// Written compact; a failure is "{path}: {error}".
std::expected<void, std::string> save_strength_steps(const std::filesystem::path& review_dir,
                                                     const StrengthSteps& steps);

// Applies the edit object {"op": "set", "strength": name} / {"op": "undo"} /
// {"op": "redo"} to `steps` and returns the new pair. `current` is the job's
// pair (a job without a strength counts as normal). On failure `steps` is
// unchanged.
std::expected<StrengthStep, std::string> strength_edit(const vx_core::json::Value& edit,
                                                       StrengthStep current, StrengthSteps& steps);

}  // namespace vx_app::motion
