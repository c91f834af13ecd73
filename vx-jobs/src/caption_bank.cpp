#include "vx_jobs/caption_bank.hpp"

#include <locale.h>
#include <wctype.h>

#include <algorithm>

#include "vx_core/utf8.hpp"
#include "vx_jobs/text.hpp"

namespace vx_jobs::caption_bank {

namespace {

// Unicode character classes and lower case from the C library's UTF-8
// tables, whatever locale the process runs in.
locale_t bank_locale() {
  static const locale_t loc = [] {
    locale_t l = ::newlocale(LC_CTYPE_MASK, "C.UTF-8", static_cast<locale_t>(nullptr));
    return l ? l : ::newlocale(LC_CTYPE_MASK, "C", static_cast<locale_t>(nullptr));
  }();
  return loc;
}

bool bank_letter_or_digit(char32_t c) {
  return ::iswalnum_l(static_cast<wint_t>(c), bank_locale()) != 0;
}

}  // namespace

std::vector<std::string> bank_words(std::string_view text) {
  std::vector<std::string> out;
  for (std::string_view piece : text::split_white(text)) {
    std::vector<char32_t> chars;
    text::each_char(piece, [&](char32_t c) { chars.push_back(c); });
    std::size_t from = 0, to = chars.size();
    while (from < to && !bank_letter_or_digit(chars[from])) ++from;
    while (to > from && !bank_letter_or_digit(chars[to - 1])) --to;
    if (from == to) continue;
    std::string word;
    for (std::size_t i = from; i < to; ++i)
      vx_core::utf8::append(
          word, static_cast<char32_t>(::towlower_l(static_cast<wint_t>(chars[i]), bank_locale())));
    out.push_back(std::move(word));
  }
  return out;
}

std::string normalize(std::string_view text) {
  std::string out;
  for (const std::string& w : bank_words(text)) {
    if (!out.empty()) out += ' ';
    out += w;
  }
  return out;
}

void drop_heard(std::vector<Entry>& entries, std::string_view heard) {
  std::erase_if(entries, [&](const Entry& e) { return e.heard == heard; });
}

std::vector<std::pair<std::vector<std::string>, const Entry*>> entry_words(
    std::span<const Entry> entries) {
  std::vector<std::pair<std::vector<std::string>, const Entry*>> out;
  for (const Entry& e : entries)
    if (auto words = bank_words(e.heard); !words.empty()) out.emplace_back(std::move(words), &e);
  return out;
}

std::vector<std::vector<std::string>> caption_words(std::span<const std::string> texts) {
  std::vector<std::vector<std::string>> out;
  out.reserve(texts.size());
  for (const std::string& t : texts) out.push_back(bank_words(t));
  return out;
}

}  // namespace vx_jobs::caption_bank
