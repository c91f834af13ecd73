#include "vx_looks/corner/broll.hpp"

#include <algorithm>

#include "vx_jobs/caption_text.hpp"
#include "vx_core/files.hpp"
#include "vx_core/json.hpp"
#include "vx_looks/corner/broll_json.hpp"
#include "vx_jobs/loaders.hpp"
#include "vx_looks/loaders.hpp"

namespace vx_jobs::corner::broll {

namespace fs = std::filesystem;

std::string key(const Candidate& candidate) {
  return "own-" + caption_text::lower(candidate.id);
}

std::optional<fs::path> local_file(const Candidate& candidate) {
  const std::string& url = candidate.hd_url;
  if (url.find("://") != std::string::npos || !url.starts_with('/')) return std::nullopt;
  return fs::path(url);
}

const Pick* auto_pick(const SlotPlan& slot) {
  auto it = std::ranges::find(slot.picks, true, &Pick::fits);
  return it == slot.picks.end() ? nullptr : &*it;
}

const Pick* shown(const SlotPlan& slot, std::size_t index, const Snapshot& now) {
  auto chosen = now.choices.find(index);
  if (chosen == now.choices.end()) return auto_pick(slot);
  const auto* clip = std::get_if<Clip>(&chosen->second);
  if (!clip) return nullptr;
  auto it =
      std::ranges::find_if(slot.picks, [&](const Pick& p) { return key(p.cand) == clip->key; });
  return it == slot.picks.end() ? nullptr : &*it;
}

Times placing(const SlotPlan& slot, std::size_t index, const Snapshot& now) {
  auto moved = now.times.find(index);
  if (moved != now.times.end()) return moved->second;
  return Times{slot.slot.start, slot.slot.end, 0.0, 0};
}

fs::path plan_path(const fs::path& work_dir, std::string_view key) {
  return work_dir / "corner" / ("broll_" + std::string(key) + ".json");
}

std::optional<Plan> load_plan(const fs::path& work_dir, std::string_view key) {
  auto got = loaders::load<Plan>(loaders::rows::corner_broll_plan, plan_path(work_dir, key));
  return got ? *std::move(got) : std::nullopt;
}

namespace {
std::expected<void, std::string> write_broll_file(const fs::path& file, const std::string& text) {
  if (auto made = vx_core::files::create_folders(file.parent_path()); !made)
    return std::unexpected(made.error().text());
  if (auto wrote = vx_core::files::write_atomic(file, text); !wrote)
    return std::unexpected(wrote.error().text());
  return {};
}
}  // namespace

std::expected<void, std::string> save_plan(const fs::path& work_dir, const Plan& plan) {
  auto text = vx_core::json::to_json(plan);
  if (!text) return std::unexpected(text.error().message);
  return write_broll_file(plan_path(work_dir, plan.key), *text);
}

Edits load_edits(const fs::path& review_dir, std::string_view key) {
  Edits edits =
      loaders::load_or_empty<Edits>(loaders::rows::corner_broll_edits, review_dir / "broll.json");
  if (edits.plan != key) edits = Edits{std::string(key), {}, {}, {}};
  return edits;
}

std::expected<void, std::string> save_edits(const fs::path& review_dir, const Edits& edits) {
  auto text = vx_core::json::to_json(edits);
  if (!text) return std::unexpected(text.error().message);
  return write_broll_file(review_dir / "broll.json", *text);
}

}  // namespace vx_jobs::corner::broll
