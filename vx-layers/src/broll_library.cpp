#include "vx_layers/broll_library.hpp"

#include <algorithm>
#include <system_error>

#include "vx_jobs/folder.hpp"
#include "vx_core/files.hpp"
#include "vx_core/json.hpp"
#include "vx_core/utf8.hpp"
#include "vx_layers/broll_library_json.hpp"
#include "vx_jobs/loaders.hpp"
#include "vx_layers/loaders.hpp"
#include "vx_media/probe.hpp"

namespace vx_jobs::broll_library {

namespace fs = std::filesystem;

namespace {

// Trimmed and cut to 80 characters; none when nothing is left.
std::optional<std::string> broll_name(std::string_view typed) {
  const std::string_view name = vx_core::utf8::trim(typed);
  if (name.empty()) return std::nullopt;
  return std::string(name.substr(0, vx_core::utf8::prefix(name, 80)));
}

// Moves the element at `from` to position `to` of the list without it.
template <class T>
void broll_move(std::vector<T>& list, typename std::vector<T>::iterator from, std::size_t to) {
  T taken = std::move(*from);
  list.erase(from);
  list.insert(list.begin() + static_cast<std::ptrdiff_t>(std::min(to, list.size())),
              std::move(taken));
}

}  // namespace

std::optional<fs::path> Item::stored(const fs::path& library) const {
  return detail::inside(library / "items", file);
}

std::optional<fs::path> Item::plays(const fs::path& library) const {
  return working ? detail::inside(library / "working", *working) : stored(library);
}

std::optional<fs::path> Item::thumb(const fs::path& library) const {
  return detail::inside(library / "thumbs", id + ".jpg");
}

std::vector<const Item*> Library::folder_items(std::string_view folder) const {
  return items_in_folder(items, folder);
}

fs::path library_folder(const fs::path& near) {
  return near.parent_path() / "broll-library";
}

Library load(const fs::path& folder) {
  return loaders::load_or_empty<Library>(loaders::rows::broll_library, folder / "library.json");
}

std::expected<void, std::string> save(const fs::path& folder, const Library& library) {
  if (auto made = vx_core::files::create_folders(folder); !made)
    return std::unexpected("the B-roll library's folder: " + made.error().text());
  auto text = vx_core::json::to_json(library);
  if (!text) return std::unexpected("saving the B-roll library: " + text.error().message);
  if (auto wrote = vx_core::files::write_atomic(folder / "library.json", *text); !wrote)
    return std::unexpected("saving the B-roll library: " + wrote.error().text());
  return {};
}

std::expected<Applied, std::string> edit(const fs::path& folder, const LibraryOp& op) {
  Library library = load(folder);
  auto done = apply(library, op, folder);
  if (!done) return done;
  if (auto saved = save(folder, library); !saved) return std::unexpected(saved.error());
  return done;
}

std::expected<std::string, std::string> content_id(const fs::path& file) {
  auto hashed = vx_media::probe::hash_file(file);
  if (!hashed) return std::unexpected(hashed.error().message());
  return hashed->blake3.substr(0, 24);
}

bool is_duplicate(Library& library, std::string_view id, const fs::path& folder) {
  auto it = std::ranges::find(library.items, id, &Item::id);
  if (it == library.items.end()) return false;
  std::error_code ec;
  if (auto stored = it->stored(folder); stored && fs::is_regular_file(*stored, ec)) return true;
  drop_same_id(library.items, id);
  return false;
}

std::string new_folder_id(Library& library) {
  library.next_folder = std::max<std::uint64_t>(library.next_folder, library.folders.size());
  for (;;) {
    std::string id = "f" + std::to_string(++library.next_folder);
    if (std::ranges::find(library.folders, id, &Folder::id) == library.folders.end()) return id;
  }
}

std::expected<Applied, std::string> apply(Library& library, const LibraryOp& op,
                                          const fs::path& folder) {
  Applied done;
  auto find_folder = [&](const std::string& id) {
    return std::ranges::find(library.folders, id, &Folder::id);
  };
  const std::string no_folder = "no such B-roll folder", no_item = "no such B-roll item";
  if (const auto* o = std::get_if<CreateFolder>(&op)) {
    auto name = broll_name(o->name);
    if (!name) return std::unexpected(std::string("a folder needs a name"));
    std::string id = new_folder_id(library);
    library.folders.push_back({id, std::move(*name)});
    done.folder = std::move(id);
  } else if (const auto* o = std::get_if<RenameFolder>(&op)) {
    auto it = find_folder(o->id);
    if (it == library.folders.end()) return std::unexpected(no_folder);
    auto name = broll_name(o->name);
    if (!name) return std::unexpected(std::string("a folder needs a name"));
    it->name = std::move(*name);
  } else if (const auto* o = std::get_if<DeleteFolder>(&op)) {
    auto it = find_folder(o->id);
    if (it == library.folders.end()) return std::unexpected(no_folder);
    if (o->items == FolderItems::Delete) {
      const auto ids = folder_ids(library.items, o->id);
      remove_items(library.items, ids, folder, done.removed);
    } else {
      for (Item& item : library.items)
        if (item.folder == o->id) item.folder.reset();
    }
    library.folders.erase(it);
  } else if (const auto* o = std::get_if<MoveFolder>(&op)) {
    auto it = find_folder(o->id);
    if (it == library.folders.end()) return std::unexpected(no_folder);
    broll_move(library.folders, it, o->to);
  } else if (const auto* o = std::get_if<FileItems>(&op)) {
    if (o->folder && find_folder(*o->folder) == library.folders.end())
      return std::unexpected(no_folder);
    for (Item& item : library.items)
      if (std::ranges::find(o->ids, item.id) != o->ids.end()) item.folder = o->folder;
  } else if (const auto* o = std::get_if<MoveItem>(&op)) {
    auto it = std::ranges::find(library.items, o->id, &Item::id);
    if (it == library.items.end()) return std::unexpected(no_item);
    broll_move(library.items, it, o->to);
  } else if (const auto* o = std::get_if<RenameItem>(&op)) {
    auto name = broll_name(o->name);
    if (!name) return std::unexpected(std::string("a B-roll item needs a name"));
    auto it = std::ranges::find(library.items, o->id, &Item::id);
    if (it == library.items.end()) return std::unexpected(no_item);
    it->name = std::move(*name);
  } else {
    remove_items(library.items, std::get<Remove>(op).ids, folder, done.removed);
  }
  return done;
}

void drop_same_id(std::vector<Item>& items, std::string_view id) {
  std::erase_if(items, [&](const Item& i) { return i.id == id; });
}

void remove_items(std::vector<Item>& items, std::span<const std::string> ids,
                  const fs::path& folder, std::vector<std::string>& removed) {
  std::erase_if(items, [&](const Item& item) {
    if (std::ranges::find(ids, item.id) == ids.end()) return false;
    std::error_code ignored;
    for (const auto& file :
         {item.stored(folder),
          item.working ? detail::inside(folder / "working", *item.working) : std::nullopt,
          item.thumb(folder)})
      if (file) fs::remove(*file, ignored);
    removed.push_back(item.id);
    return true;
  });
}

std::vector<std::string> folder_ids(std::span<const Item> items, std::string_view folder) {
  std::vector<std::string> out;
  for (const Item& i : items)
    if (i.folder && *i.folder == folder) out.push_back(i.id);
  return out;
}

std::vector<const Item*> items_in_folder(std::span<const Item> items, std::string_view folder) {
  std::vector<const Item*> out;
  for (const Item& i : items)
    if (i.folder && *i.folder == folder) out.push_back(&i);
  return out;
}

std::string undo_failed_import(const std::filesystem::path& placed, std::string_view text,
                               std::string_view pattern, std::string_view replacement) {
  std::error_code ignored;
  std::filesystem::remove(placed, ignored);
  if (pattern.empty()) return std::string(text);
  std::string out;
  for (std::size_t at = 0;;) {
    const std::size_t hit = text.find(pattern, at);
    out += text.substr(at, hit - at);
    if (hit == std::string_view::npos) return out;
    out += replacement;
    at = hit + pattern.size();
  }
}

}  // namespace vx_jobs::broll_library
