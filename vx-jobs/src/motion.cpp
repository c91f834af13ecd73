#include "vx_jobs/motion.hpp"

#include <utility>

#include "vx_jobs/folder.hpp"
#include "vx_core/digest.hpp"
#include "vx_jobs/loaders.hpp"
#include "vx_jobs/motion_json.hpp"

namespace vx_jobs::motion {

namespace fs = std::filesystem;

namespace {
// Trades the current editable state for the last one of `from`, which
// `to` then remembers.
std::expected<void, std::string> motion_step(Edits& e, std::vector<Snapshot>& from,
                                             std::vector<Snapshot>& to, const char* empty) {
  if (from.empty()) return std::unexpected(std::string(empty));
  to.push_back({std::move(e.changed), std::move(e.added), e.next});
  Snapshot back = std::move(from.back());
  from.pop_back();
  e.changed = std::move(back.changed);
  e.added = std::move(back.added);
  e.next = back.next;
  return {};
}
}  // namespace

std::optional<Kind> added_kind(const Added& added) {
  if (added.kind) return added.kind;
  if (added.keys) return Kind::Custom;
  return std::nullopt;
}

fs::path edits_path(const fs::path& review_dir) {
  return review_dir / "motion.json";
}

Edits load_edits(const fs::path& review_dir) {
  return loaders::load_or_empty<Edits>(loaders::rows::motion_edits, edits_path(review_dir));
}

std::expected<void, vx_core::files::FileError> save_edits(const fs::path& review_dir,
                                                          const Edits& edits) {
  return detail::save_in(review_dir, "motion.json", edits, "creating review dir");
}

std::expected<void, std::string> undo(Edits& edits) {
  return motion_step(edits, edits.undo, edits.redo, "nothing to undo");
}

std::expected<void, std::string> redo(Edits& edits) {
  return motion_step(edits, edits.redo, edits.undo, "nothing to redo");
}

std::string faces_hash(std::string_view media_digest, std::uint32_t setting) {
  const char le[4] = {static_cast<char>(setting & 0xff), static_cast<char>((setting >> 8) & 0xff),
                      static_cast<char>((setting >> 16) & 0xff),
                      static_cast<char>((setting >> 24) & 0xff)};
  return vx_core::digest::blake3_hex({"faces-v1", media_digest, std::string_view(le, 4)})
      .substr(0, 32);
}

fs::path faces_path(const fs::path& visual_dir) {
  return visual_dir / "faces.json";
}

std::optional<Faces> load_faces(const fs::path& visual_dir, std::string_view media_digest,
                                std::uint32_t setting) {
  const std::string want = faces_hash(media_digest, setting);
  auto got = loaders::load_current<Faces>(loaders::rows::faces, faces_path(visual_dir),
                                          [&](const Faces& f) { return f.hash == want; });
  return got ? std::move(*got) : std::nullopt;
}

std::expected<void, vx_core::files::FileError> save_faces(const fs::path& visual_dir,
                                                          const Faces& faces) {
  return detail::save_in(visual_dir, "faces.json", faces, "creating visual dir",
                         {vx_core::record::Layout::Compact});
}

}  // namespace vx_jobs::motion
