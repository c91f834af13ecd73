// The steps of clip finding that match quoted words against the numbered
// sentences, and those of cutting and batching clips.

#include <algorithm>
#include <limits>

#include "vx_jobs/caption_text.hpp"
#include "vx_looks/clips.hpp"
#include "vx_jobs/text.hpp"

namespace vx_jobs::clips {

namespace find {

std::vector<std::string> match_words(std::string_view text) {
  std::vector<std::string> out;
  for (std::string_view piece : vx_jobs::text::split_white(text)) {
    std::string w = caption_text::lower(vx_jobs::text::word_chars_apostrophe(piece));
    if (!w.empty()) out.push_back(std::move(w));
  }
  return out;
}

double word_overlap(std::string_view quote, std::string_view line, bool from_end) {
  const auto a = match_words(quote);
  const auto b = match_words(line);
  if (a.empty() || b.empty()) return 0.0;
  const std::size_t m = std::min(a.size(), b.size());
  const auto first = from_end ? b.end() - static_cast<std::ptrdiff_t>(m) : b.begin();
  const auto last = first + static_cast<std::ptrdiff_t>(m);
  const auto found = std::ranges::count_if(
      a, [&](const std::string& w) { return std::find(first, last, w) != last; });
  return static_cast<double>(found) / static_cast<double>(a.size());
}

std::optional<LineScore> best_line(std::string_view quote, std::span<const std::string> lines,
                                   std::uint32_t claimed, Side side) {
  const bool from_end = side == Side::End;
  auto score_of = [&](std::uint32_t n) {
    return n >= 1 && n <= lines.size() ? word_overlap(quote, lines[n - 1], from_end) : 0.0;
  };
  if (const double s = score_of(claimed); s >= 1.0) return LineScore{claimed, s};

  const std::uint32_t lo = claimed > 3 ? claimed - 2 : 1;
  const std::uint64_t hi = std::min<std::uint64_t>(std::uint64_t{claimed} + 2, lines.size());
  if (lo > hi) return std::nullopt;
  auto distance = [&](std::uint32_t n) { return n > claimed ? n - claimed : claimed - n; };
  LineScore best{lo, score_of(lo)};
  for (std::uint64_t n = lo + 1; n <= hi; ++n) {
    const LineScore c{static_cast<std::uint32_t>(n), score_of(static_cast<std::uint32_t>(n))};
    // A total order on the scores, so a NaN never makes the choice depend on
    // the walk.
    const auto order = std::strong_order(c.score, best.score);
    if (order > 0 || (order == 0 && distance(c.line) <= distance(best.line))) best = c;
  }
  if (best.score >= 0.6) return best;
  return std::nullopt;
}

}  // namespace find

namespace text {

std::vector<std::string> word_texts(std::span<const vx_core::schema::transcript::Word> words) {
  std::vector<std::string> out;
  out.reserve(words.size());
  for (const auto& w : words) out.push_back(w.text + w.punct);
  return out;
}

}  // namespace text

namespace job {

std::vector<std::pair<std::uint32_t, VisualKinds>> shift_visual_words(
    const std::map<std::uint32_t, VisualKinds>& kinds, std::uint64_t first_word) {
  const std::uint32_t by = first_word <= std::numeric_limits<std::uint32_t>::max()
                               ? static_cast<std::uint32_t>(first_word)
                               : 0;
  std::vector<std::pair<std::uint32_t, VisualKinds>> out;
  out.reserve(kinds.size());
  for (const auto& [word, k] : kinds) out.emplace_back(word + by, k);
  return out;
}

}  // namespace job

namespace batch {

std::vector<std::pair<std::string, std::string>> batch_headers(
    std::span<const std::pair<std::string, std::string>> headers) {
  std::vector<std::pair<std::string, std::string>> out;
  for (const auto& h : headers)
    if (h.first != "anthropic-beta") out.push_back(h);
  return out;
}

}  // namespace batch

}  // namespace vx_jobs::clips
