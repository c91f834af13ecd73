#include "vx_looks/reel_words.hpp"

#include <algorithm>

namespace vx_jobs::reel {

std::vector<OutputWord> hook_words(std::span<const OutputWord> words, std::uint32_t sample_rate) {
  const std::int64_t limit = std::int64_t{3} * sample_rate;
  std::vector<OutputWord> out;
  for (const OutputWord& w : words)
    if (w.time < limit) out.push_back(w);
  return out;
}

std::vector<std::string> present_texts(std::span<const std::optional<std::string>> entries) {
  std::vector<std::string> out;
  for (const auto& e : entries)
    if (e) out.push_back(*e);
  return out;
}

std::vector<ItemT> timed_items(std::span<const Item> items, std::span<const OutputWord> words,
                               std::int64_t fallback, std::int64_t floor) {
  std::vector<ItemT> out;
  out.reserve(items.size());
  for (const Item& item : items) {
    const bool known = item.word < words.size();
    const std::int64_t at = known ? words[item.word].time : fallback;
    out.push_back({.start = std::max(at, floor),
                   .word = known ? words[item.word].id : 0,
                   .icon = item.icon,
                   .title = item.title,
                   .line = item.line});
  }
  return out;
}

}  // namespace vx_jobs::reel
