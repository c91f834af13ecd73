#include "vx_jobs/retake_requests.hpp"

#include <algorithm>

#include "vx_retake/prompt.hpp"
#include "vx_retake/voice.hpp"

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

namespace {

std::pair<std::int64_t, std::int64_t> measured_window(const Word& w) {
  if (w.aligned_start && w.aligned_end && w.aligned_end->value > w.aligned_start->value)
    return {w.aligned_start->value, w.aligned_end->value};
  return {w.start.value, w.end.value};
}

template <class Measure>
std::vector<std::optional<float>> per_view(std::span<const vx_retake::WordView> views,
                                           std::span<const Word> words, Measure measure) {
  std::vector<std::optional<float>> out;
  out.reserve(views.size());
  for (const auto& v : views) {
    const auto it =
        std::find_if(words.begin(), words.end(), [&](const Word& w) { return w.i == v.i; });
    if (it == words.end()) {
      out.emplace_back();
      continue;
    }
    const auto [start, end] = measured_window(*it);
    out.push_back(measure(start, end));
  }
  return out;
}

}  // namespace

std::vector<std::optional<float>> word_levels(std::span<const vx_retake::WordView> views,
                                              std::span<const Word> words,
                                              std::span<const float> rms, std::uint64_t num,
                                              std::uint64_t den) {
  return per_view(views, words, [&](std::int64_t s, std::int64_t e) {
    return vx_retake::voice::word_level_db(rms, num, den, s, e);
  });
}

std::vector<std::optional<float>> word_voicings(std::span<const vx_retake::WordView> views,
                                                std::span<const Word> words,
                                                std::span<const float> samples,
                                                std::uint32_t rate) {
  return per_view(views, words, [&](std::int64_t s, std::int64_t e) {
    return vx_retake::voice::word_voicing(samples, rate, s, e);
  });
}

}  // namespace vx_jobs::retake
