#include <algorithm>
#include <limits>

#include "vx_app/media/add_videos.hpp"
#include "vx_app/media/add_videos_json.hpp"
#include "vx_core/int128.hpp"
#include "vx_core/json.hpp"

namespace vx_app::add_videos {

namespace fs = std::filesystem;
namespace json = vx_core::json;

namespace {

template <class T>
std::vector<T> list_from_text(std::optional<std::string_view> text) {
  if (!text) return {};
  auto list = json::parse_json_text<std::vector<T>>(*text);
  return list ? *std::move(list) : std::vector<T>{};
}

template <class T>
std::string list_text(const std::vector<T>& list) {
  // These records hold no path, so they always have a JSON text.
  return *json::to_json(list, json::Layout::Compact);
}

vx_core::i128 distance(vx_core::i128 a, vx_core::i128 b) {
  return a > b ? a - b : b - a;
}

}  // namespace

std::vector<Add> adds_from_text(std::optional<std::string_view> text) {
  return list_from_text<Add>(text);
}
std::vector<Before> history_from_text(std::optional<std::string_view> text) {
  return list_from_text<Before>(text);
}
std::string to_text(const std::vector<Add>& adds) {
  return list_text(adds);
}
std::string to_text(const std::vector<Before>& history) {
  return list_text(history);
}

fs::path stack_path(const fs::path& data_folder, std::int64_t project_id, Stack stack) {
  return data_folder / "imports" / "projects" / std::to_string(project_id) /
         (stack == Stack::removed ? "removed.json" : "removed_redo.json");
}

std::vector<Removed> load_stack(const fs::path& file) {
  auto stack = vx_core::files::load_json<std::vector<Removed>>(file);
  return stack ? *std::move(stack) : std::vector<Removed>{};
}

std::expected<void, vx_core::files::FileError> save_stack(const fs::path& file,
                                                          const std::vector<Removed>& stack) {
  return vx_core::files::save_json(file, stack, {json::Layout::Compact});
}

std::optional<std::uint64_t> first_new_id(const std::vector<Add>& adds, std::uint64_t now_ms,
                                          std::uint64_t count) {
  constexpr auto kMax = std::numeric_limits<std::uint64_t>::max();
  std::uint64_t base = now_ms;
  for (const auto& a : adds) {
    if (a.id == kMax) return std::nullopt;
    base = std::max(base, a.id + 1);
  }
  if (count > 0 && count - 1 > kMax - base) return std::nullopt;
  return base;
}

std::int64_t join_point(const vx_core::schema::plan::EditPlan& plan,
                        std::optional<std::int64_t> drop, std::int64_t source_end) {
  if (!drop || plan.keeps.empty()) return source_end;
  const auto starts = plan.output_starts();
  std::size_t best = 0;
  for (std::size_t k = 1; k < starts.size(); ++k)
    if (distance(starts[k], *drop) < distance(starts[best], *drop)) best = k;
  if (distance(plan.output_len(), *drop) < distance(starts[best], *drop)) return source_end;
  return plan.keeps[best].a_in.value;
}

void bring_back(std::vector<Add>& adds, const Removed& removed) {
  std::erase_if(adds, [&](const Add& a) { return a.id == removed.add.id; });
  const auto at = std::min<std::uint64_t>(removed.index, adds.size());
  adds.insert(adds.begin() + static_cast<std::ptrdiff_t>(at), removed.add);
}

}  // namespace vx_app::add_videos
