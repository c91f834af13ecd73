#include "vx_looks/corner/layer_place.hpp"

#include <algorithm>
#include <cmath>

#include "vx_looks/corner/layer_geometry.hpp"

namespace vx_jobs::corner::layer {

namespace {

constexpr double kLayerW = 1080;
constexpr double kLayerH = 1920;

std::int64_t place_round(double v) {
  return static_cast<std::int64_t>(std::llround(v));
}
std::uint64_t place_round_size(double v) {
  const auto r = place_round(v);
  return r < 0 ? 0 : static_cast<std::uint64_t>(r);
}

double centre_x(const Face& f) {
  return (f.x + f.w / 2.0) * kLayerW;
}
double centre_y(const Face& f) {
  return (f.y + f.h / 2.0) * kLayerH;
}

}  // namespace

Placement placement_in(const Xf& xf, Side side, std::uint64_t width, std::uint64_t height) {
  const double W = static_cast<double>(width);
  const double H = static_cast<double>(height);
  Placement p;
  if (width * 16 == height * 9) {
    const double d = W / kLayerW;
    double ax = xf.base * xf.tx;
    if (side == Side::right) ax = kLayerW - xf.base * (kLayerW - xf.tx);
    if (side == Side::centre) ax = (kLayerW - kLayerW * xf.base) / 2 + xf.base * xf.tx;
    const double ay = kLayerH - kLayerH * xf.base + xf.base * xf.ty;
    p.x = place_round(d * static_cast<double>(place_round(ax)));
    p.y = place_round(d * static_cast<double>(place_round(ay)));
    p.w = place_round_size(d * static_cast<double>(place_round(xf.base * xf.s * kLayerW)));
    p.h = place_round_size(d * static_cast<double>(place_round(xf.base * xf.s * kLayerH)));
    return p;
  }
  const double k = 3 * width < 4 * height ? 0.5 : 0.78;
  const double f = (H / kLayerH) * k * (xf.base / 0.6);
  p.x = place_round(f * xf.tx);
  if (side == Side::right) p.x = place_round(W - f * (kLayerW - xf.tx));
  if (side == Side::centre) p.x = place_round((W - kLayerW * f) / 2 + f * xf.tx);
  p.y = place_round(H - (kLayerH - xf.ty) * f);
  p.w = place_round_size(f * xf.s * kLayerW);
  p.h = place_round_size(f * xf.s * kLayerH);
  return p;
}

std::array<double, 5> speaker_box(Side side, std::uint64_t width, std::uint64_t height) {
  const auto p = placement_in(Xf{}, side, width, height);
  const double w = static_cast<double>(p.w);
  const double h = static_cast<double>(p.h);
  return {static_cast<double>(p.x) + w / 2, static_cast<double>(p.y) + h / 2, w, h, 0.0};
}

OwnedPlacement placement_owned(const Xf& xf, Side side, std::uint64_t width, std::uint64_t height,
                               const std::optional<transform::Place>& place) {
  const auto p = placement_in(xf, side, width, height);
  OwnedPlacement out;
  static_cast<Placement&>(out) = p;
  if (!place) return out;
  const auto q = placement_in(Xf{}, side, width, height);
  const double qw = static_cast<double>(q.w);
  const double qh = static_cast<double>(q.h);
  const double cqx = static_cast<double>(q.x) + qw / 2;
  const double cqy = static_cast<double>(q.y) + qh / 2;
  const double W = static_cast<double>(width);
  const double H = static_cast<double>(height);
  const double m = std::min(W, H);
  double wt = place->scale * qw;
  if (place->w)
    wt = m * *place->w;
  else if (place->h)
    wt = m * *place->h * qw / std::max(qh, 1e-9);
  const double g = wt / std::max(qw, 1e-9);
  const double cx = place->x * W;
  const double cy = place->y * H;
  const double pw = static_cast<double>(p.w) * g;
  const double ph = static_cast<double>(p.h) * g;
  const double nx = cx + (static_cast<double>(p.x) + static_cast<double>(p.w) / 2 - cqx) * g;
  const double ny = cy + (static_cast<double>(p.y) + static_cast<double>(p.h) / 2 - cqy) * g;
  out.x = place_round(nx - pw / 2);
  out.y = place_round(ny - ph / 2);
  out.w = place_round_size(pw);
  out.h = place_round_size(ph);
  out.angle = place->rotation_deg;
  out.anchor_x = cx;
  out.anchor_y = cy;
  return out;
}

std::vector<std::uint64_t> visual_cuts(Faces faces, std::span<const std::uint64_t> seams) {
  std::vector<std::uint64_t> out{0};
  const std::size_t n = faces.size();
  for (std::size_t j = 1; j < n; ++j) {
    if (!faces[j] || !faces[j - 1]) continue;
    const Face& a = *faces[j - 1];
    const Face& b = *faces[j];
    const double dist = 0.6 * std::hypot(centre_x(b) - centre_x(a), centre_y(b) - centre_y(a));
    const bool seam = std::find(seams.begin(), seams.end(), j) != seams.end();
    const bool cut =
        seam
            ? dist > 20 || std::abs(static_cast<double>(b.h) / static_cast<double>(a.h) - 1) > 0.025
            : dist > 45;
    if (cut) out.push_back(j);
  }
  out.push_back(n);
  out.erase(std::unique(out.begin(), out.end()), out.end());
  return out;
}

SideShares side(std::span<const std::vector<std::uint8_t>> masks, std::uint64_t width,
                std::uint64_t height) {
  SideShares out;
  const std::uint64_t rows = height * 85 / 100;
  if (masks.empty() || rows == 0 || width == 0) return out;
  std::uint64_t left = 0;
  std::uint64_t right = 0;
  for (const auto& m : masks) {
    if (m.size() < width * rows) continue;
    for (std::uint64_t r = 0; r < rows; ++r) {
      const std::uint8_t* row = m.data() + r * width;
      if (row[0] >= 128 || (width > 1 && row[1] >= 128)) ++left;
      if (row[width - 1] >= 128 || (width > 1 && row[width - 2] >= 128)) ++right;
    }
  }
  const double all = static_cast<double>(rows * masks.size());
  out.left = static_cast<double>(left) / all;
  out.right = static_cast<double>(right) / all;
  out.side = out.left < out.right ? Side::right : Side::left;
  return out;
}

std::vector<Xf> lock(Faces faces, std::span<const std::uint64_t> bounds, Side side) {
  const std::size_t n = faces.size();
  std::vector<Xf> out(n);
  if (n == 0) return out;
  std::vector<Face> filled(n, kDefaultFace);
  for (std::size_t b = 0; b + 1 < bounds.size(); ++b) {
    const std::size_t from = bounds[b];
    const std::size_t to = std::min<std::size_t>(bounds[b + 1], n);
    if (from >= to) continue;
    Face cur = kDefaultFace;
    for (std::size_t i = from; i < to; ++i)
      if (faces[i]) {
        cur = *faces[i];
        break;
      }
    for (std::size_t i = from; i < to; ++i) {
      if (faces[i]) cur = *faces[i];
      filled[i] = cur;
    }
  }
  std::vector<double> heights;
  heights.reserve(n);
  double mcx = 0;
  double mcy = 0;
  for (const Face& f : filled) {
    heights.push_back(f.h * kLayerH);
    mcx += centre_x(f);
    mcy += centre_y(f);
  }
  std::ranges::sort(heights);
  const double hmed = heights[n / 2];
  mcx /= static_cast<double>(n);
  mcy /= static_cast<double>(n);
  auto zoom = [&](std::size_t i) { return std::clamp(hmed / (filled[i].h * kLayerH), 0.85, 1.18); };
  for (std::size_t b = 0; b + 1 < bounds.size(); ++b) {
    if (bounds[b] >= bounds[b + 1] || bounds[b + 1] > n) continue;
    const std::size_t e = bounds[b + 1] - 1;
    mcy = std::max(mcy, kLayerH - (kLayerH - centre_y(filled[e])) * zoom(e));
  }
  auto sideclamp = [&](double tx, double k) {
    if (side == Side::left) return std::min(tx, 0.0);
    if (side == Side::right) return std::max(tx, kLayerW - kLayerW * k);
    return tx;
  };
  auto frame_xf = [&](std::size_t i) {
    const double k = zoom(i);
    return Xf{k, sideclamp(mcx - centre_x(filled[i]) * k, k),
              std::max(mcy - centre_y(filled[i]) * k, kLayerH - kLayerH * k), kBaseScale};
  };
  for (std::size_t b = 0; b + 1 < bounds.size(); ++b) {
    const std::size_t a = bounds[b];
    const std::size_t to = std::min<std::size_t>(bounds[b + 1], n);
    if (a >= to) continue;
    if (to - a > 3) {
      const std::size_t e = to - 1;
      const Xf x0 = frame_xf(a);
      const Xf x1 = frame_xf(e);
      for (std::size_t j = 0; j < to - a; ++j) {
        const double t = static_cast<double>(j) / static_cast<double>(e - a);
        const double s = x0.s + t * (x1.s - x0.s);
        out[a + j] = Xf{s, x0.tx + t * (x1.tx - x0.tx),
                        std::max(x0.ty + t * (x1.ty - x0.ty), kLayerH - kLayerH * s), kBaseScale};
      }
    } else {
      for (std::size_t i = a; i < to; ++i) out[i] = frame_xf(i);
    }
  }
  return out;
}

std::vector<std::optional<ShoulderLine>> shoulder_lines(Faces faces,
                                                        std::span<const std::uint64_t> bounds) {
  ShoulderValues raw(faces.size());
  for (std::size_t i = 0; i < faces.size(); ++i)
    if (faces[i]) {
      const double y = faces[i]->y;
      const double h = faces[i]->h;
      raw[i] = ShoulderValue{y + h + 1.1 * h, 0.6 * h};
    }
  const std::vector<std::int64_t> cuts(bounds.begin(), bounds.end());
  const auto smoothed = smooth_lines(fill_line_gaps(raw, cuts), cuts);
  std::vector<std::optional<ShoulderLine>> out(smoothed.size());
  for (std::size_t i = 0; i < smoothed.size(); ++i)
    if (smoothed[i]) out[i] = ShoulderLine{smoothed[i]->first, smoothed[i]->second};
  return out;
}

}  // namespace vx_jobs::corner::layer
