#pragma once
// Record files: the one atomic writer, setting damaged files aside, and
// loading and saving described records with an owner's failure policy.
//
// Every file is written to "{file}.{pid}-{counter}.part" beside the target,
// synced, renamed over the target and the folder synced; a failed write
// leaves the target as it was. A file that does not load is never deleted:
// set_aside renames it to "{file}.corrupt-{unix seconds}" (or "-1", "-2" ...
// when taken) and logs "A saved file couldn't be read and was set aside".
//
// The owners' policies over load_json:
//   absent    load_json<T>(p) and treat any failure as no file;
//   default   load_json<T>(p, OnDamage::set_aside).value_or(T{}): an owner that
//             falls back to the empty value and saves later must set the
//             damaged file aside first, or its next save destroys the user's
//             edits; failure.kept_as names the kept copy for the owner's notice;
//   set aside the same, and the owner reports the kept copy;
//   error     the failure's `why` and `message` make the owner's error;
//   stale     absent, and a stored key that differs is treated as absent.

#include <cstdint>
#include <expected>
#include <filesystem>
#include <optional>
#include <string>
#include <string_view>

#include "vx_core/json.hpp"
#include "vx_core/record.hpp"

namespace vx_core::files {

// A failed file step; `step` holds the words of the step that failed
// ("creating .part file", "writing .part file", "syncing .part file",
// "renaming .part into place", "syncing the folder", ...).
struct FileError {
  std::string step;
  std::filesystem::path path;
  std::string detail;
  int code = 0;              // the system's error number, when the system refused
  std::string text() const;  // "{step} {path}: {detail}"
};

// Writes `bytes` to `target` atomically (see above). The folder must exist.
std::expected<void, FileError> write_atomic(const std::filesystem::path& target,
                                            std::string_view bytes);

// The whole file.
std::expected<std::string, FileError> read_all(const std::filesystem::path& file);

// Moves a file that did not load out of the way; returns its new path.
std::expected<std::filesystem::path, FileError> set_aside(const std::filesystem::path& file,
                                                          std::string_view reason);

enum class OnDamage { leave, set_aside };

struct LoadFailure {
  enum class Why { missing, unreadable, damaged } why;
  // For unreadable files the system's reason; for damaged ones the reading
  // error with its position.
  std::string message;
  std::optional<json::Error> error;              // damaged files
  std::optional<std::filesystem::path> kept_as;  // set aside
  std::optional<FileError> set_aside_failed;     // it could not be moved
};

namespace erased {
std::optional<LoadFailure> load(const std::filesystem::path& file, const record::Kind& k, void* out,
                                OnDamage on_damage);
std::expected<void, FileError> save(const std::filesystem::path& file, const record::Kind& k,
                                    const void* in, record::TextStyle style);
}  // namespace erased

template <class T>
std::expected<T, LoadFailure> load_json(const std::filesystem::path& file,
                                        OnDamage on_damage = OnDamage::leave) {
  T out{};
  if (auto failure = erased::load(file, record::kind_of<T>(), &out, on_damage))
    return std::unexpected(std::move(*failure));
  return out;
}

// Writes the record as text (pretty unless told) through write_atomic,
// creating the folder where missing. A float that is not finite would be
// written as null and make the file unreadable; such a record is refused
// ("checking the record") and the file keeps its earlier content.
template <class T>
std::expected<void, FileError> save_json(const std::filesystem::path& file, const T& value,
                                         record::TextStyle style = {}) {
  return erased::save(file, record::kind_of<T>(), &value, style);
}

}  // namespace vx_core::files
