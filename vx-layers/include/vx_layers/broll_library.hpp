#pragma once
// The user's B-roll library: imported photos and videos shared by every job,
// sorted into folders. It lives in the folder "broll-library": its index
// "library.json", the imported files in "items", working copies in
// "working" and thumbnails in "thumbs".

#include <cstdint>
#include <expected>
#include <filesystem>
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <variant>
#include <vector>

namespace vx_jobs::broll_library {

// What deleting a folder does with the items in it.
enum class FolderItems : std::uint8_t { Delete, Unfile };

struct Folder {
  std::string id;  // "f" and a number
  std::string name;
  friend bool operator==(const Folder&, const Folder&) = default;
};

struct Item {
  std::string id;  // the first 24 hex digits of the BLAKE3 of the file's bytes
  std::string name;
  std::string source_name;             // the imported file's name
  std::string file;                    // the stored file's name inside "items"
  std::optional<std::string> working;  // a working copy inside "working": the file that plays
  bool photo = false;
  std::uint32_t width = 0;
  std::uint32_t height = 0;
  double duration = 0;  // seconds
  std::uint64_t bytes = 0;
  std::int64_t added = 0;             // seconds since 1970, 0 before it
  std::optional<std::string> folder;  // none at the top level

  // Paths inside the library folder; none when a stored name would leave it.
  std::optional<std::filesystem::path> stored(const std::filesystem::path& library) const;
  std::optional<std::filesystem::path> plays(const std::filesystem::path& library) const;
  std::optional<std::filesystem::path> thumb(const std::filesystem::path& library) const;
  friend bool operator==(const Item&, const Item&) = default;
};

struct Library {
  std::vector<Folder> folders;
  std::vector<Item> items;
  std::uint64_t next_folder = 0;  // behind new folder ids

  // The items filed in the folder with that id, in library order.
  std::vector<const Item*> folder_items(std::string_view folder) const;
  friend bool operator==(const Library&, const Library&) = default;
};

// The library operations the interface sends, tagged "op".
struct CreateFolder {
  std::string name;
  friend bool operator==(const CreateFolder&, const CreateFolder&) = default;
};
struct RenameFolder {
  std::string id;
  std::string name;
  friend bool operator==(const RenameFolder&, const RenameFolder&) = default;
};
struct DeleteFolder {
  std::string id;
  FolderItems items = FolderItems::Unfile;
  friend bool operator==(const DeleteFolder&, const DeleteFolder&) = default;
};
struct MoveFolder {
  std::string id;
  std::size_t to = 0;  // position once the folder is taken out; past the end: last
  friend bool operator==(const MoveFolder&, const MoveFolder&) = default;
};
struct FileItems {
  std::vector<std::string> ids;
  std::optional<std::string> folder;  // none takes the items out of their folders
  friend bool operator==(const FileItems&, const FileItems&) = default;
};
struct MoveItem {
  std::string id;
  std::size_t to = 0;
  friend bool operator==(const MoveItem&, const MoveItem&) = default;
};
struct RenameItem {
  std::string id;
  std::string name;
  friend bool operator==(const RenameItem&, const RenameItem&) = default;
};
struct Remove {
  std::vector<std::string> ids;
  friend bool operator==(const Remove&, const Remove&) = default;
};
using LibraryOp = std::variant<CreateFolder, RenameFolder, DeleteFolder, MoveFolder, FileItems,
                               MoveItem, RenameItem, Remove>;

// "broll-library" beside `near` (under the current folder when `near` has
// no parent).
std::filesystem::path library_folder(const std::filesystem::path& near);

// "library.json" of the library folder. A missing or unreadable file is the
// empty library; a damaged one is set aside first, so that the next save
// cannot replace what it still lists.
Library load(const std::filesystem::path& folder);
// Writes "library.json", making the folder when missing: "the B-roll
// library's folder: {error}" or "saving the B-roll library: {error}".
std::expected<void, std::string> save(const std::filesystem::path& folder, const Library& library);

// What an operation did.
struct Applied {
  std::optional<std::string> folder;  // the folder it created
  std::vector<std::string> removed;   // the items it removed
  friend bool operator==(const Applied&, const Applied&) = default;
};

// Applies an operation to the library; removed items lose their files. A
// refusal leaves the library as it was.
std::expected<Applied, std::string> apply(Library& library, const LibraryOp& op,
                                          const std::filesystem::path& folder);

// The same on the stored library of `folder`: loads it, applies the
// operation and saves it; a refusal leaves the file as it was.
std::expected<Applied, std::string> edit(const std::filesystem::path& folder, const LibraryOp& op);

// The content id of a file to import: the first 24 hex digits of the BLAKE3
// of its bytes.
std::expected<std::string, std::string> content_id(const std::filesystem::path& file);
// Whether importing content `id` would only repeat an item: true when an
// item has the id and its stored file is still there. An item whose stored
// file is gone leaves the library, so that the file comes in again under the
// same id.
bool is_duplicate(Library& library, std::string_view id, const std::filesystem::path& folder);

// The id of a new folder: "f" and the next number no folder has.
std::string new_folder_id(Library& library);

// Removes every item with that id, keeping the others' order.
void drop_same_id(std::vector<Item>& items, std::string_view id);
// Removes the listed items with their stored file, working copy and
// thumbnail (failures to delete ignored), appending their ids to `removed`.
void remove_items(std::vector<Item>& items, std::span<const std::string> ids,
                  const std::filesystem::path& folder, std::vector<std::string>& removed);
// The ids of the items filed in the folder, in order.
std::vector<std::string> folder_ids(std::span<const Item> items, std::string_view folder);
std::vector<const Item*> items_in_folder(std::span<const Item> items, std::string_view folder);

// The file the import had already placed in the library goes (a failure to
// remove it is passed over: the import's own failure is what is reported),
// and `text` comes back with every `pattern` replaced, left to right and
// never inside a replacement; an empty pattern replaces nothing.
std::string undo_failed_import(const std::filesystem::path& placed, std::string_view text,
                               std::string_view pattern, std::string_view replacement);

}  // namespace vx_jobs::broll_library
