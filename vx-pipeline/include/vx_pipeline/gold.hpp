#pragma once
// Reference ("gold") edits of the evaluation corpus: the readable account of
// an approved hand edit in the corpus's gold folder, and the registry that
// pairs each raw recording with its gold edit ("registry.json" in the folder
// "pairs" of the corpus root). Other corpus tools add keys of their own to
// registry entries; they are kept as read.

#include <cstddef>
#include <cstdint>
#include <expected>
#include <filesystem>
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <vector>

#include "vx_core/json_value.hpp"
#include "vx_core/schema/transcript.hpp"
#include "vx_retake/word_view.hpp"

namespace vx_jobs::gold {

// One raw recording of the corpus.
struct RegEntry {
  std::string name;
  std::string raw_name;
  std::optional<std::string> raw_file;
  std::string raw_blake3;  // the key an approved edit finds its entry by
  std::optional<std::string> cut_file;
  std::optional<std::string> cut_blake3;
  std::string gold;  // the gold edit's file, relative to the corpus root's parent when inside it
  std::optional<std::string> edited_in_app;
  vx_core::json::Object extra;  // every other key, written back after these in key order
  friend bool operator==(const RegEntry&, const RegEntry&) = default;
};

// "docs/gold" beside a corpus root named "eval" when that folder exists,
// else "gold" inside the root.
std::filesystem::path gold_folder(const std::filesystem::path& corpus_root);
std::filesystem::path registry_path(const std::filesystem::path& corpus_root);

// The registry; a missing file is empty. One that cannot be read or does not
// load is an error: the corpus it lists must not be replaced by the next
// write.
std::expected<std::vector<RegEntry>, std::string> load_registry(
    const std::filesystem::path& corpus_root);

// The approved recording as the registry knows it.
struct Approved {
  std::string name;        // the clip's name
  std::string raw_name;    // the raw recording's name
  std::string raw_blake3;  // its hash
  std::string edited_in_app;
};

// Writes the account `markdown` as "{name}.edited.md" in the gold folder and
// points the recording's registry entry at it (adding the entry when the
// registry has none with its hash). Returns the account's path. A registry
// that does not load is left alone and the call fails.
std::expected<std::filesystem::path, std::string> write_from_plan(
    const std::filesystem::path& corpus_root, const Approved& approved, std::string_view markdown);

// The clip's name made safe as a file name.
std::string safe_name(std::string_view name);

// Each text in double quotes, nothing escaped.
std::vector<std::string> quoted(std::span<const std::string> texts);
// The texts at the positions, in position order; every position is in range.
std::vector<std::string> texts_at(std::span<const std::size_t> positions,
                                  std::span<const std::string> texts);

// The transcript's lines, each the word indices it holds in order. A line
// ends after a word that ends a sentence, before a word of another speaker
// or recording, and where the speaker pauses for a second or more.
// `views` are the words' prompt views, one per word.
std::vector<std::vector<std::uint32_t>> lines(
    std::span<const vx_core::schema::transcript::Word> words,
    std::span<const vx_retake::WordView> views);

}  // namespace vx_jobs::gold
