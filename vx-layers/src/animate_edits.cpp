#include <utility>

#include "vx_jobs/folder.hpp"
#include "vx_layers/animate.hpp"
#include "vx_layers/animate_json.hpp"
#include "vx_jobs/loaders.hpp"
#include "vx_layers/loaders.hpp"

namespace vx_jobs::animate {

namespace fs = std::filesystem;

fs::path animate_path(const fs::path& review_dir) {
  return review_dir / "animate.json";
}

MainEdits load(const fs::path& review_dir) {
  return loaders::load_or_empty<MainEdits>(loaders::rows::animate_edits, animate_path(review_dir));
}

std::expected<void, vx_core::files::FileError> save(const fs::path& review_dir,
                                                    const MainEdits& edits) {
  if (auto made = detail::make_folder(review_dir, "creating review dir"); !made) return made;
  return vx_core::files::save_json(animate_path(review_dir), edits);
}

std::expected<void, std::string> undo(MainEdits& edits) {
  if (edits.undo.empty()) return std::unexpected("nothing to undo");
  edits.redo.push_back(std::exchange(edits.clips, std::move(edits.undo.back())));
  edits.undo.pop_back();
  return {};
}

std::expected<void, std::string> redo(MainEdits& edits) {
  if (edits.redo.empty()) return std::unexpected("nothing to redo");
  edits.undo.push_back(std::exchange(edits.clips, std::move(edits.redo.back())));
  edits.redo.pop_back();
  return {};
}

}  // namespace vx_jobs::animate
