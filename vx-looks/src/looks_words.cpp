#include "vx_looks/looks_words.hpp"

#include <algorithm>
#include <cmath>

#include "vx_jobs/caption_text.hpp"
#include "vx_core/utf8.hpp"

namespace vx_jobs::looks {

namespace {

bool looks_word_char(char32_t c) {
  return c == U'\'' || caption_text::is_alphanumeric(c);
}

std::size_t looks_alphanumeric_count(std::string_view text) {
  std::size_t n = 0;
  while (!text.empty()) {
    auto d = vx_core::utf8::decode(text);
    if (caption_text::is_alphanumeric(d.c)) ++n;
    text.remove_prefix(d.len);
  }
  return n;
}

// |a - b| without overflow.
std::uint64_t looks_distance(std::int64_t a, std::int64_t b) {
  return a >= b ? static_cast<std::uint64_t>(a) - static_cast<std::uint64_t>(b)
                : static_cast<std::uint64_t>(b) - static_cast<std::uint64_t>(a);
}

template <class Keep>
std::vector<std::size_t> looks_positions(std::span<const OutputWord> words, std::size_t a,
                                         std::size_t b, Keep keep) {
  std::vector<std::size_t> out;
  for (std::size_t i = a; i < std::min(b, words.size()); ++i)
    if (keep(words[i])) out.push_back(i);
  return out;
}

}  // namespace

std::string_view trimmed(std::string_view text) {
  return caption_text::trim_to(text, looks_word_char);
}

std::vector<std::size_t> hook_candidates(std::span<const OutputWord> words, std::uint32_t rate,
                                         std::size_t a, std::size_t b) {
  const auto limit = std::llround(static_cast<double>(rate) * 3.0);
  return looks_positions(
      words, a, b, [&](const OutputWord& w) { return w.time < limit && !trimmed(w.text).empty(); });
}

std::vector<std::size_t> word_positions(std::span<const OutputWord> words, std::size_t a,
                                        std::size_t b) {
  return looks_positions(words, a, b, [](const OutputWord& w) { return !trimmed(w.text).empty(); });
}

std::vector<std::size_t> marked_words(std::span<const OutputWord> words,
                                      const std::set<std::uint32_t>& marked, std::int64_t from,
                                      std::int64_t to, std::size_t a, std::size_t b) {
  return looks_positions(words, a, b, [&](const OutputWord& w) {
    return marked.contains(w.id) && w.time >= from && w.time <= to && !w.text.empty();
  });
}

bool is_long_word(std::span<const OutputWord> words, std::int64_t from, std::int64_t to,
                  std::size_t position) {
  if (position >= words.size()) return false;
  const OutputWord& w = words[position];
  return w.time >= from && w.time <= to && looks_alphanumeric_count(w.text) >= 5;
}

std::vector<std::size_t> long_words(std::span<const OutputWord> words, std::int64_t from,
                                    std::int64_t to, std::size_t a, std::size_t b) {
  std::vector<std::size_t> out;
  for (std::size_t i = a; i < std::min(b, words.size()); ++i)
    if (is_long_word(words, from, to, i)) out.push_back(i);
  return out;
}

std::optional<Pick> nearest_spaced(std::span<const std::size_t> candidates,
                                   std::span<const std::size_t> chosen,
                                   std::span<const OutputWord> words, std::int64_t min_gap,
                                   std::int64_t target) {
  const std::uint64_t gap = min_gap < 0 ? 0 : static_cast<std::uint64_t>(min_gap);
  std::optional<Pick> best;
  for (std::size_t c : candidates) {
    if (c >= words.size()) continue;
    const std::int64_t t = words[c].time;
    const bool spaced = std::ranges::all_of(chosen, [&](std::size_t k) {
      return k >= words.size() || looks_distance(t, words[k].time) >= gap;
    });
    if (!spaced) continue;
    const std::uint64_t d = looks_distance(t, target);
    if (!best || d < best->measure) best = Pick{d, c};
  }
  return best;
}

std::optional<Pick> longest_word(std::span<const std::size_t> candidates,
                                 std::span<const OutputWord> words) {
  std::optional<Pick> best;
  for (std::size_t c : candidates) {
    if (c >= words.size()) continue;
    const std::uint64_t n = vx_core::utf8::count(trimmed(words[c].text));
    if (!best || n >= best->measure) best = Pick{n, c};
  }
  return best;
}

std::vector<std::size_t> pick_moments(std::span<const OutputWord> words,
                                      const std::set<std::uint32_t>& marked, std::uint32_t rate,
                                      std::size_t count, double start_s, double gap_s,
                                      std::int64_t end) {
  const double r = rate;
  const std::int64_t from = std::llround(start_s * r);
  const std::int64_t gap = std::llround(gap_s * r);
  const std::int64_t to = end - std::llround(2.0 * r);
  auto candidates = marked_words(words, marked, from, to, 0, words.size());
  if (candidates.empty()) candidates = long_words(words, from, to, 0, words.size());
  std::vector<std::size_t> picked;
  const auto parts = static_cast<std::int64_t>(count) + 1;
  for (std::int64_t k = 1; k < parts; ++k) {
    const std::int64_t target = from + k * (to - from) / parts;
    if (auto p = nearest_spaced(candidates, picked, words, gap, target))
      picked.push_back(p->position);
  }
  std::ranges::sort(picked);
  return picked;
}

std::vector<std::string> upper_words(std::span<const OutputWord> words) {
  std::vector<std::string> out;
  for (const OutputWord& w : words)
    if (auto t = trimmed(w.text); !t.empty()) out.push_back(caption_text::upper(t));
  return out;
}

std::vector<std::string> trimmed_texts(std::span<const std::size_t> positions,
                                       std::span<const OutputWord> words) {
  std::vector<std::string> out;
  for (std::size_t p : positions)
    if (p < words.size()) out.emplace_back(trimmed(words[p].text));
  return out;
}

std::vector<std::uint32_t> word_ids(std::span<const std::size_t> positions,
                                    std::span<const OutputWord> words) {
  std::vector<std::uint32_t> out;
  for (std::size_t p : positions)
    if (p < words.size()) out.push_back(words[p].id);
  return out;
}

std::vector<std::uint32_t> ids_before(std::span<const OutputWord> words, std::int64_t time) {
  std::vector<std::uint32_t> out;
  for (const OutputWord& w : words)
    if (w.time < time) out.push_back(w.id);
  return out;
}

std::vector<CardBox> card_boxes(std::span<const CardT> cards, std::span<const std::string> texts,
                                std::uint32_t rate) {
  std::vector<CardBox> out;
  const double r = rate;
  for (std::size_t i = 0; i < std::min(cards.size(), texts.size()); ++i) {
    const CardT& c = cards[i];
    out.push_back({.text = texts[i],
                   .start = static_cast<double>(c.start) / r,
                   .end = static_cast<double>(c.end) / r,
                   .x = std::llround(c.x),
                   .y = std::llround(c.y),
                   .w = std::llround(c.w),
                   .h = std::llround(c.h),
                   .r = c.r});
  }
  return out;
}

std::vector<Span> two_list_spans(std::span<const BlurT> blurs, std::span<const BrollT> brolls) {
  std::vector<Span> out;
  out.reserve(blurs.size() + brolls.size());
  for (const auto& b : blurs) out.push_back({b.start, b.end});
  for (const auto& b : brolls) out.push_back({b.start, b.end});
  return out;
}

std::vector<std::pair<double, double>> span_seconds(const Timeline& timeline) {
  const double rate = std::max<std::uint32_t>(timeline.rate, 1);
  // Only the glass card blurs behind its B-roll (the card floats over it).
  const std::span<const BrollT> brolls = timeline.look == "glass_card"
                                             ? std::span<const BrollT>(timeline.brolls)
                                             : std::span<const BrollT>{};
  std::vector<std::pair<double, double>> out;
  for (const auto& s : two_list_spans(timeline.blurs, brolls))
    out.emplace_back(static_cast<double>(s.start) / rate, static_cast<double>(s.end) / rate);
  return out;
}

std::vector<Piece> card_pieces(std::span<const CardT> cards, std::string_view prefix,
                               std::size_t first) {
  std::vector<Piece> out;
  out.reserve(cards.size());
  for (std::size_t i = 0; i < cards.size(); ++i) {
    const CardT& c = cards[i];
    out.push_back({.name = std::string(prefix) + "card:" + std::to_string(first + i),
                   .flag = 1,
                   .cx = c.x + c.w * 0.5,
                   .cy = c.y + c.h * 0.5,
                   .w = c.w,
                   .h = c.h,
                   .r = c.r});
  }
  return out;
}

std::vector<bool> needs_cutout(std::span<const std::string> look_ids) {
  static constexpr std::string_view kBehindSpeaker[] = {"reel", "neon_hud", "chalkboard",
                                                        "tile_reveal", "editorial_navy"};
  std::vector<bool> out;
  out.reserve(look_ids.size());
  for (const std::string& id : look_ids)
    out.push_back(std::ranges::find(kBehindSpeaker, id) != std::end(kBehindSpeaker));
  return out;
}

}  // namespace vx_jobs::looks
