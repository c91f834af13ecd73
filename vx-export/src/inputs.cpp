#include <algorithm>
#include <cmath>

#include "vx_core/files.hpp"
#include "vx_core/int128.hpp"
#include "vx_export/export_inputs.hpp"

namespace vx_jobs::export_ {

using captions::Caption;

bool starts_inside(const Caption& caption, std::uint32_t sample_rate, double start_s,
                   double end_s) {
  const double at = static_cast<double>(caption.start) /
                    static_cast<double>(std::max<std::uint32_t>(sample_rate, 1));
  return at >= start_s - 1e-6 && at < end_s;
}

std::vector<Caption> items_outside_window(const std::vector<Caption>& captions,
                                          std::uint32_t sample_rate, double start_s, double end_s) {
  std::vector<Caption> out;
  for (const Caption& caption : captions)
    if (!starts_inside(caption, sample_rate, start_s, end_s)) out.push_back(caption);
  return out;
}

std::vector<Caption> join_captions(const std::vector<Caption>& first,
                                   const std::vector<Caption>& second) {
  std::vector<Caption> out = first;
  out.insert(out.end(), second.begin(), second.end());
  std::ranges::stable_sort(out, {}, &Caption::start);
  return out;
}

std::vector<std::pair<std::int64_t, double>> half_positive_amounts(
    const std::vector<std::pair<std::int64_t, double>>& states) {
  std::vector<std::pair<std::int64_t, double>> out;
  for (const auto& [key, amount] : states) {
    // A NaN fails the comparison too, so it never reaches the render.
    if (amount > 0) out.emplace_back(key, amount * 0.5);
  }
  return out;
}

std::expected<std::vector<std::filesystem::path>, std::string> copy_pictures(
    const std::vector<PictureFile>& pictures, const std::filesystem::path& folder) {
  std::vector<std::filesystem::path> out;
  for (const PictureFile& picture : pictures) {
    const std::filesystem::path target = folder / (picture.name + ".mov");
    // Layer videos run to gigabytes: copied file to file, never through
    // memory, and only a finished copy takes the name.
    const std::filesystem::path part = target.string() + ".part";
    std::error_code ec;
    std::filesystem::copy_file(picture.file, part,
                               std::filesystem::copy_options::overwrite_existing, ec);
    if (!ec) std::filesystem::rename(part, target, ec);
    if (ec) {
      std::error_code ignored;
      std::filesystem::remove(part, ignored);
      return std::unexpected("copying the " + picture.name + " picture: " + ec.message());
    }
    out.push_back(target);
  }
  return out;
}

}  // namespace vx_jobs::export_
