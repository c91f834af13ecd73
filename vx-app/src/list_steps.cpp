// The list steps of the core's commands.

#include "vx_app/list_steps.hpp"

#include <sys/stat.h>

#include <algorithm>

#include "vx_core/utf8.hpp"

namespace vx_app::steps {
namespace {

namespace fs = std::filesystem;

void consider_photo(const fs::path& path, const std::function<bool(const fs::path&)>& is_photo,
                    std::vector<fs::path>& out) {
  auto name = vx_core::utf8::repaired(path.filename().native(), vx_core::utf8::Repair::EachPiece);
  if (name.starts_with('.') || !is_photo(path)) return;
  // Linux keeps no mark of a file whose content lies only in the cloud: such
  // files are not told apart here.
  struct stat st {};
  if (::stat(path.c_str(), &st) != 0 || !S_ISREG(st.st_mode) || st.st_size == 0) return;
  fs::path canon = canonical_or_same(path);
  if (std::find(out.begin(), out.end(), canon) == out.end()) out.push_back(std::move(canon));
}

}  // namespace

std::optional<db::JobRow> row_by_path(std::span<const db::JobRow> rows, std::string_view path) {
  for (const auto& r : rows)
    if (r.path == path) return r;
  return std::nullopt;
}

std::pair<std::vector<db::JobRow>, std::vector<db::JobRow>> split_edited(
    std::vector<db::JobRow> rows, const std::function<bool(const db::JobRow&)>& has_user_edits) {
  std::pair<std::vector<db::JobRow>, std::vector<db::JobRow>> out;
  for (auto& r : rows) (has_user_edits(r) ? out.first : out.second).push_back(std::move(r));
  return out;
}

std::vector<cache::JobFolder> idle_folders(std::span<const cache::JobFolder> folders,
                                           const std::set<std::string, std::less<>>& busy) {
  std::vector<cache::JobFolder> out;
  for (const auto& f : folders)
    if (!busy.contains(f.key)) out.push_back(f);
  return out;
}

std::vector<fs::path> existing_files(std::span<const fs::path> paths) {
  std::vector<fs::path> out;
  for (const auto& p : paths) {
    std::error_code ec;
    if (fs::is_regular_file(p, ec)) out.push_back(p);
  }
  return out;
}

fs::path canonical_or_same(const fs::path& path) {
  std::error_code ec;
  auto c = fs::canonical(path, ec);
  return ec ? path : c;
}

std::vector<fs::path> photo_files(std::span<const fs::path> dropped,
                                  const std::function<bool(const fs::path&)>& is_photo) {
  std::vector<fs::path> out;
  for (const auto& p : dropped) {
    std::error_code ec;
    if (!fs::is_directory(p, ec)) {
      consider_photo(p, is_photo, out);
      continue;
    }
    fs::recursive_directory_iterator it(p, fs::directory_options::skip_permission_denied, ec);
    for (; !ec && it != fs::recursive_directory_iterator(); it.increment(ec)) {
      std::error_code e2;
      if (it->is_regular_file(e2) || it->is_symlink(e2)) consider_photo(it->path(), is_photo, out);
    }
  }
  return out;
}

std::vector<vx_core::json::Value> project_photos(std::span<const vx_core::json::Value> items) {
  std::vector<vx_core::json::Value> out;
  for (const auto& item : items) {
    const auto* kind = item.find("kind");
    if (kind && kind->is_string() && kind->as_string() == "photo") out.push_back(item);
  }
  return out;
}

std::vector<double> flash_joins(std::span<const std::pair<std::string, std::int64_t>> placed,
                                double fps) {
  std::vector<double> out;
  for (const auto& [kind, frame] : placed) {
    if (kind == "flash" || kind == "glitch" || kind == "dip")
      out.push_back(static_cast<double>(frame) / fps);
  }
  return out;
}

}  // namespace vx_app::steps
