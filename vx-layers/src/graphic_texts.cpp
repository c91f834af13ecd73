#include "vx_layers/graphic_texts.hpp"

#include <unicode/uchar.h>

#include <algorithm>
#include <filesystem>

#include "vx_jobs/caption_text.hpp"
#include "vx_core/utf8.hpp"

namespace vx_jobs::graphic_fill {

namespace {

bool graphic_kept_char(char32_t c) {
  return c == U'\'' || c == U'$' || c == U'%' || caption_text::is_alphanumeric(c);
}

template <class Keep>
std::string_view graphic_trim(std::string_view text, Keep keep) {
  std::size_t first = text.size(), end = 0;
  for (std::size_t i = 0; i < text.size();) {
    const auto d = vx_core::utf8::decode(text.substr(i));
    if (keep(d.c)) {
      if (first == text.size()) first = i;
      end = i + d.len;
    }
    i += d.len;
  }
  return first == text.size() ? text.substr(0, 0) : text.substr(first, end - first);
}

template <class Trim>
std::vector<std::string> graphic_non_empty(std::span<const Word> words, Trim trim) {
  std::vector<std::string> out;
  for (const Word& w : words)
    if (auto t = trim(w.text); !t.empty()) out.emplace_back(t);
  return out;
}

}  // namespace

std::string_view trimmed(std::string_view text) {
  return graphic_trim(text, graphic_kept_char);
}

std::vector<std::string> word_texts(std::span<const Word> words) {
  return graphic_non_empty(words, trimmed);
}

std::vector<std::string> spoken_texts(std::span<const Word> words) {
  return graphic_non_empty(words, [](std::string_view t) {
    return graphic_trim(t, [](char32_t c) { return !u_isUWhiteSpace(static_cast<UChar32>(c)); });
  });
}

std::vector<std::string> match_texts(std::span<const Word> words) {
  std::vector<std::string> out;
  out.reserve(words.size());
  for (const Word& w : words) out.push_back(caption_text::lower(trimmed(w.text)));
  return out;
}

std::vector<std::string> texts_before(std::span<const IndexedText> before, std::size_t n) {
  std::vector<std::string> out;
  for (auto it = before.rbegin(); it != before.rend() && out.size() < n; ++it)
    out.push_back(it->second);
  return out;
}

std::vector<std::string> in_spoken_order(std::vector<std::string> nearest_first) {
  std::ranges::reverse(nearest_first);
  return nearest_first;
}

std::vector<std::string> texts_after(std::span<const IndexedText> after, std::size_t n) {
  std::vector<std::string> out;
  for (const auto& t : after.first(std::min(n, after.size()))) out.push_back(t.second);
  return out;
}

std::vector<Word> words_at_indices(std::span<const IndexedText> at, std::span<const Word> words) {
  std::vector<Word> out;
  out.reserve(at.size());
  for (const auto& t : at) out.push_back(words[t.first]);
  return out;
}

std::vector<Word> first_words_at_indices(std::span<const IndexedText> at,
                                         std::span<const Word> words, std::size_t n) {
  return words_at_indices(at.first(std::min(n, at.size())), words);
}

std::vector<std::int64_t> item_starts(std::span<const WordRange> ranges,
                                      std::span<const Word> words) {
  std::vector<std::int64_t> out;
  out.reserve(ranges.size());
  for (const auto& r : ranges) out.push_back(words[r.first].start.value);
  return out;
}

std::vector<Word> words_overlapping(std::span<const Word> words, std::int64_t start,
                                    std::int64_t len) {
  std::vector<Word> out;
  for (const Word& w : words)
    if (w.start.value < start + len && w.end.value > start) out.push_back(w);
  return out;
}

std::size_t item_budget(std::size_t limit, std::size_t k) {
  const std::size_t q = limit / std::max<std::size_t>(k, 1);
  return std::max<std::size_t>(q < 3 ? 0 : q - 3, 8);
}

}  // namespace vx_jobs::graphic_fill

namespace vx_jobs::graphics {

std::vector<std::string> source_fingerprints(const std::map<std::string, std::string>& slots) {
  std::vector<std::string> out;
  for (const auto& [key, value] : slots) {
    if (!(key.size() >= 4 && key.starts_with("logo")) && key != "image") continue;
    std::string_view rest = value;
    while (true) {
      const std::size_t bar = rest.find(" | ");
      const std::string path(rest.substr(0, bar));
      std::error_code ec;
      const auto size = std::filesystem::file_size(path, ec);
      std::string print = path + ":" + (ec ? "-" : std::to_string(size)) + ":";
      const auto time = std::filesystem::last_write_time(path, ec);
      print += ec ? "-" : std::to_string(time.time_since_epoch().count());
      out.push_back(std::move(print));
      if (bar == std::string_view::npos) break;
      rest.remove_prefix(bar + 3);
    }
  }
  return out;
}

}  // namespace vx_jobs::graphics
