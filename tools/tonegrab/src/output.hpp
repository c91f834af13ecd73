#pragma once
// Output files replace their target whole or not at all: they are written
// beside it under "<name>.part", synced, then renamed over it.

#include <optional>
#include <span>
#include <string>

namespace tonegrab {

// Writes `bytes` to `path`; the error's description on failure.
std::optional<std::string> write_whole(const std::string& path,
                                       std::span<const unsigned char> bytes);

}  // namespace tonegrab
