#pragma once
// The caption word bank: the user's standing caption corrections, a word or
// phrase as the recogniser hears it and the text captions show instead. It
// belongs to the user, not to one job: "caption_word_bank.json" beside the
// path the application hands in.

#include <expected>
#include <filesystem>
#include <string>
#include <string_view>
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
