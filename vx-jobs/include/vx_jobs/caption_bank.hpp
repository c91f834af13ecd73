#pragma once
// The caption word bank: heard words that captions show as other words
// ("caption_word_bank.json"). Heard texts are compared as bank words: split
// at white space, stripped of what is neither letter nor digit at both ends,
// lower-cased.

#include <span>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

namespace vx_jobs::caption_bank {

struct Entry {
  std::string heard;  // normalised: bank words joined by single spaces
  std::string shown;
  friend bool operator==(const Entry&, const Entry&) = default;
};

struct BankFile {
  std::vector<Entry> entries;
  friend bool operator==(const BankFile&, const BankFile&) = default;
};

// The bank words of a text: "Don't!" gives "don't", a lone dash none.
std::vector<std::string> bank_words(std::string_view text);
// The bank words joined by single spaces.
std::string normalize(std::string_view text);
// Removes every entry heard as exactly `heard`, keeping the others' order.
void drop_heard(std::vector<Entry>& entries, std::string_view heard);
// Each entry whose heard text has bank words, with those words, in order.
std::vector<std::pair<std::vector<std::string>, const Entry*>> entry_words(
    std::span<const Entry> entries);
// The bank words of each caption word's text.
std::vector<std::vector<std::string>> caption_words(std::span<const std::string> texts);

}  // namespace vx_jobs::caption_bank
