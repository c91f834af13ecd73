#include "vx_pipeline/gold.hpp"

#include <algorithm>
#include <cctype>

#include "vx_jobs/folder.hpp"
#include "vx_core/files.hpp"
#include "vx_core/json.hpp"
#include "vx_pipeline/gold_json.hpp"

namespace vx_jobs::gold {

namespace fs = std::filesystem;

fs::path gold_folder(const fs::path& corpus_root) {
  const fs::path docs = corpus_root.parent_path() / "docs" / "gold";
  std::error_code ec;
  if (corpus_root.filename() == "eval" && fs::is_directory(docs, ec)) return docs;
  return corpus_root / "gold";
}

fs::path registry_path(const fs::path& corpus_root) {
  return corpus_root / "pairs" / "registry.json";
}

std::expected<std::vector<RegEntry>, std::string> load_registry(const fs::path& corpus_root) {
  auto read = vx_core::files::load_json<std::vector<RegEntry>>(registry_path(corpus_root));
  if (read) return std::move(*read);
  if (read.error().why == vx_core::files::LoadFailure::Why::missing) return std::vector<RegEntry>();
  return std::unexpected("the gold registry " + registry_path(corpus_root).string() +
                         " can't be read, so it was left as it is: " + read.error().message);
}

std::expected<fs::path, std::string> write_from_plan(const fs::path& corpus_root,
                                                     const Approved& approved,
                                                     std::string_view markdown) {
  const fs::path folder = gold_folder(corpus_root);
  if (auto made = detail::make_folder(folder, "creating the gold folder"); !made)
    return std::unexpected(made.error().text());
  const fs::path account = folder / (safe_name(approved.name) + ".edited.md");
  if (auto wrote = vx_core::files::write_atomic(account, markdown); !wrote)
    return std::unexpected(wrote.error().text());

  auto registry = load_registry(corpus_root);
  if (!registry) return std::unexpected(std::move(registry.error()));
  const fs::path base = corpus_root.parent_path();
  const fs::path relative = account.lexically_relative(base);
  const bool inside = !base.empty() && !relative.empty() && *relative.begin() != "..";
  const std::string gold = (inside ? relative : account).generic_string();
  auto it = std::ranges::find(*registry, approved.raw_blake3, &RegEntry::raw_blake3);
  if (it == registry->end()) {
    RegEntry added;
    added.name = approved.name;
    added.raw_name = approved.raw_name;
    added.raw_blake3 = approved.raw_blake3;
    registry->push_back(std::move(added));
    it = std::prev(registry->end());
  }
  it->gold = gold;
  it->edited_in_app = approved.edited_in_app;
  if (auto saved = vx_core::files::save_json(registry_path(corpus_root), *registry); !saved)
    return std::unexpected(saved.error().text());
  return account;
}

std::string safe_name(std::string_view name) {
  std::string out;
  for (unsigned char c : name)
    out += (std::isalnum(c) || c == '-' || c == '_' || c == '.' || c >= 0x80) ? static_cast<char>(c)
                                                                              : '_';
  if (out.empty() || out.find_first_not_of('.') == std::string::npos) out = "_" + out;
  return out;
}

std::vector<std::string> quoted(std::span<const std::string> texts) {
  std::vector<std::string> out;
  out.reserve(texts.size());
  for (const auto& t : texts) out.push_back('"' + t + '"');
  return out;
}

std::vector<std::string> texts_at(std::span<const std::size_t> positions,
                                  std::span<const std::string> texts) {
  std::vector<std::string> out;
  out.reserve(positions.size());
  for (std::size_t p : positions) out.push_back(texts[p]);
  return out;
}

}  // namespace vx_jobs::gold
