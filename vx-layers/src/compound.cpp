#include "vx_layers/compound.hpp"

#include <fmt/format.h>

#include <algorithm>
#include <chrono>

namespace vx_jobs::compound {

namespace fs = std::filesystem;

std::vector<std::string> concat_list_files(std::string_view list) {
  std::vector<std::string> out;
  while (!list.empty()) {
    const auto lf = list.find('\n');
    std::string_view line = list.substr(0, lf);
    list = lf == std::string_view::npos ? std::string_view{} : list.substr(lf + 1);
    if (line.ends_with('\r')) line.remove_suffix(1);
    if (line.size() >= 7 && line.starts_with("file '") && line.ends_with('\''))
      out.emplace_back(line.substr(6, line.size() - 7));
  }
  return out;
}

std::vector<std::string> file_fingerprints(std::span<const std::string> paths) {
  std::vector<std::string> out;
  out.reserve(paths.size());
  for (const auto& p : paths) {
    std::error_code ec;
    const auto status = fs::status(p, ec);
    std::string size, time;
    if (!ec && fs::is_regular_file(status)) {
      if (auto n = fs::file_size(p, ec); !ec) size = std::to_string(n);
      if (auto t = fs::last_write_time(p, ec); !ec)
        time = std::to_string(
            std::chrono::duration_cast<std::chrono::nanoseconds>(t.time_since_epoch()).count());
    }
    out.push_back(fmt::format("{}:{}:{}", p, size, time));
  }
  return out;
}

std::vector<vx_core::schema::plan::MergedPicture> merged_pictures(
    std::span<const vx_core::schema::plan::Keep> keeps, std::span<const std::int64_t> out_starts,
    std::span<const std::pair<std::int64_t, std::int64_t>> spans, const std::string& picture,
    std::int64_t offset, const Crop& crop) {
  std::vector<vx_core::schema::plan::MergedPicture> out;
  for (std::size_t i = 0; i < keeps.size() && i < out_starts.size(); ++i) {
    const auto& k = keeps[i];
    const bool shown = std::any_of(spans.begin(), spans.end(), [&](const auto& s) {
      return s.first < k.a_out.value && k.a_in.value < s.second;
    });
    if (!shown) continue;
    out.push_back(
        {k.v_in_pts, k.v_out_pts, picture, out_starts[i] - offset, crop.x, crop.y, crop.w, crop.h});
  }
  return out;
}

}  // namespace vx_jobs::compound
