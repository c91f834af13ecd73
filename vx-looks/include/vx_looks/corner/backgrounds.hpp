#pragma once
// The backgrounds the user chose for the speaker-in-corner layout of one
// video: "backgrounds.json" in the job's user stage "review". The interface
// changes the list through one operation, tagged "op".

#include <cstddef>
#include <cstdint>
#include <expected>
#include <filesystem>
#include <optional>
#include <string>
#include <variant>
#include <vector>

namespace vx_jobs::corner::backgrounds {

struct Background {
  std::uint64_t id = 0;        // unique within the list
  std::filesystem::path path;  // the file it was added from
  // What the composition shows: `path`, or a PNG copy of a HEIC, HEIF or
  // WebP picture in the backgrounds' cache.
  std::filesystem::path file;
  std::string fingerprint;  // 32 lower-case hex digits of the source's content
  bool photo = false;
  std::uint32_t width = 0;  // as displayed, rotation applied
  std::uint32_t height = 0;
  double duration = 0;                 // seconds; 0 for a picture
  std::optional<std::string> library;  // the B-roll library item it came from
  std::optional<std::string> name;     // shown instead of the file name
  friend bool operator==(const Background&, const Background&) = default;
};

struct Saved {
  std::vector<Background> items;
  std::uint64_t next_id = 0;          // the highest id given out so far
  std::optional<std::string> folder;  // the B-roll library folder chosen whole
  friend bool operator==(const Saved&, const Saved&) = default;
};

// The id for a new background: one more than the larger of `next_id` and the
// highest id in the list, which `next_id` then holds.
std::uint64_t new_id(Saved& saved);

struct Add {
  std::vector<std::filesystem::path> paths;
  friend bool operator==(const Add&, const Add&) = default;
};
struct Remove {
  std::uint64_t id = 0;
  friend bool operator==(const Remove&, const Remove&) = default;
};
struct Move {
  std::uint64_t id = 0;
  std::size_t to = 0;  // past the end: last
  friend bool operator==(const Move&, const Move&) = default;
};
struct Clear {
  friend bool operator==(const Clear&, const Clear&) = default;
};
struct AddLibrary {
  std::vector<std::string> ids;
  friend bool operator==(const AddLibrary&, const AddLibrary&) = default;
};
struct UseFolder {
  std::optional<std::string> folder;  // "all" for the whole library; none stops using one
  friend bool operator==(const UseFolder&, const UseFolder&) = default;
};
using EditOp = std::variant<Add, Remove, Move, Clear, AddLibrary, UseFolder>;

// "backgrounds.json" of the review folder. A missing or unreadable file is
// the empty list; a damaged one is set aside first, so that the next save
// cannot replace the backgrounds it still lists.
Saved load(const std::filesystem::path& review_dir);
// Writes "backgrounds.json", making the folder when missing; a path that is
// not UTF-8 cannot be written.
std::expected<void, std::string> save(const std::filesystem::path& review_dir, const Saved& saved);

}  // namespace vx_jobs::corner::backgrounds
