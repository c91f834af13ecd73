#include "vx_sound/sounds.hpp"

#include <algorithm>
#include <array>
#include <mutex>
#include <string_view>
#include <utility>

#include "vx_core/files.hpp"
#include "vx_jobs/folder.hpp"
#include "vx_jobs/loaders.hpp"
#include "vx_sound/loaders.hpp"
#include "vx_sound/sounds_json.hpp"

namespace vx_jobs::sounds {

namespace fs = std::filesystem;

namespace {
// Whether `rel`, joined to `dir`, names something inside `dir`: a relative
// path without "..", and no link that leads out of the folder.
bool sound_file_inside(const fs::path& dir, const fs::path& rel) {
  if (rel.empty() || rel.is_absolute() || rel.has_root_name()) return false;
  for (const auto& part : rel)
    if (part == "..") return false;
  std::error_code ec;
  const fs::path joined = dir / rel;
  if (!fs::exists(fs::symlink_status(joined, ec))) return true;
  const fs::path real_dir = fs::weakly_canonical(dir, ec);
  if (ec) return false;
  const fs::path real = fs::weakly_canonical(joined, ec);
  if (ec) return false;
  return vx_core::files::below(real, real_dir);
}

fs::path sound_file_name(const fs::path& file) {
  return file.has_filename() ? file.filename() : file;
}
}  // namespace

Role role_of_category(std::string_view category) {
  if (category == "Riser") return Role::Riser;
  if (category == "Whoosh" || category == "Swipe") return Role::Swoosh;
  if (category == "Money") return Role::Ching;
  return Role::Pop;
}

std::vector<Sound> pack_sounds(const fs::path& library_dir) {
  // The index is shipped with the application and does not change while it
  // runs: it is read once per folder.
  static std::mutex held_lock;
  static std::optional<std::pair<fs::path, std::vector<Sound>>> held;
  std::lock_guard lock(held_lock);
  if (held && held->first == library_dir) return held->second;

  std::vector<Sound> out;
  auto entries = loaders::load<std::vector<IndexEntry>>(loaders::rows::sound_index,
                                                        library_dir / "index.json");
  if (entries && *entries) {
    for (IndexEntry& e : **entries) {
      if (!sound_file_inside(library_dir, e.file)) continue;
      Sound s;
      s.id = std::move(e.id);
      s.name = std::move(e.name);
      s.role = role_of_category(e.category);
      s.file = library_dir / e.file;
      s.builtin = true;
      s.duration_s = e.duration_s;
      s.peak_s = e.peak_s;
      s.level_db = e.level_db;
      s.category = std::move(e.category);
      s.tags = std::move(e.tags);
      s.description = std::move(e.description);
      s.pack = std::move(e.pack);
      out.push_back(std::move(s));
    }
  }
  held.emplace(library_dir, out);
  return out;
}

fs::path user_dir(const fs::path& data_dir) {
  return data_dir / "sounds";
}

fs::path user_library_path(const fs::path& user_dir) {
  return user_dir / "library.json";
}

UserLibrary load_user_library(const fs::path& user_dir) {
  UserLibrary lib =
      loaders::load_or_empty<UserLibrary>(loaders::rows::user_sounds, user_library_path(user_dir));
  for (Sound& s : lib.sounds)
    if (s.file.has_filename()) s.file = user_dir / s.file.filename();
  return lib;
}

std::expected<void, vx_core::files::FileError> save_user_library(const fs::path& user_dir,
                                                                 const UserLibrary& library) {
  UserLibrary bare = library;
  for (Sound& s : bare.sounds) s.file = sound_file_name(s.file);
  return detail::save_in(user_dir, "library.json", bare, "creating sounds dir");
}

vx_core::json::Value categories(const std::vector<Sound>& sounds) {
  static constexpr std::array<std::string_view, 11> kNames = {"Whoosh", "Swipe", "Riser", "Impact",
                                                              "Pop",    "Ding",  "Click", "Camera",
                                                              "Glitch", "Money", "UI"};
  vx_core::json::Array list;
  for (std::string_view name : kNames) {
    std::uint64_t count = 0;
    for (const Sound& s : sounds)
      if (s.category && *s.category == name) ++count;
    vx_core::json::Object entry;
    entry.emplace("name", vx_core::json::Value(std::string(name)));
    entry.emplace("count", vx_core::json::Value(count));
    list.push_back(vx_core::json::Value(std::move(entry)));
  }
  return vx_core::json::Value(std::move(list));
}

std::optional<Placement> apply_change(const Change& change, Placement placement) {
  if (change.deleted) return std::nullopt;
  if (change.sound) placement.sound = *change.sound;
  if (change.volume_db) placement.volume_db = *change.volume_db;
  if (change.muted) placement.muted = *change.muted;
  if (change.hand.touched) placement.hand = change.hand.hand.value_or(Hand{});
  if (change.word && change.anchor) {
    placement.word = *change.word;
    placement.anchor = *change.anchor;
    placement.offset_ms = change.offset_ms.value_or(0);
  }
  return placement;
}

std::string next_added_key(Edits& edits) {
  ++edits.next;
  return "added:" + std::to_string(edits.next);
}

fs::path edits_path(const fs::path& review_dir) {
  return review_dir / "sounds.json";
}

Edits load_edits(const fs::path& review_dir) {
  return loaders::load_or_empty<Edits>(loaders::rows::sound_edits, edits_path(review_dir));
}

std::expected<void, vx_core::files::FileError> save_edits(const fs::path& review_dir,
                                                          const Edits& edits) {
  return detail::save_in(review_dir, "sounds.json", edits, "creating review dir");
}

}  // namespace vx_jobs::sounds
