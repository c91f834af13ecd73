#pragma once
// The caption word bank: the user's standing caption corrections, a word or
// phrase as the recogniser hears it and the text captions show instead. It
// belongs to the user, not to one job: "caption_word_bank.json" beside the
// path the application hands in.

#include <cstdint>
#include <expected>
#include <filesystem>
#include <map>
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include <vector>
#include "vx_captions/captions.hpp"

#include "vx_core/files.hpp"

namespace vx_jobs::caption_bank {

struct Entry {
  std::string heard;  // in normal form
  std::string shown;
  friend bool operator==(const Entry&, const Entry&) = default;
};

struct BankFile {
  std::vector<Entry> entries;  // in the order they were last added
  friend bool operator==(const BankFile&, const BankFile&) = default;
};

// "caption_word_bank.json" in the folder of `beside`.
std::filesystem::path path(const std::filesystem::path& beside);
// Words split at white space, trimmed of everything but letters and digits
// at both ends, lower-cased, empty ones dropped, joined by single spaces.
std::string normalize(std::string_view heard);

// The words of a text as the bank compares them: "Don't!" gives "don't", a
// lone dash none.
std::vector<std::string> bank_words(std::string_view text);
// Removes every entry heard as exactly `heard`, keeping the others' order.
void drop_heard(std::vector<Entry>& entries, std::string_view heard);
// Each entry whose heard text has bank words, with those words, in order.
std::vector<std::pair<std::vector<std::string>, const Entry*>> entry_words(
    std::span<const Entry> entries);
// The bank words of each caption word's text.
std::vector<std::vector<std::string>> caption_words(std::span<const std::string> texts);

// Never fails: a missing file is an empty bank, and a damaged one is set
// aside first so that the next change does not replace its entries.
std::vector<Entry> load(const std::filesystem::path& file);

struct BankError {
  std::string message;  // "a word bank entry needs both words", or the file step
  friend bool operator==(const BankError&, const BankError&) = default;
};
// Replaces any entry for the same heard words with one at the end.
std::expected<void, BankError> add(const std::filesystem::path& file, std::string_view heard,
                                   std::string_view shown);
std::expected<void, BankError> remove(const std::filesystem::path& file, std::string_view heard);

// One caption after the bank: a replacement covers every word its heard
// phrase matched, shows the entry's text in the style and ends with its last
// word; any other caption is its word unchanged.
struct Banked {
  captions::Caption caption;
  std::vector<std::uint32_t> ids;
  std::optional<std::string> heard;  // the entry's, for a replacement
  friend bool operator==(const Banked&, const Banked&) = default;
};
// Longer phrases first; a phrase matches only single-word captions and none
// whose word is protected (held by the map's keys).
std::vector<Banked> apply(std::span<const captions::Caption> captions,
                          std::span<const Entry> entries,
                          const std::map<std::uint32_t, std::string>& protected_words,
                          const captions::CaptionStyle& style);

}  // namespace vx_jobs::caption_bank
