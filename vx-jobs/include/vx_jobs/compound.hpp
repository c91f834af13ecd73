#pragma once
// Steps of merged (compound) clips: the files a concat list names, the
// fingerprints that key a cached picture, and where a compound's picture
// stands on the keeps of an edit plan.

#include <cstdint>
#include <filesystem>
#include <span>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "vx_core/schema/plan.hpp"

namespace vx_jobs::compound {

// The paths of the "file '...'" lines of a concat list, unescaped as written.
std::vector<std::string> concat_list_files(std::string_view list);

// "<path>:<size>:<mtime>" per file, read from metadata only; a part that
// cannot be read is left empty.
std::vector<std::string> file_fingerprints(std::span<const std::string> paths);

struct Crop {
  std::int64_t x = 0;
  std::int64_t y = 0;
  std::uint32_t w = 0;
  std::uint32_t h = 0;
};
// One picture per keep that some source span of the compound overlaps,
// placed at the keep's output start less `offset`.
std::vector<vx_core::schema::plan::MergedPicture> merged_pictures(
    std::span<const vx_core::schema::plan::Keep> keeps, std::span<const std::int64_t> out_starts,
    std::span<const std::pair<std::int64_t, std::int64_t>> spans, const std::string& picture,
    std::int64_t offset, const Crop& crop);

}  // namespace vx_jobs::compound
