#include "vx_captions/caption_bank.hpp"

#include <algorithm>

#include "vx_jobs/caption_text.hpp"
#include "vx_captions/caption_bank_json.hpp"
#include "vx_jobs/loaders.hpp"
#include "vx_captions/loaders.hpp"
#include "vx_jobs/text.hpp"

namespace vx_jobs::caption_bank {

namespace fs = std::filesystem;

namespace {
constexpr std::string_view kBankFile = "caption_word_bank.json";

std::expected<void, BankError> save_bank_entries(const fs::path& file, std::vector<Entry> entries) {
  if (file.has_parent_path()) {
    if (auto made = vx_core::files::create_folders(file.parent_path()); !made)
      return std::unexpected(BankError{made.error().text()});
  }
  auto saved = vx_core::files::save_json(file, BankFile{std::move(entries)});
  if (!saved) return std::unexpected(BankError{saved.error().text()});
  return {};
}
}  // namespace

fs::path path(const fs::path& beside) {
  return beside.has_parent_path() ? beside.parent_path() / kBankFile : fs::path(kBankFile);
}

std::vector<std::string> bank_words(std::string_view text) {
  std::vector<std::string> out;
  for (std::string_view piece : vx_jobs::text::split_white(text)) {
    std::string word = caption_text::lower(caption_text::trim_to_alphanumeric(piece));
    if (!word.empty()) out.push_back(std::move(word));
  }
  return out;
}

std::string normalize(std::string_view heard) {
  std::string out;
  for (const std::string& word : bank_words(heard)) {
    if (!out.empty()) out += ' ';
    out += word;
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

std::vector<Entry> load(const fs::path& file) {
  return loaders::load_or_empty<BankFile>(loaders::rows::caption_bank, file).entries;
}

std::expected<void, BankError> add(const fs::path& file, std::string_view heard,
                                   std::string_view shown) {
  std::string key = normalize(heard);
  std::string text(vx_jobs::text::trim(shown));
  if (key.empty() || text.empty())
    return std::unexpected(BankError{"a word bank entry needs both words"});
  auto entries = load(file);
  drop_heard(entries, key);
  entries.push_back({std::move(key), std::move(text)});
  return save_bank_entries(file, std::move(entries));
}

std::expected<void, BankError> remove(const fs::path& file, std::string_view heard) {
  const std::string key = normalize(heard);
  auto entries = load(file);
  drop_heard(entries, key);
  return save_bank_entries(file, std::move(entries));
}

}  // namespace vx_jobs::caption_bank
