#pragma once
// Where the texts of a graphic's slots came from.

#include <array>
#include <cstdint>
#include <optional>
#include <string>

namespace vx_jobs::graphic_fill {

struct FillInfo {
  std::string source;
  std::optional<std::array<std::uint32_t, 2>> words;  // the word range the texts came from
  std::optional<std::string> note;
  friend bool operator==(const FillInfo&, const FillInfo&) = default;
};

}  // namespace vx_jobs::graphic_fill
