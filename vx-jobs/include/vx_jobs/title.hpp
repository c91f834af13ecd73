#pragma once
// The title stage's file: the video's title, where it came from, why the AI
// service did not give it, and the key of the inputs it was made from.

#include <expected>
#include <filesystem>
#include <optional>
#include <string>
#include <string_view>

#include "vx_core/files.hpp"

namespace vx_jobs::title {

inline constexpr std::string_view kFromClaude = "claude";
inline constexpr std::string_view kFromFilename = "filename";
inline constexpr std::string_view kNoAiNote = "no AI edit (local-only or not set up)";

struct TitleFile {
  std::string hash;
  std::string title;
  std::string from;                 // kFromClaude or kFromFilename
  std::optional<std::string> note;  // none when the AI service gave the title
  friend bool operator==(const TitleFile&, const TitleFile&) = default;
};

// "title/title.json" under a job's work folder.
std::filesystem::path title_path(const std::filesystem::path& job_folder);

// The stored title, or none when the file is missing, unreadable or damaged.
std::optional<TitleFile> load_title(const std::filesystem::path& job_folder);

// Writes the file compact and atomically, creating the folder.
std::expected<void, vx_core::files::FileError> save_title(const std::filesystem::path& job_folder,
                                                          const TitleFile& file);

// BLAKE3 over the kept transcript's text, the tag "title-v2" and the AI
// client's identifier ("filename" without one), each followed by a zero byte.
std::string title_key(std::string_view kept_text, std::optional<std::string_view> ai_client);

}  // namespace vx_jobs::title
