#include "vx_jobs/user_state.hpp"

#include <algorithm>
#include <mutex>

#include "vx_core/files.hpp"
#include "vx_core/utf8.hpp"

namespace vx_jobs::user_state {
namespace {

namespace fs = std::filesystem;

constexpr std::string_view kNote = "A saved file couldn't be read and was set aside";

// Lives as long as the process: the notes start empty at each start.
struct Register {
  std::mutex mutex;
  std::vector<SetAside> notes;
};

Register& notes_register() {
  static Register r;
  return r;
}

std::string text_name(const fs::path& file) {
  if (!file.has_filename()) return {};
  return vx_core::utf8::repaired(file.filename().native(), vx_core::utf8::Repair::EachPiece);
}

void add(const fs::path& file, std::string note) {
  auto& r = notes_register();
  std::lock_guard lock(r.mutex);
  SetAside entry{file, std::move(note)};
  if (std::find(r.notes.begin(), r.notes.end(), entry) == r.notes.end())
    r.notes.push_back(std::move(entry));
}

void note_kept(const fs::path& file, const std::optional<fs::path>& kept_as) {
  const std::string name = text_name(file);
  add(file, kept_as ? std::string(kNote) + ": " + name + " was kept as " + text_name(*kept_as) +
                          ", and it started fresh."
                    : std::string(kNote) + ": " + name + " couldn't be read, so it started fresh.");
}

}  // namespace

std::expected<void, vx_core::files::FileError> write(const fs::path& file, std::string_view bytes) {
  return vx_core::files::write_atomic(file, bytes);
}

void remember(const fs::path& file, const vx_core::files::LoadFailure& failure) {
  if (failure.why != vx_core::files::LoadFailure::Why::damaged) return;
  if (!failure.kept_as && !failure.set_aside_failed) return;  // left in place on purpose
  note_kept(file, failure.kept_as);
}

void set_aside(const fs::path& file, std::string_view reason) {
  auto kept = vx_core::files::set_aside(file, reason);
  note_kept(file, kept ? std::optional<fs::path>(*kept) : std::nullopt);
}

std::vector<std::string> notes_for(const fs::path& given) {
  // A trailing separator names the same folder, whose parent is one up.
  fs::path job_folder = given.lexically_normal();
  if (!job_folder.has_filename() && job_folder.has_relative_path())
    job_folder = job_folder.parent_path();
  const fs::path parent = job_folder.parent_path();
  const bool has_parent = job_folder.has_relative_path() && parent != job_folder;
  auto& r = notes_register();
  std::lock_guard lock(r.mutex);
  std::vector<std::string> out;
  for (const auto& n : r.notes)
    if (vx_core::files::within(n.path, job_folder) || !has_parent ||
        !vx_core::files::within(n.path, parent))
      out.push_back(n.note);
  return out;
}

fs::path name_in_folder(const fs::path& file) {
  return file.has_filename() ? file.filename() : file;
}

fs::path in_folder(const fs::path& folder, const fs::path& reference) {
  return reference.has_filename() ? folder / reference.filename() : reference;
}

}  // namespace vx_jobs::user_state
