#pragma once
// The selection and mapping steps that the core's commands pass their lists
// through: none fails, an item that does not qualify is left out, and the
// input's order is kept.

#include <cstdint>
#include <filesystem>
#include <functional>
#include <optional>
#include <set>
#include <span>
#include <string>
#include <utility>
#include <vector>

#include "vx_app/cache.hpp"
#include "vx_app/db.hpp"
#include "vx_core/json_value.hpp"

namespace vx_app::steps {

// The first row whose source path is `path`.
std::optional<db::JobRow> row_by_path(std::span<const db::JobRow> rows, std::string_view path);
// The rows with user edits, and the rest.
std::pair<std::vector<db::JobRow>, std::vector<db::JobRow>> split_edited(
    std::vector<db::JobRow> rows, const std::function<bool(const db::JobRow&)>& has_user_edits);
// The folders whose key no busy job holds.
std::vector<cache::JobFolder> idle_folders(std::span<const cache::JobFolder> folders,
                                           const std::set<std::string, std::less<>>& busy);
// The paths that name an existing regular file.
std::vector<std::filesystem::path> existing_files(std::span<const std::filesystem::path> paths);
// The path made absolute with every link resolved; the path itself when that
// fails.
std::filesystem::path canonical_or_same(const std::filesystem::path& path);
// The photos among dropped paths (folders walked, links followed), each once
// by its canonical path, in the order first met: not hidden, accepted by
// `is_photo`, a regular non-empty file.
std::vector<std::filesystem::path> photo_files(
    std::span<const std::filesystem::path> dropped,
    const std::function<bool(const std::filesystem::path&)>& is_photo);
// The JSON items whose "kind" is "photo".
std::vector<vx_core::json::Value> project_photos(std::span<const vx_core::json::Value> items);
// Where each placed flash, glitch or dip sits, in seconds: (kind, join's
// output frame) pairs at `fps` frames a second.
std::vector<double> flash_joins(std::span<const std::pair<std::string, std::int64_t>> placed,
                                double fps);
// Groups of indices as groups of the indexed values; indices past the end
// are dropped, and so is a group left empty.
template <class T>
std::vector<std::vector<T>> index_groups(std::span<const std::vector<std::size_t>> groups,
                                         std::span<const T> values) {
  std::vector<std::vector<T>> out;
  for (const auto& g : groups) {
    std::vector<T> picked;
    for (auto i : g)
      if (i < values.size()) picked.push_back(values[i]);
    if (!picked.empty()) out.push_back(std::move(picked));
  }
  return out;
}

}  // namespace vx_app::steps
