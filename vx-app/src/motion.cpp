#include "vx_app/edits/motion.hpp"

#include "vx_app/loaders.hpp"
#include "vx_app/edits/motion_json.hpp"
#include "vx_core/files.hpp"
#include "vx_core/json.hpp"
#include "vx_jobs/motion_json.hpp"

namespace vx_app::motion {

namespace fs = std::filesystem;
using vx_jobs::motion::Strength;

std::uint32_t strength_amount(Strength s) {
  switch (s) {
    case Strength::Subtle:
      return 115;
    case Strength::Punchy:
      return 140;
    case Strength::Normal:
      break;
  }
  return 130;
}

fs::path strength_path(const fs::path& review_dir) {
  return review_dir / "strength.json";
}

StrengthSteps load_strength_steps(const fs::path& review_dir) {
  return vx_jobs::loaders::load_or_empty<StrengthSteps>(loaders::rows::strength_steps,
                                                        strength_path(review_dir));
}

std::expected<void, std::string> save_strength_steps(const fs::path& review_dir,
                                                     const StrengthSteps& steps) {
  const fs::path file = strength_path(review_dir);
  auto saved = vx_core::files::save_json(file, steps, {vx_core::record::Layout::Compact});
  if (!saved) return std::unexpected(file.string() + ": " + saved.error().text());
  return {};
}

std::expected<StrengthStep, std::string> strength_edit(const vx_core::json::Value& edit,
                                                       StrengthStep current, StrengthSteps& steps) {
  const vx_core::json::Value* op = nullptr;
  if (edit.is_object())
    if (auto it = edit.as_object().find("op"); it != edit.as_object().end()) op = &it->second;
  const std::string name = op && op->is_string() ? op->as_string() : std::string();

  if (name == "undo" || name == "redo") {
    auto& from = name == "undo" ? steps.undo : steps.redo;
    auto& to = name == "undo" ? steps.redo : steps.undo;
    if (from.empty()) return std::unexpected("nothing to " + name);
    const StrengthStep back = from.back();
    from.pop_back();
    to.push_back(current);
    return back;
  }
  if (name == "set") {
    const auto& obj = edit.as_object();
    const auto it = obj.find("strength");
    const vx_core::json::Value none;
    const vx_core::json::Value& given = it == obj.end() ? none : it->second;
    auto strength = vx_core::json::from_value<Strength>(given);
    if (!strength) return std::unexpected(strength.error().message);
    steps.undo.push_back(current);
    steps.redo.clear();
    return StrengthStep{*strength, strength_amount(*strength)};
  }
  return std::unexpected("not a zoom strength edit: " + name);
}

}  // namespace vx_app::motion
