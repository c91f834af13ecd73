#include "vx_jobs/retake_requests.hpp"

#include <algorithm>

#include "vx_retake/prompt.hpp"

namespace vx_jobs::retake {

using vx_core::schema::transcript::Word;
using vx_core::schema::visual::VisualKind;

std::set<std::uint32_t> covered_words(std::span<const vx_retake::Range> ranges) {
  std::set<std::uint32_t> out;
  for (const auto& r : ranges) {
    if (r.label == vx_retake::Label::Content) continue;
    for (std::uint64_t i = r.first; i <= r.last; ++i) out.insert(static_cast<std::uint32_t>(i));
  }
  return out;
}

std::vector<WordRef> free_words(std::span<const Word> words,
                                const std::set<std::uint32_t>& covered) {
  std::vector<WordRef> out;
  for (const auto& w : words)
    if (!covered.contains(w.i)) out.emplace_back(w);
  return out;
}

std::vector<WordRef> overlapping_free_words(std::span<const WordRef> free, const Word& first,
                                            const Word& last) {
  std::vector<WordRef> out;
  for (const auto& w : free)
    if (w.get().start.value < last.end.value && first.start.value < w.get().end.value)
      out.push_back(w);
  return out;
}

std::pair<std::int64_t, std::int64_t> narrowed_span(std::span<const WordRef> free,
                                                    const Word& first, const Word& last) {
  std::pair<std::int64_t, std::int64_t> span{first.start.value, last.end.value};
  for (const auto& ref : overlapping_free_words(free, first, last)) {
    const Word& w = ref.get();
    if (w.i < first.i) span.first = std::max(span.first, w.end.value);
    if (w.i > last.i) span.second = std::min(span.second, w.start.value);
  }
  return span;
}

std::vector<VisualKind> range_visual_kinds(
    std::uint32_t first, std::uint32_t last,
    const std::map<std::uint32_t, std::vector<VisualKind>>& seen) {
  std::vector<VisualKind> out;
  for (auto it = seen.lower_bound(first); it != seen.end() && it->first <= last; ++it)
    out.insert(out.end(), it->second.begin(), it->second.end());
  return out;
}

std::vector<std::string_view> visual_kind_names(const std::set<VisualKind>& kinds) {
  std::vector<std::string_view> out;
  for (auto k : kinds) out.push_back(vx_retake::prompt::short_kind_name(k));
  return out;
}

}  // namespace vx_jobs::retake
