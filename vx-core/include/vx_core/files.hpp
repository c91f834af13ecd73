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
//
// Modes are set on what we create whatever the process's umask: our own data
// (the database, the cache, job and user-state files) is the user's alone,
// files 0600 and folders 0700; what lies beside the user's media for other
// programs to read is 0644 and 0755.
//
// A write cut off by the end of the process leaves its ".part" file behind;
// start-up sweeps the stale ones from the folders the program owns.

#include <chrono>
#include <cstddef>
#include <cstdint>
#include <expected>
#include <filesystem>
#include <optional>
#include <span>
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

// Who may read what we write (see above).
enum class Reach { owner, everyone };

// Creates `folder` with its missing ancestors; each folder made here gets the
// mode of `reach`, folders that exist keep theirs.
std::expected<void, FileError> create_folders(const std::filesystem::path& folder,
                                              Reach reach = Reach::owner);

// Writes `bytes` to `target` atomically (see above). The folder must exist.
// The new file gets the mode of `reach`; a link at the target's name is
// replaced, never written through.
std::expected<void, FileError> write_atomic(const std::filesystem::path& target,
                                            std::string_view bytes, Reach reach = Reach::owner);
// The same with the content given in pieces, written one after the other:
// a large payload needs no copy behind its header.
std::expected<void, FileError> write_atomic_parts(const std::filesystem::path& target,
                                                  std::span<const std::string_view> parts,
                                                  Reach reach = Reach::owner);

enum class Links { follow, refuse };

// The whole file; with Links::refuse a symbolic link in its place is not
// read ("opening", ELOOP).
std::expected<std::string, FileError> read_all(const std::filesystem::path& file,
                                               Links links = Links::follow);

// Whether `path` is `folder` or lies below it, compared whole component by
// whole component once both are lexically normal: "/a/bc" is not inside
// "/a/b", nor is "/a/b/../c"; a trailing separator changes nothing. Nothing
// is looked up on disk, so where links matter both must be canonical. An
// empty folder holds every path.
bool within(const std::filesystem::path& path, const std::filesystem::path& folder);
// The same, but not the folder itself.
bool below(const std::filesystem::path& path, const std::filesystem::path& folder);

// Whether a file name is one of our temporary names: the atomic writer's
// "{file}.{pid}-{counter}.part", or a name that starts with "vantrel-" and
// ends with ".part" or ".tmp".
bool is_own_temporary(std::string_view name);

// A new name of the atomic writer's form beside `target`, for a file that
// is written elsewhere (a tool's output) before it takes the target's name.
std::filesystem::path temporary_beside(const std::filesystem::path& target);
// For a name of the atomic writer's form, the name of the file it is to
// become ("{file}"); none for any other name.
std::optional<std::string_view> temporary_target(std::string_view name);
// Whether the process that named a temporary of the atomic writer's form
// may still be writing it: this process, or one that still runs. A process
// that ended (killed, crashed) left the file behind for good.
bool temporary_in_use(std::string_view name);

// Removes, at any depth below `folder`, the regular files with our temporary
// names that were last changed more than `older_than` ago. Links are neither
// followed nor removed, folders never removed, errors skipped. Returns how
// many files went. A folder named in `skip` (one its owner cleans by its own
// rule) is not walked.
std::size_t sweep_temporaries(const std::filesystem::path& folder, std::chrono::seconds older_than,
                              const std::filesystem::path& skip = {});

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
                                    const void* in, record::TextStyle style, Reach reach);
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
// creating the folder where missing, both with the modes of `reach`. A float that is not finite
// would be written as null and make the file unreadable; such a record is refused
// ("checking the record") and the file keeps its earlier content.
template <class T>
std::expected<void, FileError> save_json(const std::filesystem::path& file, const T& value,
                                         record::TextStyle style = {}, Reach reach = Reach::owner) {
  return erased::save(file, record::kind_of<T>(), &value, style, reach);
}

}  // namespace vx_core::files
