#pragma once
// Between ranges and words. Ranges onto words: a range names word numbers,
// each found at its first position among the words. Words back into ranges:
// a word joins the last range when its label and note agree and its number
// follows on.

#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <span>
#include <string>
#include <utility>
#include <vector>

#include "vx_retake/result.hpp"
#include "vx_retake/word_view.hpp"

namespace vx_retake::regroup {

// Where each word number stands; a number given twice stands at its first
// position. Kept in number order, so that a range costs the words it names
// whatever numbers it spans.
class Positions {
 public:
  explicit Positions(std::span<const WordView> words) {
    for (std::size_t k = 0; k < words.size(); ++k) by_number_.emplace_back(words[k].i, k);
    std::stable_sort(by_number_.begin(), by_number_.end(),
                     [](const auto& a, const auto& b) { return a.first < b.first; });
    by_number_.erase(std::unique(by_number_.begin(), by_number_.end(),
                                 [](const auto& a, const auto& b) { return a.first == b.first; }),
                     by_number_.end());
  }
  // Calls `at(position)` for each number from `first` to `last` that some
  // word has, in number order.
  template <class F>
  void each(std::uint64_t first, std::uint64_t last, F&& at) const {
    auto it = std::lower_bound(by_number_.begin(), by_number_.end(), first,
                               [](const auto& e, std::uint64_t n) { return e.first < n; });
    for (; it != by_number_.end() && it->first <= last; ++it) at(it->second);
  }

 private:
  std::vector<std::pair<std::uint32_t, std::size_t>> by_number_;
};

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
