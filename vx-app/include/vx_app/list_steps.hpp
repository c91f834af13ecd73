#pragma once
// The selection and mapping steps that the core's commands pass their lists
// through: none fails, an item that does not qualify is left out, and the
// input's order is kept.

#include <array>
#include <cstdint>
#include <filesystem>
#include <functional>
#include <map>
#include <optional>
#include <set>
#include <span>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "vx_app/cache.hpp"
#include "vx_app/db.hpp"
#include "vx_core/json_value.hpp"
#include "vx_core/schema/plan.hpp"
#include "vx_layers/broll_library.hpp"
#include "vx_pipeline/combine.hpp"
#include "vx_looks/corner/broll.hpp"
#include "vx_layers/layers_time.hpp"
#include "vx_pipeline/photos.hpp"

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
// A project's photo pieces, as the photos module lists them.
using PhotoParts = std::span<const std::pair<vx_jobs::combine::Part, vx_jobs::photos::Still>>;
// The keep that shows the photo brought in by add `add`: of the keeps that
// overlap its piece, the one ending last (the later one on a tie).
std::optional<vx_core::schema::plan::Keep> photo_span(PhotoParts parts, std::uint64_t add,
                                                      const vx_core::schema::plan::EditPlan& plan);
// The (start, end) of every piece of the photo brought in by add `add`.
std::vector<std::array<std::int64_t, 2>> photo_part_spans(PhotoParts parts, std::uint64_t add);
// The photo pieces that overlap any of the spans.
std::vector<std::pair<vx_jobs::combine::Part, vx_jobs::photos::Still>> photos_at(
    PhotoParts parts, std::span<const std::array<std::int64_t, 2>> spans);
// A dropped file as a project's add takes it: its path, its name and, when
// `recorded_at` is given, the recording's time (seconds since 1970).
struct AddedFile {
  std::filesystem::path path;
  std::string name;
  std::optional<double> recorded_at;
  friend bool operator==(const AddedFile&, const AddedFile&) = default;
};
std::vector<AddedFile> added_files(
    std::span<const std::filesystem::path> dropped,
    const std::function<std::optional<double>(const std::filesystem::path&)>& recorded_at);
// The values of the (name, value) entries not named `name`.
std::vector<std::string> drop_entry(std::span<const std::pair<std::string, std::string>> entries,
                                    std::string_view name);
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

// The entry of the B-roll library in `folder` whose stored or playing file
// is `path`; none when the library doesn't know the file.
const vx_jobs::broll_library::Item* library_item(const vx_jobs::broll_library::Library& library,
                                                 const std::filesystem::path& folder,
                                                 const std::filesystem::path& path);
// The paths the library knows.
std::vector<std::filesystem::path> in_library(const vx_jobs::broll_library::Library& library,
                                              const std::filesystem::path& folder,
                                              std::span<const std::filesystem::path> paths);
// The name each B-roll candidate shows: its library entry's name when its
// file is one the library knows, else its file's name.
std::vector<std::string> broll_names(const vx_jobs::broll_library::Library& library,
                                     const std::filesystem::path& folder,
                                     std::span<const vx_jobs::corner::broll::Candidate> pieces);
// For each block that shows a pick: its number among all the blocks and
// the span it takes on the timeline.
std::vector<std::pair<std::size_t, std::array<std::int64_t, 2>>> broll_spans(
    std::span<const vx_jobs::corner::broll::SlotPlan> slots,
    const vx_jobs::corner::broll::Snapshot& now);

// An item's stretch of the source and the spoken stretch it may name
// instead: `first` counts when it is set, starts before it ends and
// `first_on` holds.
struct SpokenItem {
  std::uint64_t id = 0;
  std::optional<std::array<std::int64_t, 2>> first;
  bool first_on = false;
  std::array<std::int64_t, 2> second{};
};
// Each item's speech level in dB over its stretch, measured on the job's
// RMS array (`rms_file`); items without a level are left out, and an
// unreadable array gives none at all.
std::map<std::uint64_t, float> speech_levels(const std::filesystem::path& rms_file,
                                             std::span<const SpokenItem> items);

// A merged clip of the layers document with where it plays.
struct MergedExtent {
  vx_jobs::layers::Compound merged;
  vx_jobs::layers::Span extent;
  friend bool operator==(const MergedExtent&, const MergedExtent&) = default;
};
// The merged clips that play somewhere in the output, with their extents.
std::vector<MergedExtent> merged_extents(const vx_jobs::layers::Layers& doc,
                                         const vx_core::schema::plan::EditPlan& plan);

}  // namespace vx_app::steps
