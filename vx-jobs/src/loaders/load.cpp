#include <cstdio>

#include "vx_core/files.hpp"
#include "vx_jobs/loaders.hpp"

namespace vx_jobs::loaders {

namespace files = vx_core::files;

std::string LoadError::text() const {
  return path ? message + " " + path->string() : message;
}

namespace erased {

void wrong_record(const Row& row) {
  std::fprintf(stderr, "the loader row of %.*s (%.*s) is not read as that record\n",
               static_cast<int>(row.file.size()), row.file.data(),
               static_cast<int>(row.owner.size()), row.owner.data());
  std::abort();
}

std::expected<bool, LoadError> load(const Row& row, const std::filesystem::path& file, void* out) {
  const bool set_aside = row.policy == Policy::empty || row.policy == Policy::set_aside;
  auto failure = files::erased::load(
      file, row.kind(), out, set_aside ? files::OnDamage::set_aside : files::OnDamage::leave);
  if (!failure) return true;
  switch (row.policy) {
    case Policy::absent:
    case Policy::set_aside:
      return false;
    case Policy::empty:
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
