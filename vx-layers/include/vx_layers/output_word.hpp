#pragma once
// A word of the finished edit as the graphics modules read it: its text, where
// it falls on the output (in the edit plan's sample grid) and its word id.

#include <cstdint>
#include <string>

namespace vx_jobs {

struct OutputWord {
  std::string text;
  std::int64_t time = 0;
  std::uint32_t id = 0;
  friend bool operator==(const OutputWord&, const OutputWord&) = default;
};

}  // namespace vx_jobs
