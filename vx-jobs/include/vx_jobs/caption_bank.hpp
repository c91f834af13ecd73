#pragma once
// The caption word bank: the user's standing caption corrections, a word or
// phrase as the recogniser hears it and the text captions show instead. It
// belongs to the user, not to one job: "caption_word_bank.json" beside the
// path the application hands in.

#include <expected>
#include <filesystem>
#include <span>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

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

}  // namespace vx_jobs::caption_bank
