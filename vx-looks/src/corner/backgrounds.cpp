#include "vx_looks/corner/backgrounds.hpp"

#include <algorithm>

#include "vx_core/files.hpp"
#include "vx_core/json.hpp"
#include "vx_looks/corner/backgrounds_json.hpp"
#include "vx_jobs/loaders.hpp"
#include "vx_looks/loaders.hpp"

namespace vx_jobs::corner::backgrounds {

namespace fs = std::filesystem;

std::uint64_t new_id(Saved& saved) {
  std::uint64_t top = saved.next_id;
  for (const Background& b : saved.items) top = std::max(top, b.id);
  saved.next_id = top + 1;
  return saved.next_id;
}

Saved load(const fs::path& review_dir) {
  return loaders::load_or_empty<Saved>(loaders::rows::corner_backgrounds,
                                       review_dir / "backgrounds.json");
}

std::expected<void, std::string> save(const fs::path& review_dir, const Saved& saved) {
  auto text = vx_core::json::to_json(saved);
  if (!text) return std::unexpected(text.error().message);
  if (auto made = vx_core::files::create_folders(review_dir); !made)
    return std::unexpected(made.error().text());
  if (auto wrote = vx_core::files::write_atomic(review_dir / "backgrounds.json", *text); !wrote)
    return std::unexpected(wrote.error().text());
  return {};
}

}  // namespace vx_jobs::corner::backgrounds
