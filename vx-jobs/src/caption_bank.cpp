#include "vx_jobs/caption_bank.hpp"

#include <algorithm>

#include "caption_text.hpp"
#include "vx_jobs/caption_bank_json.hpp"
#include "vx_jobs/loaders.hpp"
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

std::string normalize(std::string_view heard) {
  std::string out;
  for (std::string_view piece : vx_jobs::text::split_white(heard)) {
    std::string word = caption_text::lower(caption_text::trim_to_alphanumeric(piece));
    if (word.empty()) continue;
    if (!out.empty()) out += ' ';
    out += word;
  }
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
  std::erase_if(entries, [&](const Entry& e) { return e.heard == key; });
  entries.push_back({std::move(key), std::move(text)});
  return save_bank_entries(file, std::move(entries));
}

std::expected<void, BankError> remove(const fs::path& file, std::string_view heard) {
  const std::string key = normalize(heard);
  auto entries = load(file);
  std::erase_if(entries, [&](const Entry& e) { return e.heard == key; });
  return save_bank_entries(file, std::move(entries));
}

}  // namespace vx_jobs::caption_bank
