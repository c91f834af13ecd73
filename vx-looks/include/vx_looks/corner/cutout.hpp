#pragma once
// The cut-out of the speaker: "masks.mkv" and its description "cut.json" in
// the folder "cut_{key}" of the job's "corner" folder.

#include <cstddef>
#include <cstdint>
#include <filesystem>
#include <optional>
#include <string_view>
#include <utility>
#include <vector>

#include "vx_looks/corner/layer.hpp"

namespace vx_jobs::corner::cutout {

struct Cut {
  std::size_t frames = 0;                            // mask frames in "masks.mkv"
  std::pair<std::int64_t, std::int64_t> fps{30, 1};  // numerator, denominator
  std::vector<std::optional<layer::Face>> faces;     // per frame; none where no face was found
  double seconds = 0;                                // wall-clock time making it took
  std::size_t workers = 0;                           // made the masks in parallel
  friend bool operator==(const Cut&, const Cut&) = default;
};

// "cut_{key}" in the work folder's "corner".
std::filesystem::path cut_folder(const std::filesystem::path& work_dir, std::string_view key);
// "cut.json" of the cut-out's folder; none when it is missing or does not
// read, and the speaker is cut out again.
std::optional<Cut> load(const std::filesystem::path& work_dir, std::string_view key);

}  // namespace vx_jobs::corner::cutout
