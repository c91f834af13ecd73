#include "vx_captions/caption_frames_json.hpp"

#include <algorithm>
#include <system_error>

#include "vx_jobs/folder.hpp"
#include "vx_core/json.hpp"
#include "vx_jobs/loaders.hpp"
#include "vx_captions/loaders.hpp"

namespace vx_jobs::caption_frames {

namespace fs = std::filesystem;
using namespace vx_core::record;

const Kind& describe(Of<Drawn>) {
  static const Kind k = record<Drawn>("Drawn", unknown::skip, {required("pics", &Drawn::pics)});
  return k;
}

namespace {

fs::path seg_file(const fs::path& frames_dir, std::string_view key) {
  return frames_dir / "segs" / (std::string(key) + ".json");
}

}  // namespace

std::optional<Drawn> load_drawn(const fs::path& frames_dir, std::string_view key) {
  if (!detail::plain_name(key)) return std::nullopt;
  auto drawn =
      loaders::load<Drawn>(loaders::rows::drawn, seg_file(frames_dir, key)).value_or(std::nullopt);
  if (!drawn) return std::nullopt;
  for (const auto& pic : drawn->pics) {
    if (!pic) continue;
    std::error_code ec;
    if (!detail::plain_name(*pic) || !fs::is_regular_file(frames_dir / "pics" / *pic, ec))
      return std::nullopt;
  }
  return std::move(*drawn);
}

std::expected<void, vx_core::files::FileError> save_drawn(const fs::path& frames_dir,
                                                          std::string_view key,
                                                          const Drawn& drawn) {
  auto file = seg_file(frames_dir, key);
  if (!detail::plain_name(key))
    return std::unexpected(
        vx_core::files::FileError{"naming the segment file", file, "not a plain file name", 0});
  return vx_core::files::save_json(file, drawn, {vx_core::record::Layout::Compact});
}

std::size_t prune_pics(const fs::path& frames_dir, std::size_t keep) {
  struct Pic {
    fs::file_time_type time;
    fs::path path;
  };
  std::vector<Pic> timed;
  std::size_t total = 0;
  std::error_code ec;
  for (fs::directory_iterator it(frames_dir / "pics", ec), end; !ec && it != end;
       it.increment(ec)) {
    std::error_code tec;
    if (!it->is_regular_file(tec)) continue;
    ++total;
    auto t = it->last_write_time(tec);
    if (!tec) timed.push_back({t, it->path()});
  }
  if (total <= keep) return 0;
  // Newest first; a file without a time is not ranked and never deleted.
  std::stable_sort(timed.begin(), timed.end(),
                   [](const Pic& a, const Pic& b) { return a.time > b.time; });
  std::size_t deleted = 0;
  for (std::size_t i = keep; i < timed.size(); ++i) {
    std::error_code rec;
    if (fs::remove(timed[i].path, rec)) ++deleted;
  }
  return deleted;
}

}  // namespace vx_jobs::caption_frames
