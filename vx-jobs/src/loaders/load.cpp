#include <cerrno>
#include <cstdio>

#include "jsonl.hpp"
#include "vx_core/files.hpp"
#include "vx_jobs/loaders.hpp"
#include "vx_jobs/user_state.hpp"

namespace vx_jobs::loaders {

namespace files = vx_core::files;
namespace record = vx_core::record;

std::string LoadError::text() const {
  return path ? message + " " + path->string() : message;
}

namespace {

// A file of one value per line into *out, a list: the lines that load, in
// file order. Fails only when the file cannot be read.
std::optional<files::LoadFailure> load_lines(const std::filesystem::path& file,
                                             const record::Kind& list, void* out) {
  auto text = files::read_all(file);
  if (!text) {
    const bool missing = text.error().code == ENOENT;
    return files::LoadFailure{
        missing ? files::LoadFailure::Why::missing : files::LoadFailure::Why::unreadable,
        text.error().text(), std::nullopt, std::nullopt, std::nullopt};
  }
  list.seq->clear(out);
  const record::Kind& elem = list.seq->elem();
  record::Temp line_value(elem);
  for (std::string_view line : detail::split_lines(*text)) {
    if (!line.empty() && line.back() == '\r') line.remove_suffix(1);
    line_value.reset();
    record::Error ignored;
    if (record::erased::read_text(elem, line_value.get(), line, ignored))
      elem.ops.move(list.seq->append(out), line_value.get());
  }
  return std::nullopt;
}

}  // namespace

namespace erased {

void wrong_record(const Row& row) {
  std::fprintf(stderr, "the loader row of %.*s (%.*s) is not read as that record\n",
               static_cast<int>(row.file.size()), row.file.data(),
               static_cast<int>(row.owner.size()), row.owner.data());
  std::abort();
}

std::expected<bool, LoadError> load(const Row& row, const std::filesystem::path& file, void* out) {
  const bool set_aside = row.policy == Policy::empty || row.policy == Policy::set_aside;
  auto failure =
      row.form == Form::lines
          ? load_lines(file, row.kind(), out)
          : files::erased::load(file, row.kind(), out,
                                set_aside ? files::OnDamage::set_aside : files::OnDamage::leave);
  if (!failure) return true;
  // The user is told about a file of theirs that was set aside.
  if (set_aside) user_state::remember(file, *failure);
  switch (row.policy) {
    case Policy::absent:
    case Policy::set_aside:
      return false;
    case Policy::empty:
    case Policy::empty_kept:
      // A failed read may have left part of a record behind.
      row.kind().ops.reset(out);
      return true;
    case Policy::error:
      if (failure->why == files::LoadFailure::Why::damaged)
        return std::unexpected(LoadError{failure->message, std::nullopt});
      return std::unexpected(LoadError{"reading cache", file});
  }
  return false;
}

}  // namespace erased
}  // namespace vx_jobs::loaders
