#pragma once
// HDR ↔ SDR through 3D lookup tables stored as .cube files in a private
// per-user cache folder, and the filter texts that apply them.

#include <array>
#include <expected>
#include <filesystem>
#include <string>
#include <string_view>
#include <system_error>
#include <vector>

#include "vx_core/schema/media.hpp"

namespace vx_render::tonemap {

using Rgb = std::array<double, 3>;

// The cache folder of the tables: "vantrel-luts-{uid}" in the temporary
// folder, made 0700 and refused when it is a link, another user's, or open
// to others.
std::expected<std::filesystem::path, std::error_code> lut_folder(
    const std::filesystem::path& temp = std::filesystem::temp_directory_path());

// One HDR signal triple (HLG, or PQ with `pq`) as BT.709 SDR.
Rgb map_pixel(bool pq, Rgb rgb);
// One BT.709 SDR signal triple in the curve's signal.
Rgb from_sdr(bool pq, Rgb rgb);

// The signal constants of the two HDR curves.
struct HlgConstants {
  double a = 0.17883277, b = 0.28466892, c = 0.55991073;
};
struct PqConstants {
  double m1 = 0.1593017578125, m2 = 78.84375, c1 = 0.8359375, c2 = 18.8515625, c3 = 18.6875;
};
// The HLG signal of the linear values at the three indices, scaled by
// `gain` (the inverse system gamma); negative light counts as none.
Rgb hlg_encode3(const std::vector<double>& values, std::array<std::size_t, 3> at, double gain,
                const HlgConstants& k);
// The PQ signal of the values (cd/m²) at the three indices.
Rgb pq_encode3(const std::vector<double>& values, std::array<std::size_t, 3> at,
               const PqConstants& k);

std::expected<void, std::error_code> write_cube(const std::filesystem::path& target, bool pq);
std::expected<void, std::error_code> write_from_sdr_cube(const std::filesystem::path& target,
                                                         bool pq);

// The data rows of a .cube text: lines starting with a digit that hold
// exactly three numbers.
std::vector<Rgb> cube_rows(std::string_view text);
// Whether a table file holds size³ rows with every value in 0..1.
bool cube_usable(const std::filesystem::path& file, std::size_t size);

// The built-in tables in `folder`, written when missing or unusable.
std::expected<std::filesystem::path, std::error_code> curve_lut(
    bool pq, const std::filesystem::path& folder);
std::expected<std::filesystem::path, std::error_code> ensure_from_sdr_lut(
    bool pq, const std::filesystem::path& folder);
// The same in the user's cache folder.
std::expected<std::filesystem::path, std::error_code> curve_lut(bool pq);
std::expected<std::filesystem::path, std::error_code> ensure_from_sdr_lut(bool pq);

// The HDR-to-SDR table to use: the measured one when it can be had, the
// built-in one otherwise.
std::expected<std::filesystem::path, std::error_code> ensure_lut(bool pq);

// A path as text inside a filter option value.
std::string filter_arg(const std::filesystem::path& path);
std::string sdr_rgb_filter(const vx_core::schema::media::VideoInfo& video,
                           const std::filesystem::path& lut);
std::string sdr_filter(const vx_core::schema::media::VideoInfo& video,
                       const std::filesystem::path& lut);
std::vector<std::string> sdr_tags(const vx_core::schema::media::VideoInfo& video);

}  // namespace vx_render::tonemap
