#pragma once
// Word-by-word decisions back into ranges: a word joins the last range when
// its label and note agree and its number follows on.

#include <cstdint>
#include <string>
#include <vector>

#include "vx_retake/result.hpp"

namespace vx_retake::regroup {

inline void extend(std::vector<Range>& out, std::uint32_t number, Label label,
                   const std::string& note) {
  if (!out.empty() && out.back().label == label && out.back().note == note &&
      std::uint64_t{out.back().last} + 1 == number) {
    out.back().last = number;
    return;
  }
  out.push_back(Range{number, number, label, note});
}

}  // namespace vx_retake::regroup
