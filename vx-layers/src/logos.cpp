#include "vx_layers/logos.hpp"

#include "vx_core/files.hpp"
#include "vx_core/json.hpp"
#include "vx_jobs/loaders.hpp"
#include "vx_layers/loaders.hpp"
#include "vx_layers/logos_json.hpp"

namespace vx_jobs::logos {

namespace fs = std::filesystem;

bool can_write(const Logo& logo) {
  return logo.traced && !logo.keep_plate && !logo.white_box;
}

bool can_outline(const Logo& logo) {
  return logo.outlined && !logo.keep_plate && !logo.white_box;
}

bool suits(const Logo& logo, vx_motion::logo_motion::Entrance entrance) {
  using vx_motion::logo_motion::Entrance;
  if (entrance == Entrance::Write) return can_write(logo);
  if (entrance == Entrance::Outline) return can_outline(logo);
  return true;
}

fs::path library_folder(const fs::path& near) {
  return near.parent_path() / "logos";
}

Library load(const fs::path& folder) {
  return loaders::load_or_empty<Library>(loaders::rows::logo_library, folder / "library.json");
}

std::expected<void, std::string> save(const fs::path& folder, const Library& library) {
  if (auto made = vx_core::files::create_folders(folder); !made)
    return std::unexpected("the logos folder: " + made.error().text());
  auto text = vx_core::json::to_json(library);
  if (!text) return std::unexpected("saving the logos: " + text.error().message);
  if (auto wrote = vx_core::files::write_atomic(folder / "library.json", *text); !wrote)
    return std::unexpected("saving the logos: " + wrote.error().text());
  return {};
}

}  // namespace vx_jobs::logos
