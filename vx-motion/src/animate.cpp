#include "vx_motion/animate.hpp"

#include <algorithm>
#include <array>
#include <cmath>
#include <limits>
#include <numbers>

#include "vx_animate/eval.hpp"

namespace vx_motion::animate {

namespace {

using vx_animate::AnimState;
using vx_animate::ClipShape;
using vx_animate::ClipState;
using vx_animate::Dir;

constexpr std::uint32_t kMaxSide =
    static_cast<std::uint32_t>(std::numeric_limits<std::int32_t>::max());

double radians(double degrees) {
  return degrees * std::numbers::pi / 180.0;
}

// x' = a x + c y + e, y' = b x + d y + f.
struct Affine {
  double a = 1, b = 0, c = 0, d = 1, e = 0, f = 0;

  // This transform followed, on the picture's side, by `m`: m acts first.
  Affine then(const Affine& m) const {
    return {a * m.a + c * m.b, b * m.a + d * m.b,     a * m.c + c * m.d,
            b * m.c + d * m.d, a * m.e + c * m.f + e, b * m.e + d * m.f + f};
  }
  static Affine translate(double x, double y) { return {1, 0, 0, 1, x, y}; }
  static Affine rotate(double degrees) {
    const double r = radians(degrees), cs = std::cos(r), sn = std::sin(r);
    return {cs, sn, -sn, cs, 0, 0};
  }
  static Affine scale(double x, double y) { return {x, 0, 0, y, 0, 0}; }
  static Affine skew(double kx, double ky) { return {1, ky, kx, 1, 0, 0}; }

  std::optional<Affine> inverse() const {
    const double det = a * d - b * c;
    if (!std::isfinite(det) || std::abs(det) < 1e-12) return std::nullopt;
    const double ia = d / det, ib = -b / det, ic = -c / det, id = a / det;
    return Affine{ia, ib, ic, id, -(ia * e + ic * f), -(ib * e + id * f)};
  }
  std::array<double, 2> apply(double x, double y) const {
    return {a * x + c * y + e, b * x + d * y + f};
  }
};

std::uint32_t fitted(std::uint32_t side, std::uint32_t fallback) {
  return side > kMaxSide ? fallback : side;
}

// The cell of `v` among n equal parts of [lo, lo + size).
std::int64_t cell(double v, double lo, double size, std::int64_t n) {
  if (!(size > 0)) return -1;
  return static_cast<std::int64_t>(std::floor((v - lo) / (size / static_cast<double>(n))));
}

// The premultiplied colour of the picture at (x, y) in its own pixels,
// blended between the four nearest pixels; edges repeat.
std::array<double, 4> sample(const Picture& p, double x, double y) {
  const double fx = std::clamp(x, 0.0, static_cast<double>(p.width - 1));
  const double fy = std::clamp(y, 0.0, static_cast<double>(p.height - 1));
  const auto x0 = static_cast<std::uint32_t>(fx), y0 = static_cast<std::uint32_t>(fy);
  const std::uint32_t x1 = std::min(x0 + 1, p.width - 1), y1 = std::min(y0 + 1, p.height - 1);
  const double tx = fx - x0, ty = fy - y0;
  std::array<double, 4> out{};
  const auto add = [&](std::uint32_t px, std::uint32_t py, double weight) {
    if (weight <= 0) return;
    const std::uint8_t* s = &p.rgba[(static_cast<std::size_t>(py) * p.width + px) * 4];
    const double alpha = s[3] / 255.0;
    for (int k = 0; k < 3; ++k) out[k] += weight * s[k] * alpha;
    out[3] += weight * alpha;
  };
  add(x0, y0, (1 - tx) * (1 - ty));
  add(x1, y0, tx * (1 - ty));
  add(x0, y1, (1 - tx) * ty);
  add(x1, y1, tx * ty);
  return out;
}

std::uint8_t byte_of(double v) {
  return static_cast<std::uint8_t>(std::clamp(std::lround(v), 0L, 255L));
}

}  // namespace

std::optional<Picture> image(std::span<const std::uint8_t> bytes, std::uint32_t width,
                             std::uint32_t height) {
  if (width == 0 || height == 0 || width > kMaxSide || height > kMaxSide) return std::nullopt;
  const std::size_t need = static_cast<std::size_t>(width) * height * 4;
  if (bytes.size() < need) return std::nullopt;
  return Picture{width, height, std::vector<std::uint8_t>(bytes.begin(), bytes.begin() + need)};
}

std::uint32_t lowbias32(std::uint32_t x) {
  return vx_animate::lowbias32(x);
}

bool revealed(const ClipState& clip, double w, double h, double x, double y) {
  const double left = -w / 2, top = -h / 2;
  const double p = std::clamp(clip.open, 0.0, 1.0);
  const std::int64_t n = std::max<std::uint32_t>(clip.bands, 2);
  const bool in_box = x >= left && x < left + w && y >= top && y < top + h;
  const auto between = [](double v, double lo, double len) {
    return v >= lo && v < lo + std::max(len, 0.0);
  };
  switch (clip.shape) {
    case ClipShape::Inset:
      switch (clip.dir) {
        case Dir::Left:
        case Dir::UpLeft:
        case Dir::DownLeft:
          return in_box && between(x, left + w * (1 - p), w * p);
        case Dir::Right:
        case Dir::UpRight:
        case Dir::DownRight:
          return in_box && between(x, left, w * p);
        case Dir::Up:
          return in_box && between(y, top + h * (1 - p), h * p);
        case Dir::Down:
          return in_box && between(y, top, h * p);
        case Dir::Centre:
          return in_box;
      }
      return in_box;
    case ClipShape::Iris:
      if (clip.iris == vx_animate::Shape::Box)
        return between(x, left * p, w * p) && between(y, top * p, h * p);
      return std::hypot(x, y) <= p * std::hypot(w, h) / 2;
    case ClipShape::Split:
      return clip.axis == vx_animate::Axis::X ? between(x, left * p, w * p) && between(y, top, h)
                                              : between(x, left, w) && between(y, top * p, h * p);
    case ClipShape::Blinds: {
      if (!in_box) return false;
      const bool rows = clip.axis == vx_animate::Axis::Y;
      const double v = rows ? y : x, lo = rows ? top : left, size = rows ? h : w;
      const std::int64_t k = cell(v, lo, size, n);
      return between(v, lo + static_cast<double>(k) * size / n, p * size / n);
    }
    case ClipShape::Strips: {
      if (!between(y, top, h) || !(w + h > 0)) return false;
      const double pitch = (w + h) / static_cast<double>(n);
      const double s = x - (h / 2 - y) - (left - h);
      const auto k = static_cast<std::int64_t>(std::floor(s / pitch));
      return k >= 0 && k < n && s - static_cast<double>(k) * pitch < p * pitch;
    }
    case ClipShape::Checker: {
      if (!in_box) return false;
      const std::int64_t i = cell(x, left, w, n), j = cell(y, top, h, n);
      const double threshold = (i + j) % 2 != 0 ? 0.5 : 0.0;
      const double f = std::clamp(2 * (p - threshold), 0.0, 1.0);
      return f > 0 && x - (left + static_cast<double>(i) * w / n) < f * w / n;
    }
    case ClipShape::RandomBars: {
      if (!in_box) return false;
      const bool rows = clip.axis == vx_animate::Axis::Y;
      const std::int64_t k = rows ? cell(y, top, h, n) : cell(x, left, w, n);
      const double theta = std::min(
          (lowbias32(clip.seed * 131U + static_cast<std::uint32_t>(k)) % 1000) / 1000.0, 0.999);
      return p >= 1 || p >= theta;
    }
    case ClipShape::Dissolve: {
      if (!in_box) return false;
      if (p >= 1) return true;
      const std::int64_t i = cell(x, left, w, 32), j = cell(y, top, h, 32);
      const auto at = static_cast<std::uint32_t>(32 * i + j);
      return p > (lowbias32(clip.seed * 7919U + at) % 10000) / 10000.0;
    }
    case ClipShape::Rest:
      return in_box;
  }
  return in_box;
}

ItemPainter::ItemPainter(std::uint32_t width, std::uint32_t height)
    : width_(fitted(width, 1080)), height_(fitted(height, 1920)) {}

std::vector<std::uint8_t> ItemPainter::frame(const Picture& picture, const ItemGeometry& g,
                                             const AnimState& state) const {
  std::vector<std::uint8_t> out(static_cast<std::size_t>(width_) * height_ * 4, 0);
  const double alpha = std::clamp(g.opacity * state.opacity, 0.0, 1.0);
  if (!(alpha > 0) || !(g.w > 0) || !(g.h > 0) || picture.width == 0 || picture.height == 0 ||
      picture.rgba.size() < static_cast<std::size_t>(picture.width) * picture.height * 4)
    return out;

  const double px = g.w * (state.pivot[0] - 0.5), py = g.h * (state.pivot[1] - 0.5);
  Affine m = Affine::translate(g.cx + state.dx, g.cy + state.dy)
                 .then(Affine::rotate(g.rotation))
                 .then(Affine::translate(px, py))
                 .then(Affine::rotate(state.rotation));
  if (state.skew_x != 0 || state.skew_y != 0)
    m = m.then(Affine::skew(std::tan(radians(state.skew_x)), std::tan(radians(state.skew_y))));
  m = m.then(Affine::scale(state.scale_x, state.scale_y)).then(Affine::translate(-px, -py));
  const auto inverse = m.inverse();
  if (!inverse) return out;
  // The resting frame the item stays inside when its clip says so.
  const auto rest = Affine::translate(g.cx, g.cy).then(Affine::rotate(g.rotation)).inverse();
  const bool rest_clip = state.clip && state.clip->shape == ClipShape::Rest && rest;
  const bool reveal = state.clip && state.clip->shape != ClipShape::Rest && state.clip->open < 1;

  // Only the canvas pixels the item's corners enclose are looked at.
  double lo_x = width_, lo_y = height_, hi_x = 0, hi_y = 0;
  for (const auto [ux, uy] : {std::array{-1.0, -1.0}, {1.0, -1.0}, {1.0, 1.0}, {-1.0, 1.0}}) {
    const auto [x, y] = m.apply(ux * g.w / 2, uy * g.h / 2);
    lo_x = std::min(lo_x, x);
    lo_y = std::min(lo_y, y);
    hi_x = std::max(hi_x, x);
    hi_y = std::max(hi_y, y);
  }
  const auto first = [](double v, std::uint32_t side) {
    return static_cast<std::uint32_t>(
        std::clamp(std::floor(v) - 1, 0.0, static_cast<double>(side)));
  };
  const std::uint32_t x0 = first(lo_x, width_), x1 = first(hi_x + 2, width_);
  const std::uint32_t y0 = first(lo_y, height_), y1 = first(hi_y + 2, height_);
  // Canvas pixels per item unit along each of the item's axes, for smooth
  // edges.
  const double kx = std::hypot(m.a, m.b), ky = std::hypot(m.c, m.d);
  const double sx = picture.width / g.w, sy = picture.height / g.h;
  for (std::uint32_t y = y0; y < y1; ++y) {
    for (std::uint32_t x = x0; x < x1; ++x) {
      const double cx = x + 0.5, cy = y + 0.5;
      const auto [u, v] = inverse->apply(cx, cy);
      const double cover_x = std::clamp((g.w / 2 - std::abs(u)) * kx + 0.5, 0.0, 1.0);
      const double cover_y = std::clamp((g.h / 2 - std::abs(v)) * ky + 0.5, 0.0, 1.0);
      double cover = cover_x * cover_y;
      if (!(cover > 0)) continue;
      if (rest_clip) {
        const auto [ru, rv] = rest->apply(cx, cy);
        if (std::abs(ru) > g.w / 2 || std::abs(rv) > g.h / 2) continue;
      }
      if (reveal && !revealed(*state.clip, g.w, g.h, u, v)) continue;
      const auto s = sample(picture, (u + g.w / 2) * sx - 0.5, (v + g.h / 2) * sy - 0.5);
      const double a = s[3] * cover * alpha;
      if (!(a > 0)) continue;
      std::uint8_t* d = &out[(static_cast<std::size_t>(y) * width_ + x) * 4];
      for (int k = 0; k < 3; ++k) d[k] = byte_of(s[k] / s[3]);
      d[3] = byte_of(a * 255);
    }
  }
  return out;
}

MainCover::MainCover(std::uint32_t width, std::uint32_t height)
    : width_(fitted(width, 1080)), height_(fitted(height, 1920)) {}

std::vector<std::uint8_t> MainCover::frame(const AnimState& state) const {
  std::vector<std::uint8_t> out(static_cast<std::size_t>(width_) * height_ * 4, 0);
  const double a = std::isnan(state.opacity) ? 1.0 : std::clamp(state.opacity, 0.0, 1.0);
  const auto cover = static_cast<std::uint8_t>(std::min(std::lround((1 - a) * 255), 255L));
  const bool reveal = state.clip && state.clip->open < 1 && state.clip->shape != ClipShape::Rest;
  const double w = width_, h = height_;
  for (std::uint32_t y = 0; y < height_; ++y)
    for (std::uint32_t x = 0; x < width_; ++x) {
      const bool inside = !reveal || revealed(*state.clip, w, h, x + 0.5 - w / 2, y + 0.5 - h / 2);
      out[(static_cast<std::size_t>(y) * width_ + x) * 4 + 3] = inside ? cover : 255;
    }
  return out;
}

}  // namespace vx_motion::animate
