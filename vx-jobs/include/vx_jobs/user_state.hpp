#pragma once
// The user's own work in a job (plan edits, layers, colour, captions, music,
// motion, sounds, portrait, voice-over) cannot be made again from the video:
// it is written atomically, read tolerantly, and a file that no longer reads
// is set aside under a new name with a note the review screen shows, never
// deleted or overwritten.

#include <expected>
#include <filesystem>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "vx_core/files.hpp"

namespace vx_jobs::user_state {

// One note about a file set aside: where the file was, and what the user is
// told.
struct SetAside {
  std::filesystem::path path;
  std::string note;
  friend bool operator==(const SetAside&, const SetAside&) = default;
};

std::expected<void, vx_core::files::FileError> write(const std::filesystem::path& file,
                                                     std::string_view bytes);

// Notes a damaged file that a load has set aside (or failed to); other
// failures leave no note.
void remember(const std::filesystem::path& file, const vx_core::files::LoadFailure& failure);

// The record in the file; none when it is missing or unreadable, and none
// after setting it aside when it does not parse.
template <class T>
std::optional<T> read(const std::filesystem::path& file) {
  auto loaded = vx_core::files::load_json<T>(file, vx_core::files::OnDamage::set_aside);
  if (loaded) return std::move(*loaded);
  remember(file, loaded.error());
  return std::nullopt;
}

// Moves a damaged file out of the way and notes it; never fails.
void set_aside(const std::filesystem::path& file, std::string_view reason);

// The notes that concern this job folder: its own, and those about files
// outside the folder that holds the jobs. In the order they were made.
std::vector<std::string> notes_for(const std::filesystem::path& job_folder);

// What a record stores for a file in its own folder (the name alone), and the
// file such a reference names inside the folder, wherever it once was.
std::filesystem::path name_in_folder(const std::filesystem::path& file);
std::filesystem::path in_folder(const std::filesystem::path& folder,
                                const std::filesystem::path& reference);

}  // namespace vx_jobs::user_state
