#pragma once
// Placing finished files: the room left on a disk, the finish that never
// replaces a file already there, and a free output name beside the others.

#include <cstdint>
#include <expected>
#include <filesystem>
#include <functional>
#include <optional>
#include <string>
#include <string_view>
#include <system_error>

#include "vx_render/error.hpp"

namespace vx_render::output {

// A refused or failed finish; `text` is what the user reads.
struct PlaceError {
  std::error_code code;
  std::string text;
};

// Bytes available to the user on the file system holding `path`, from
// "/bin/df -Pk"; nothing when that cannot be found out.
std::optional<std::uint64_t> free_bytes(const std::filesystem::path& path);

// The available bytes in the portable output of "df -Pk": the fourth field of
// its second line, in 1024-byte blocks.
std::optional<std::uint64_t> df_available(std::string_view output);

// Moves a finished partial file to `dest` by a hard link, so that a file that
// appeared there meanwhile is never replaced. Once the link is made the output
// is complete: a partial name that cannot be removed is logged, not failed.
// `remove` stands in for removing the partial name where a caller must.
using Remover = std::function<std::error_code(const std::filesystem::path&)>;
std::expected<void, PlaceError> finish_no_clobber(const std::filesystem::path& part,
                                                  const std::filesystem::path& dest,
                                                  const Remover& remove = {});

// The first of "{stem}.{ext}", "{stem} (2).{ext}" … "{stem} (999).{ext}" in
// `dir` that exists neither as itself nor with ".part" appended, that no
// render still under way is writing (a temporary of ours beside it whose
// writer runs), and that is not the source itself. A temporary that a
// killed run left behind takes no name. Creates nothing.
std::expected<std::filesystem::path, RenderError> unique_named_path(
    const std::filesystem::path& dir, const std::filesystem::path& source, std::string_view stem,
    std::string_view ext);

}  // namespace vx_render::output
