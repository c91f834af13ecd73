#include "vx_retake/chunk.hpp"

#include <cstdlib>

#include "vx_core/utf8.hpp"

namespace vx_retake::chunk {

namespace {

constexpr std::size_t kOneWindow = 2500;
constexpr std::size_t kTarget = 1500;
constexpr std::size_t kNearest = 1250;
constexpr std::size_t kFarthest = 1750;
constexpr std::size_t kBack = 119;
constexpr std::uint32_t kWindowPauseMs = 500;

bool ends_a_sentence(std::string_view text) {
  auto t = vx_core::utf8::trim(text);
  return !t.empty() && (t.back() == '.' || t.back() == '!' || t.back() == '?');
}

// Whether the next word lies in the same clip; true for the list's last word.
bool continues_at(std::span<const WordView> words, std::size_t j) {
  return j + 1 >= words.size() || words[j + 1].clip == words[j].clip;
}

bool window_may_end(std::span<const WordView> words, std::size_t j) {
  return j + 1 == words.size() || !continues_at(words, j) || ends_a_sentence(words[j].text) ||
         words[j].pause_after_ms >= kWindowPauseMs;
}

}  // namespace

std::vector<std::pair<std::size_t, std::size_t>> windows(std::span<const WordView> words) {
  const std::size_t n = words.size();
  if (n <= kOneWindow) return {{0, n}};
  std::vector<std::pair<std::size_t, std::size_t>> out;
  std::size_t start = 0;
  while (n - start > kFarthest) {
    const std::size_t target = start + kTarget;
    const std::size_t last = std::min(n - 1, start + kFarthest);
    std::size_t end = target;
    bool found = false, best_continues = true;
    std::size_t best_distance = 0;
    for (std::size_t j = start + kNearest; j <= last; ++j) {
      if (!window_may_end(words, j)) continue;
      const bool continues = continues_at(words, j);
      const std::size_t distance = j > target ? j - target : target - j;
      if (!found || (!continues && best_continues) ||
          (continues == best_continues && distance < best_distance)) {
        found = true, end = j, best_continues = continues, best_distance = distance;
      }
    }
    out.emplace_back(start, end + 1);
    start = end - kBack;
  }
  out.emplace_back(start, n);
  return out;
}

}  // namespace vx_retake::chunk
