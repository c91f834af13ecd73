// The list steps of the core's commands.

#include "vx_app/list_steps.hpp"

#include <sys/stat.h>

#include <algorithm>

#include "vx_acoustic/arrays.hpp"
#include "vx_core/utf8.hpp"
#include "vx_retake/voice.hpp"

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

std::optional<vx_core::schema::plan::Keep> photo_span(PhotoParts parts, std::uint64_t add,
                                                      const vx_core::schema::plan::EditPlan& plan) {
  const auto part =
      std::find_if(parts.begin(), parts.end(), [&](const auto& p) { return p.first.add == add; });
  if (part == parts.end()) return std::nullopt;
  const auto [start, end] = part->first.at;
  std::optional<vx_core::schema::plan::Keep> best;
  for (const auto& k : plan.keeps) {
    if (k.a_in.value >= end || k.a_out.value <= start) continue;
    if (!best || k.a_out.value >= best->a_out.value) best = k;
  }
  return best;
}

std::vector<std::array<std::int64_t, 2>> photo_part_spans(PhotoParts parts, std::uint64_t add) {
  std::vector<std::array<std::int64_t, 2>> out;
  for (const auto& [part, still] : parts)
    if (part.add == add) out.push_back(part.at);
  return out;
}

std::vector<std::pair<vx_jobs::combine::Part, vx_jobs::photos::Still>> photos_at(
    PhotoParts parts, std::span<const std::array<std::int64_t, 2>> spans) {
  std::vector<std::pair<vx_jobs::combine::Part, vx_jobs::photos::Still>> out;
  for (const auto& p : parts) {
    const auto [start, end] = p.first.at;
    if (std::any_of(spans.begin(), spans.end(),
                    [&](const auto& s) { return start < s[1] && end > s[0]; }))
      out.push_back(p);
  }
  return out;
}

std::vector<AddedFile> added_files(
    std::span<const fs::path> dropped,
    const std::function<std::optional<double>(const fs::path&)>& recorded_at) {
  std::vector<AddedFile> out;
  for (const auto& path : dropped)
    out.push_back(
        {path, vx_core::utf8::repaired(path.filename().native(), vx_core::utf8::Repair::EachPiece),
         recorded_at ? recorded_at(path) : std::nullopt});
  return out;
}

std::vector<std::string> drop_entry(std::span<const std::pair<std::string, std::string>> entries,
                                    std::string_view name) {
  std::vector<std::string> out;
  for (const auto& [n, value] : entries)
    if (n != name) out.push_back(value);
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

const vx_jobs::broll_library::Item* library_item(const vx_jobs::broll_library::Library& library,
                                                 const fs::path& folder, const fs::path& path) {
  const fs::path wanted = path.lexically_normal();
  for (const auto& item : library.items)
    for (const auto& file : {item.stored(folder), item.plays(folder)})
      if (file && file->lexically_normal() == wanted) return &item;
  return nullptr;
}

std::vector<fs::path> in_library(const vx_jobs::broll_library::Library& library,
                                 const fs::path& folder, std::span<const fs::path> paths) {
  std::vector<fs::path> out;
  for (const auto& p : paths)
    if (library_item(library, folder, p)) out.push_back(p);
  return out;
}

std::vector<std::string> broll_names(const vx_jobs::broll_library::Library& library,
                                     const fs::path& folder,
                                     std::span<const vx_jobs::corner::broll::Candidate> pieces) {
  std::vector<std::string> out;
  for (const auto& piece : pieces) {
    const auto file = vx_jobs::corner::broll::local_file(piece);
    const auto* item = file ? library_item(library, folder, *file) : nullptr;
    out.push_back(item ? item->name
                       : vx_core::utf8::repaired(fs::path(piece.hd_url).filename().native(),
                                                 vx_core::utf8::Repair::EachPiece));
  }
  return out;
}

std::vector<std::pair<std::size_t, std::array<std::int64_t, 2>>> broll_spans(
    std::span<const vx_jobs::corner::broll::SlotPlan> slots,
    const vx_jobs::corner::broll::Snapshot& now) {
  namespace broll = vx_jobs::corner::broll;
  std::vector<std::pair<std::size_t, std::array<std::int64_t, 2>>> out;
  for (std::size_t i = 0; i < slots.size(); ++i) {
    if (!broll::shown(slots[i], i, now)) continue;
    const auto t = broll::placing(slots[i], i, now);
    out.push_back({i, {t.start, t.end}});
  }
  return out;
}

std::map<std::uint64_t, float> speech_levels(const fs::path& rms_file,
                                             std::span<const SpokenItem> items) {
  std::map<std::uint64_t, float> out;
  auto rms = vx_acoustic::arrays::read(rms_file);
  if (!rms || rms->period.num <= 0 || rms->period.den <= 0) return out;
  const auto num = static_cast<std::uint64_t>(rms->period.num);
  const auto den = static_cast<std::uint64_t>(rms->period.den);
  for (const auto& item : items) {
    const bool own = item.first && item.first_on && (*item.first)[0] < (*item.first)[1];
    const auto& span = own ? *item.first : item.second;
    if (auto db = vx_retake::voice::word_level_db(rms->values, num, den, span[0], span[1]))
      out.emplace(item.id, *db);
  }
  return out;
}

std::vector<MergedExtent> merged_extents(const vx_jobs::layers::Layers& doc,
                                         const vx_core::schema::plan::EditPlan& plan) {
  std::vector<MergedExtent> out;
  for (const auto& merged : doc.compounds)
    if (auto span = vx_jobs::layers::extent(doc, plan, merged)) out.push_back({merged, *span});
  return out;
}

}  // namespace vx_app::steps
