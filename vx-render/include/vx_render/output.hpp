#pragma once
// Free names for finished outputs: an export never writes over a file that
// is there, nor over the file it was made from.

#include <expected>
#include <filesystem>
#include <string>
#include <string_view>

namespace vx_render::output {

// "{base}.{ext}", else "{base} ({n}).{ext}" for n from 2 to 999: the first
// one in `folder` that does not exist, has no ".part" file beside it and is
// not `source`. A base that is empty, starts with "." or holds NUL, "/", ":"
// or "\" is refused.
std::expected<std::filesystem::path, std::string> unique_named_path(
    const std::filesystem::path& folder, const std::filesystem::path& source, std::string_view base,
    std::string_view extension);

}  // namespace vx_render::output
