#pragma once
// Grades baked into 3-D lookup tables over display RGB, red fastest, then
// green, then blue, as .cube files need them. Renders and previews apply a
// cached .cube file (N = 65); animated layers apply a table to RGBA frames
// (N = 33); the interface gets the raw floats.

#include <cstdint>
#include <expected>
#include <filesystem>
#include <span>
#include <string>
#include <vector>

#include "vx_color/grade.hpp"
#include "vx_core/files.hpp"

namespace vx_color {

// 3·N³ floats; an N below 2 bakes a table of size 2.
std::vector<float> bake_lut(const Params& params, std::uint32_t n);

// Tetrahedral interpolation in a table of exactly 3·N³ floats.
Rgb tetrahedral(std::span<const float> table, std::uint32_t n, const Rgb& colour);

// Grades RGBA bytes in place; alpha and a trailing partial pixel stay.
void apply_rgba(std::span<const float> table, std::uint32_t n, std::span<std::uint8_t> pixels);

// The table as a .cube file, written atomically; missing folders are made.
std::expected<void, vx_core::files::FileError> write_cube(std::span<const float> table,
                                                          std::uint32_t n,
                                                          const std::filesystem::path& path);

// The cache name of a grade and size: equal for grades whose clamped sliders
// print alike with six decimals; the automatic mark does not count.
std::string lut_hash(const Params& params, std::uint32_t n);

// root / "luts" / "{hash}.cube".
std::filesystem::path cube_path(const std::filesystem::path& root, const Params& params,
                                std::uint32_t n);

// The cached .cube file of a grade, baked and written only when missing. An
// existing file is taken as it is.
std::expected<std::filesystem::path, vx_core::files::FileError> ensure_cube(
    const std::filesystem::path& root, const Params& params, std::uint32_t n);

}  // namespace vx_color
