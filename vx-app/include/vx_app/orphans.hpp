#pragma once
// The work folders of the job cache that start-up deletes: those no job of
// the store owns any more and that were not touched for more than a day.

#include <cstdint>
#include <filesystem>
#include <set>
#include <string>
#include <vector>

namespace vx_app::orphans {

// One work folder as the start-up scan found it.
struct Folder {
  std::string name;  // the job key that names it
  std::filesystem::path path;
  std::filesystem::file_time_type modified;
  std::uint64_t size = 0;
  friend bool operator==(const Folder&, const Folder&) = default;
};

// The folders, in scan order, whose name is not a known key and whose
// modification lies more than 86,400 s before `now` (exactly one day, or a
// time after now, does not pass).
std::vector<Folder> select(const std::vector<Folder>& folders, const std::set<std::string>& known,
                           std::filesystem::file_time_type now);

}  // namespace vx_app::orphans
