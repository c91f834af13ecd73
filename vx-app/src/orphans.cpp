#include "vx_app/orphans.hpp"

#include <chrono>

namespace vx_app::orphans {

std::vector<Folder> select(const std::vector<Folder>& folders, const std::set<std::string>& known,
                           std::filesystem::file_time_type now) {
  constexpr auto kDay = std::chrono::seconds(86400);
  std::vector<Folder> out;
  for (const auto& f : folders)
    if (!known.count(f.name) && f.modified < now && now - f.modified > kDay) out.push_back(f);
  return out;
}

}  // namespace vx_app::orphans
