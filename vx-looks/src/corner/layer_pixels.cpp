#include "vx_looks/corner/layer_pixels.hpp"

#include <algorithm>
#include <cmath>
#include <cstdlib>

#include "vx_looks/corner/layer_geometry.hpp"

namespace vx_jobs::corner::layer {

namespace {

std::uint8_t clamp255(double v) {
  return static_cast<std::uint8_t>(std::clamp<long long>(std::llround(v), 0, 255));
}

std::uint64_t mask_sum(std::span<const std::uint8_t> m) {
  std::uint64_t s = 0;
  for (auto v : m) s += v;
  return s;
}

}  // namespace

std::vector<std::uint8_t> coarse_grid(std::span<const std::uint8_t> mask, std::size_t width,
                                      std::size_t height) {
  const std::size_t c = std::max<std::size_t>(width / 180, 1);
  const std::size_t rows = (height + c - 1) / c;
  const std::size_t cols = (width + c - 1) / c;
  std::vector<std::uint8_t> out(rows * cols, 0);
  for (std::size_t r = 0; r < rows; ++r)
    for (std::size_t q = 0; q < cols; ++q) {
      const std::size_t at = r * c * width + q * c;
      out[r * cols + q] = at < mask.size() && mask[at] >= 128 ? 1 : 0;
    }
  return out;
}

Smoothed smooth(const MaskWindow& window, std::size_t width, std::size_t height) {
  const Mask& m = *window[2];
  const auto gc = coarse_grid(m, width, height);
  const double s = static_cast<double>(mask_sum(m));
  std::vector<std::uint32_t> acc(m.size());
  for (std::size_t i = 0; i < m.size(); ++i) acc[i] = 4u * m[i];
  std::uint32_t total = 4;
  Smoothed out;
  constexpr std::array<std::pair<std::size_t, std::uint32_t>, 4> kSlots{
      {{0, 1}, {1, 2}, {3, 2}, {4, 1}}};
  for (const auto& [slot, weight] : kSlots) {
    if (!window[slot]) continue;
    const Mask& n = *window[slot];
    const auto g = coarse_grid(n, width, height);
    std::size_t uni = 0;
    std::size_t inter = 0;
    for (std::size_t i = 0; i < std::min(g.size(), gc.size()); ++i) {
      uni += (g[i] | gc[i]);
      inter += (g[i] & gc[i]);
    }
    if (uni > 0 && static_cast<double>(inter) / static_cast<double>(uni) < 0.93) {
      ++out.rejected;
      continue;
    }
    if (std::abs(static_cast<double>(mask_sum(n)) - s) > 0.08 * std::max(s, 1.0)) {
      ++out.rejected;
      continue;
    }
    for (std::size_t i = 0; i < std::min(n.size(), m.size()); ++i) acc[i] += weight * n[i];
    total += weight;
  }
  out.mask.resize(m.size());
  for (std::size_t i = 0; i < m.size(); ++i)
    out.mask[i] =
        static_cast<std::uint8_t>(std::min<std::uint32_t>(m[i], (acc[i] + total / 2) / total));
  return out;
}

void fade_below_shoulders(Mask& mask, std::size_t width, std::size_t height,
                          const ShoulderLine& line) {
  if (width == 0 || height == 0) return;
  const double top = line.y * static_cast<double>(height);
  const double band = std::max(line.fade * static_cast<double>(height), 1.0);
  for (std::size_t r = 0; r < height && (r + 1) * width <= mask.size(); ++r) {
    const double t = std::clamp((static_cast<double>(r) + 0.5 - top) / band, 0.0, 1.0);
    if (t <= 0) continue;
    const double keep = 1 - t * t * (3 - 2 * t);
    for (std::size_t c = 0; c < width; ++c) {
      auto& v = mask[r * width + c];
      v = static_cast<std::uint8_t>(std::min<long long>(std::llround(v * keep), 255));
    }
  }
}

Mask edge(std::span<std::uint8_t> plate, std::span<const std::uint8_t> mask, std::size_t width,
          std::size_t height) {
  const std::size_t n = std::min(mask.size(), width * height);
  Mask soft(mask.begin(), mask.begin() + static_cast<std::ptrdiff_t>(n));
  if (n < width * height || width == 0 || height == 0) return soft;
  auto kernel = gauss_kernel(0.6, -2, 2);
  double ksum = 0;
  for (double k : kernel) ksum += k;
  for (double& k : kernel) k /= ksum;
  const auto W = static_cast<std::ptrdiff_t>(width);
  const auto H = static_cast<std::ptrdiff_t>(height);
  std::vector<float> across(n);
  for (std::ptrdiff_t y = 0; y < H; ++y)
    for (std::ptrdiff_t x = 0; x < W; ++x) {
      double v = 0;
      for (std::ptrdiff_t i = -2; i <= 2; ++i)
        v += kernel[static_cast<std::size_t>(i + 2)] *
             mask[static_cast<std::size_t>(y * W + std::clamp(x + i, std::ptrdiff_t{0}, W - 1))];
      across[static_cast<std::size_t>(y * W + x)] = static_cast<float>(v);
    }
  for (std::ptrdiff_t y = 0; y < H; ++y)
    for (std::ptrdiff_t x = 0; x < W; ++x) {
      double v = 0;
      for (std::ptrdiff_t i = -2; i <= 2; ++i)
        v += kernel[static_cast<std::size_t>(i + 2)] *
             across[static_cast<std::size_t>(std::clamp(y + i, std::ptrdiff_t{0}, H - 1) * W + x)];
      const auto p = static_cast<std::size_t>(y * W + x);
      soft[p] = std::min<std::uint8_t>(
          mask[p], static_cast<std::uint8_t>(std::min<long long>(std::llround(v), 255)));
    }
  // Solidly inside the person: the 7 × 7 minimum stays above 246.
  std::vector<std::uint8_t> rowmin(n);
  for (std::ptrdiff_t y = 0; y < H; ++y)
    for (std::ptrdiff_t x = 0; x < W; ++x) {
      std::uint8_t v = 255;
      for (std::ptrdiff_t i = std::max<std::ptrdiff_t>(x - 3, 0); i <= std::min(x + 3, W - 1); ++i)
        v = std::min(v, mask[static_cast<std::size_t>(y * W + i)]);
      rowmin[static_cast<std::size_t>(y * W + x)] = v;
    }
  std::vector<std::uint8_t> core(n);
  for (std::ptrdiff_t y = 0; y < H; ++y)
    for (std::ptrdiff_t x = 0; x < W; ++x) {
      std::uint8_t v = 255;
      for (std::ptrdiff_t i = std::max<std::ptrdiff_t>(y - 3, 0); i <= std::min(y + 3, H - 1); ++i)
        v = std::min(v, rowmin[static_cast<std::size_t>(i * W + x)]);
      core[static_cast<std::size_t>(y * W + x)] = v > 246;
    }
  // Summed areas of the core's colours and count, one row and column of
  // zeros before the picture.
  const std::size_t sw = width + 1;
  std::vector<std::array<std::uint64_t, 4>> sat(sw * (height + 1), {0, 0, 0, 0});
  for (std::size_t y = 0; y < height; ++y)
    for (std::size_t x = 0; x < width; ++x) {
      const std::size_t p = y * width + x;
      auto& cell = sat[(y + 1) * sw + x + 1];
      const auto& up = sat[y * sw + x + 1];
      const auto& left = sat[(y + 1) * sw + x];
      const auto& diag = sat[y * sw + x];
      for (std::size_t k = 0; k < 4; ++k) {
        const std::uint64_t own = core[p] ? (k < 3 ? plate[p * 3 + k] : 1) : 0;
        cell[k] = own + up[k] + left[k] - diag[k];
      }
    }
  for (std::size_t y = 0; y < height; ++y)
    for (std::size_t x = 0; x < width; ++x) {
      const std::size_t p = y * width + x;
      if (soft[p] == 0 || core[p]) continue;
      const std::size_t x0 = x >= 8 ? x - 8 : 0, x1 = std::min(x + 9, width);
      const std::size_t y0 = y >= 8 ? y - 8 : 0, y1 = std::min(y + 9, height);
      std::array<std::uint64_t, 4> sum{};
      for (std::size_t k = 0; k < 4; ++k)
        sum[k] = sat[y1 * sw + x1][k] + sat[y0 * sw + x0][k] - sat[y0 * sw + x1][k] -
                 sat[y1 * sw + x0][k];
      if (sum[3] == 0) continue;
      for (std::size_t k = 0; k < 3; ++k)
        plate[p * 3 + k] = static_cast<std::uint8_t>((sum[k] + sum[3] / 2) / sum[3]);
    }
  return soft;
}

void draw_cutout(std::span<const std::uint8_t> plate, std::size_t plate_width,
                 std::size_t plate_height, std::span<const std::uint8_t> soft,
                 const Placement& place, std::span<std::uint8_t> out, std::size_t width,
                 std::size_t height) {
  std::fill(out.begin(), out.end(), 0);
  if (place.w == 0 || place.h == 0 || plate_width == 0 || plate_height == 0) return;
  const auto W = static_cast<std::int64_t>(width);
  const auto H = static_cast<std::int64_t>(height);
  // Only the columns and rows that land inside the frame are computed.
  const auto c0 = static_cast<std::size_t>(
      std::clamp<std::int64_t>(-place.x, 0, static_cast<std::int64_t>(place.w)));
  const auto c1 = static_cast<std::size_t>(
      std::clamp<std::int64_t>(W - place.x, 0, static_cast<std::int64_t>(place.w)));
  const auto r0 = static_cast<std::size_t>(
      std::clamp<std::int64_t>(-place.y, 0, static_cast<std::int64_t>(place.h)));
  const auto r1 = static_cast<std::size_t>(
      std::clamp<std::int64_t>(H - place.y, 0, static_cast<std::int64_t>(place.h)));
  if (c0 >= c1 || r0 >= r1) return;
  const auto cols = resample_weights(
      static_cast<double>(place.w) / static_cast<double>(plate_width), plate_width, c0, c1);
  const auto rows = resample_weights(
      static_cast<double>(place.h) / static_cast<double>(plate_height), plate_height, r0, r1);
  std::size_t first_row = plate_height;
  std::size_t end_row = 0;
  for (const auto& e : rows) {
    first_row = std::min(first_row, e.first);
    end_row = std::max(end_row, e.first + e.weights.size());
  }
  end_row = std::min(end_row, plate_height);
  const std::size_t nc = c1 - c0;
  // Alpha and mask-premultiplied colour of each plate row at each output
  // column.
  std::vector<std::array<float, 4>> across((end_row - first_row) * nc, {0, 0, 0, 0});
  for (std::size_t sy = first_row; sy < end_row; ++sy)
    for (std::size_t c = 0; c < nc; ++c) {
      std::array<float, 4> sum{0, 0, 0, 0};
      const auto& e = cols[c];
      for (std::size_t k = 0; k < e.weights.size(); ++k) {
        const std::size_t p = sy * plate_width + e.first + k;
        const float a = e.weights[k] * static_cast<float>(soft[p]) / 255.0f;
        sum[0] += a;
        for (std::size_t ch = 0; ch < 3; ++ch) sum[ch + 1] += a * plate[p * 3 + ch];
      }
      across[(sy - first_row) * nc + c] = sum;
    }
  for (std::size_t r = r0; r < r1; ++r) {
    const auto& e = rows[r - r0];
    const auto oy = static_cast<std::size_t>(place.y + static_cast<std::int64_t>(r));
    for (std::size_t c = 0; c < nc; ++c) {
      std::array<float, 4> sum{0, 0, 0, 0};
      for (std::size_t k = 0; k < e.weights.size(); ++k) {
        const auto& v = across[(e.first + k - first_row) * nc + c];
        for (std::size_t ch = 0; ch < 4; ++ch) sum[ch] += e.weights[k] * v[ch];
      }
      if (sum[0] <= 0) continue;
      const auto ox = static_cast<std::size_t>(place.x + static_cast<std::int64_t>(c0 + c));
      std::uint8_t* px = out.data() + (oy * width + ox) * 4;
      for (std::size_t ch = 0; ch < 3; ++ch) px[ch] = clamp255(sum[ch + 1] / sum[0]);
      px[3] = clamp255(sum[0] * 255.0);
    }
  }
}

void turn(std::span<std::uint8_t> frame, std::size_t width, std::size_t height, double degrees,
          double anchor_x, double anchor_y) {
  double wrapped = std::fmod(degrees, 360.0);
  if (wrapped < 0) wrapped += 360.0;
  if (wrapped < 1e-6) return;
  const std::vector<std::uint8_t> copy(frame.begin(), frame.end());
  std::fill(frame.begin(), frame.end(), 0);
  const double th = degrees * M_PI / 180.0;
  const double cs = std::cos(th);
  const double sn = std::sin(th);
  const auto W = static_cast<std::int64_t>(width);
  const auto H = static_cast<std::int64_t>(height);
  for (std::int64_t i = 0; i < H; ++i)
    for (std::int64_t j = 0; j < W; ++j) {
      const double dx = static_cast<double>(j) + 0.5 - anchor_x;
      const double dy = static_cast<double>(i) + 0.5 - anchor_y;
      const double sx = anchor_x + cs * dx + sn * dy - 0.5;
      const double sy = anchor_y - sn * dx + cs * dy - 0.5;
      const double fx0 = std::floor(sx);
      const double fy0 = std::floor(sy);
      const double fx = sx - fx0;
      const double fy = sy - fy0;
      const auto x0 = static_cast<std::int64_t>(fx0);
      const auto y0 = static_cast<std::int64_t>(fy0);
      double v = 0;
      std::array<double, 3> col{0, 0, 0};
      const std::array<std::array<double, 3>, 4> taps{{{0, 0, (1 - fx) * (1 - fy)},
                                                       {1, 0, fx * (1 - fy)},
                                                       {0, 1, (1 - fx) * fy},
                                                       {1, 1, fx * fy}}};
      for (const auto& t : taps) {
        const std::int64_t x = x0 + static_cast<std::int64_t>(t[0]);
        const std::int64_t y = y0 + static_cast<std::int64_t>(t[1]);
        if (x < 0 || y < 0 || x >= W || y >= H || t[2] == 0) continue;
        const std::uint8_t* px = copy.data() + static_cast<std::size_t>(y * W + x) * 4;
        const double a = t[2] * px[3] / 255.0;
        v += a;
        for (std::size_t ch = 0; ch < 3; ++ch) col[ch] += a * px[ch];
      }
      if (v <= 0) continue;
      std::uint8_t* out = frame.data() + static_cast<std::size_t>(i * W + j) * 4;
      for (std::size_t ch = 0; ch < 3; ++ch) out[ch] = clamp255(col[ch] / v);
      out[3] = static_cast<std::uint8_t>(std::min<long long>(std::llround(v * 255), 255));
    }
}

void box_blur(std::span<const float> source, std::span<float> dest, std::size_t grid_width,
              std::size_t grid_height, std::size_t radius, bool along_rows) {
  const std::size_t lines = along_rows ? grid_height : grid_width;
  const std::size_t n = along_rows ? grid_width : grid_height;
  const std::size_t step = along_rows ? 1 : grid_width;
  const float div = static_cast<float>(2 * radius + 1);
  for (std::size_t l = 0; l < lines; ++l) {
    const std::size_t base = along_rows ? l * grid_width : l;
    float sum = 0;
    for (std::size_t p = 0; p <= std::min(radius, n - 1) && n > 0; ++p)
      sum += source[base + p * step];
    for (std::size_t p = 0; p < n; ++p) {
      dest[base + p * step] = sum / div;
      if (p + radius + 1 < n) sum += source[base + (p + radius + 1) * step];
      if (p >= radius) sum -= source[base + (p - radius) * step];
    }
  }
}

void add_shadow(std::span<std::uint8_t> frame, std::size_t width, std::size_t height) {
  const std::size_t gw = (width + 3) / 4;
  const std::size_t gh = (height + 3) / 4;
  if (gw == 0 || gh == 0) return;
  std::vector<float> grid(gw * gh, 0.0f);
  for (std::size_t y = 0; y < height; ++y)
    for (std::size_t x = 0; x < width; ++x)
      grid[(y / 4) * gw + x / 4] += frame[(y * width + x) * 4 + 3];
  for (float& g : grid) g /= 4080.0f;
  const double l = width * 16 == height * 9 ? static_cast<double>(width) / 1080.0
                                            : static_cast<double>(height) / 1920.0;
  const double sigma = 9 * l / 4;
  const auto r = static_cast<std::size_t>(
      std::max<long long>(std::llround((std::sqrt(4 * sigma * sigma + 1) - 1) / 2), 1));
  std::vector<float> tmp(grid.size());
  for (int pass = 0; pass < 3; ++pass) {
    box_blur(grid, tmp, gw, gh, r, true);
    box_blur(tmp, grid, gw, gh, r, false);
  }
  auto cell = [&](std::int64_t gx, std::int64_t gy) -> double {
    if (gx < 0 || gy < 0 || gx >= static_cast<std::int64_t>(gw) ||
        gy >= static_cast<std::int64_t>(gh))
      return 0;
    return grid[static_cast<std::size_t>(gy) * gw + static_cast<std::size_t>(gx)];
  };
  for (std::size_t i = 0; i < height; ++i)
    for (std::size_t j = 0; j < width; ++j) {
      std::uint8_t* px = frame.data() + (i * width + j) * 4;
      if (px[3] == 255) continue;
      const double qx = (static_cast<double>(j) - 10 * l + 0.5) / 4 - 0.5;
      const double qy = (static_cast<double>(i) - 14 * l + 0.5) / 4 - 0.5;
      const double fx0 = std::floor(qx);
      const double fy0 = std::floor(qy);
      const double fx = qx - fx0;
      const double fy = qy - fy0;
      const auto gx = static_cast<std::int64_t>(fx0);
      const auto gy = static_cast<std::int64_t>(fy0);
      const double v = (1 - fx) * (1 - fy) * cell(gx, gy) + fx * (1 - fy) * cell(gx + 1, gy) +
                       (1 - fx) * fy * cell(gx, gy + 1) + fx * fy * cell(gx + 1, gy + 1);
      const double shadow = 0.25 * v;
      if (shadow <= 0.002) continue;
      const double a = px[3] / 255.0;
      const double A = a + (1 - a) * shadow;
      for (std::size_t ch = 0; ch < 3; ++ch)
        px[ch] = static_cast<std::uint8_t>(std::min<long long>(std::llround(a * px[ch] / A), 255));
      px[3] = static_cast<std::uint8_t>(std::min<long long>(std::llround(A * 255), 255));
    }
}

void keep_her(std::span<std::uint8_t> mask, std::size_t width, std::size_t height,
              const std::optional<Face>& face) {
  const std::size_t bw = (width + 3) / 4;
  const std::size_t bh = (height + 3) / 4;
  if (bw == 0 || bh == 0) return;
  std::vector<std::uint8_t> on(bw * bh, 0);
  for (std::size_t y = 0; y < height; ++y)
    for (std::size_t x = 0; x < width; ++x)
      if (mask[y * width + x] > 63) on[(y / 4) * bw + x / 4] = 1;
  std::vector<std::size_t> stack;
  std::vector<std::uint8_t> reached(on.size(), 0);
  auto seed = [&](std::size_t b) {
    if (on[b] && !reached[b]) {
      reached[b] = 1;
      stack.push_back(b);
    }
  };
  if (face) {
    const auto px = [&](double f, double len) {
      return static_cast<std::size_t>(std::max(std::floor(len * f), 0.0)) / 4;
    };
    const std::size_t bx =
        std::min(px(face->x + face->w / 2.0, static_cast<double>(width)), bw - 1);
    for (double k : {0.5, 1.1, 1.6})
      seed(std::min(px(face->y + k * face->h, static_cast<double>(height)), bh - 1) * bw + bx);
  }
  for (std::size_t bx = 0; bx < bw; ++bx) seed((bh - 1) * bw + bx);
  while (!stack.empty()) {
    const std::size_t b = stack.back();
    stack.pop_back();
    const std::size_t x = b % bw;
    const std::size_t y = b / bw;
    if (x > 0) seed(b - 1);
    if (x + 1 < bw) seed(b + 1);
    if (y > 0) seed(b - bw);
    if (y + 1 < bh) seed(b + bw);
  }
  std::vector<std::uint8_t> grown(on.size(), 0);
  for (std::size_t y = 0; y < bh; ++y)
    for (std::size_t x = 0; x < bw; ++x) {
      if (!reached[y * bw + x]) continue;
      for (std::size_t ny = y > 0 ? y - 1 : 0; ny <= std::min(y + 1, bh - 1); ++ny)
        for (std::size_t nx = x > 0 ? x - 1 : 0; nx <= std::min(x + 1, bw - 1); ++nx)
          grown[ny * bw + nx] = 1;
    }
  for (std::size_t y = 0; y < height; ++y)
    for (std::size_t x = 0; x < width; ++x)
      if (!grown[(y / 4) * bw + x / 4]) mask[y * width + x] = 0;
}

}  // namespace vx_jobs::corner::layer
