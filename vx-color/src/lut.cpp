#include "vx_color/lut.hpp"

#include <openssl/evp.h>

#include <algorithm>
#include <cmath>
#include <thread>

#include <fmt/format.h>

namespace vx_color {
namespace {

// Worker threads for one table or one frame: the processors there are, at
// most eight.
std::size_t lut_workers() {
  const unsigned hw = std::thread::hardware_concurrency();
  return std::min<std::size_t>(hw == 0 ? 1 : hw, 8);
}

std::string lut_sha256_hex(std::string_view text) {
  unsigned char digest[EVP_MAX_MD_SIZE];
  unsigned int len = 0;
  EVP_Digest(text.data(), text.size(), digest, &len, EVP_sha256(), nullptr);
  std::string out;
  for (unsigned int i = 0; i < len; ++i) out += fmt::format("{:02x}", digest[i]);
  return out;
}

}  // namespace

std::vector<float> bake_lut(const Params& params, std::uint32_t n) {
  n = std::max<std::uint32_t>(n, 2);
  const Grade grade(params);
  const std::size_t plane = std::size_t{n} * n * 3;
  std::vector<float> table(plane * n, 0.0f);
  const std::size_t workers = lut_workers();
  const std::size_t slab = (n + workers - 1) / workers;
  const double step = 1.0 / (n - 1);
  {
    std::vector<std::jthread> threads;
    for (std::size_t first = 0; first < n; first += slab) {
      threads.emplace_back([&, first] {
        const std::size_t last = std::min<std::size_t>(first + slab, n);
        for (std::size_t b = first; b < last; ++b)
          for (std::size_t g = 0; g < n; ++g)
            for (std::size_t r = 0; r < n; ++r) {
              const Rgb out = grade.eval({r * step, g * step, b * step});
              float* at = &table[((b * n + g) * n + r) * 3];
              for (int i = 0; i < 3; ++i) at[i] = static_cast<float>(out[i]);
            }
      });
    }
  }
  return table;
}

Rgb tetrahedral(std::span<const float> table, std::uint32_t n, const Rgb& colour) {
  std::size_t lo[3], hi[3];
  double f[3];
  for (int i = 0; i < 3; ++i) {
    const double scaled = std::clamp(colour[i], 0.0, 1.0) * (n - 1);
    const double whole = std::floor(scaled);
    lo[i] = static_cast<std::size_t>(whole);
    f[i] = scaled - whole;
    hi[i] = std::min<std::size_t>(lo[i] + 1, n - 1);
  }
  // Corner by its red, green and blue step (0: lower, 1: upper).
  auto corner = [&](int r, int g, int b) {
    const std::size_t at =
        (((b ? hi[2] : lo[2]) * n + (g ? hi[1] : lo[1])) * n + (r ? hi[0] : lo[0])) * 3;
    return Rgb{table[at], table[at + 1], table[at + 2]};
  };
  const double fr = f[0], fg = f[1], fb = f[2];
  // Four corners and their weights, chosen by the order of the fractions.
  struct Tap {
    int r, g, b;
    double w;
  };
  std::array<Tap, 4> taps;
  if (fr > fg) {
    if (fg > fb)
      taps = {{{0, 0, 0, 1 - fr}, {1, 0, 0, fr - fg}, {1, 1, 0, fg - fb}, {1, 1, 1, fb}}};
    else if (fr > fb)
      taps = {{{0, 0, 0, 1 - fr}, {1, 0, 0, fr - fb}, {1, 0, 1, fb - fg}, {1, 1, 1, fg}}};
    else
      taps = {{{0, 0, 0, 1 - fb}, {0, 0, 1, fb - fr}, {1, 0, 1, fr - fg}, {1, 1, 1, fg}}};
  } else {
    if (fg < fb)
      taps = {{{0, 0, 0, 1 - fb}, {0, 0, 1, fb - fg}, {0, 1, 1, fg - fr}, {1, 1, 1, fr}}};
    else if (fr < fb)
      taps = {{{0, 0, 0, 1 - fg}, {0, 1, 0, fg - fb}, {0, 1, 1, fb - fr}, {1, 1, 1, fr}}};
    else
      taps = {{{0, 0, 0, 1 - fg}, {0, 1, 0, fg - fr}, {1, 1, 0, fr - fb}, {1, 1, 1, fb}}};
  }
  Rgb out{0, 0, 0};
  for (const Tap& t : taps) {
    const Rgb c = corner(t.r, t.g, t.b);
    for (int i = 0; i < 3; ++i) out[i] += t.w * c[i];
  }
  return out;
}

void apply_rgba(std::span<const float> table, std::uint32_t n, std::span<std::uint8_t> pixels) {
  const std::size_t count = pixels.size() / 4;
  const std::size_t workers = lut_workers();
  const std::size_t chunk = std::max<std::size_t>((count + workers - 1) / workers, 1);
  std::vector<std::jthread> threads;
  for (std::size_t first = 0; first < count; first += chunk) {
    threads.emplace_back([&, first] {
      const std::size_t last = std::min(first + chunk, count);
      for (std::size_t p = first; p < last; ++p) {
        std::uint8_t* px = &pixels[p * 4];
        const Rgb out = tetrahedral(table, n, {px[0] / 255.0, px[1] / 255.0, px[2] / 255.0});
        for (int i = 0; i < 3; ++i)
          px[i] = static_cast<std::uint8_t>(
              std::min(std::round(std::clamp(out[i], 0.0, 1.0) * 255.0), 255.0));
      }
    });
  }
}

std::expected<void, vx_core::files::FileError> write_cube(std::span<const float> table,
                                                          std::uint32_t n,
                                                          const std::filesystem::path& path) {
  std::string text = fmt::format(
      "TITLE \"Morvane colour v1\"\nLUT_3D_SIZE {}\nDOMAIN_MIN 0 0 0\nDOMAIN_MAX 1 1 1\n", n);
  text.reserve(text.size() + table.size() / 3 * 30);
  for (std::size_t i = 0; i + 2 < table.size(); i += 3)
    fmt::format_to(std::back_inserter(text), "{:.7f} {:.7f} {:.7f}\n", table[i], table[i + 1],
                   table[i + 2]);
  if (auto made = vx_core::files::create_folders(path.parent_path()); !made)
    return std::unexpected(made.error());
  return vx_core::files::write_atomic(path, text);
}

std::string lut_hash(const Params& params, std::uint32_t n) {
  const Params p = params.clamped();
  const std::string skin = !p.protect_skin ? "off"
                           : p.skin_hue    ? fmt::format("{:.6f}", *p.skin_hue)
                                           : "default";
  const std::string text = fmt::format(
      "v{} t{:.6f} n{:.6f} e{:.6f} c{:.6f} h{:.6f} s{:.6f} w{:.6f} b{:.6f} vi{:.6f} sa{:.6f} "
      "hu{:.6f} skin:{} n{}",
      p.color_math_version, p.temperature, p.tint, p.exposure, p.contrast, p.highlights, p.shadows,
      p.whites, p.blacks, p.vibrance, p.saturation, p.hue, skin, n);
  return lut_sha256_hex(text);
}

std::filesystem::path cube_path(const std::filesystem::path& root, const Params& params,
                                std::uint32_t n) {
  return root / "luts" / (lut_hash(params, n) + ".cube");
}

std::expected<std::filesystem::path, vx_core::files::FileError> ensure_cube(
    const std::filesystem::path& root, const Params& params, std::uint32_t n) {
  auto path = cube_path(root, params, n);
  std::error_code ec;
  if (std::filesystem::exists(path, ec)) return path;
  if (auto written = write_cube(bake_lut(params, n), n, path); !written)
    return std::unexpected(written.error());
  return path;
}

}  // namespace vx_color
