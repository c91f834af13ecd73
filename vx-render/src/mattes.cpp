#include "vx_render/mattes.hpp"

#include <fmt/format.h>
#include <unistd.h>

#include <algorithm>
#include <atomic>
#include <chrono>
#include <cmath>
#include <numbers>

#include "vx_core/digest.hpp"
#include "vx_core/json.hpp"
#include "vx_render/masks_json.hpp"

namespace vx_render::masks {
namespace fs = std::filesystem;

namespace {

std::atomic<std::uint64_t> matte_counter{0};

struct MattePoint {
  double x, y;
};

double matte_polygon(const std::vector<MattePoint>& p, double u, double v) {
  double best = INFINITY;
  bool inside = false;
  for (std::size_t i = 0; i < p.size(); ++i) {
    const MattePoint a = p[i], b = p[(i + 1) % p.size()];
    const double ex = b.x - a.x, ey = b.y - a.y;
    const double len2 = ex * ex + ey * ey;
    const double t = len2 > 0 ? std::clamp(((u - a.x) * ex + (v - a.y) * ey) / len2, 0.0, 1.0) : 0;
    best = std::min(best, std::hypot(u - (a.x + t * ex), v - (a.y + t * ey)));
    if ((a.y > v) != (b.y > v) && u < (b.x - a.x) * (v - a.y) / (b.y - a.y) + a.x) inside = !inside;
  }
  return inside ? -best : best;
}

}  // namespace

std::vector<std::uint8_t> alpha(const Mask& m, std::uint32_t W, std::uint32_t H) {
  std::vector<std::uint8_t> out;
  if (std::uint64_t{W} * H == 0) return out;
  out.resize(std::size_t{W} * H);
  const double th = m.rotation_deg * std::numbers::pi / 180.0;
  const double s = std::sin(th), c = std::cos(th);
  const double f = std::max(std::min(W, H) * m.feather * 0.5, 1.0);
  const double cx = m.x * W, cy = m.y * H;
  const double a = std::max(m.w * W / 2, 0.5), b = std::max(m.h * H / 2, 0.5);
  std::vector<MattePoint> poly;
  if (m.shape == Shape::Heart)
    for (int k = 0; k < 160; ++k) {
      const double t = 2 * std::numbers::pi * k / 160;
      poly.push_back(
          {a * std::pow(std::sin(t), 3), b *
                                             (13 * std::cos(t) - 5 * std::cos(2 * t) -
                                              2 * std::cos(3 * t) - std::cos(4 * t) + 2.5) /
                                             -14.5});
    }
  if (m.shape == Shape::Star)
    for (int k = 0; k < 10; ++k) {
      const double phi = (-90.0 + 36.0 * k) * std::numbers::pi / 180.0;
      const double rho = k % 2 == 0 ? 1.0 : 0.4;
      poly.push_back({a * rho * std::cos(phi), b * rho * std::sin(phi)});
    }
  for (std::uint32_t j = 0; j < H; ++j)
    for (std::uint32_t i = 0; i < W; ++i) {
      const double px = i + 0.5 - cx, py = j + 0.5 - cy;
      const double u = c * px + s * py, v = c * py - s * px;
      double d = 0;
      switch (m.shape) {
        case Shape::Linear:
          d = v;
          break;
        case Shape::Mirror:
          d = std::abs(v) - b;
          break;
        case Shape::Circle: {
          const double k1 = std::hypot(u / (a * a), v / (b * b));
          if (k1 < 1e-12) {
            d = -std::min(a, b);
          } else {
            const double k0 = std::hypot(u / a, v / b);
            d = k0 * (k0 - 1) / k1;
          }
          break;
        }
        case Shape::Rectangle: {
          const double r = m.corner * std::min(a, b);
          const double qx = std::abs(u) - a + r, qy = std::abs(v) - b + r;
          d = std::min(std::max(qx, qy), 0.0) + std::hypot(std::max(qx, 0.0), std::max(qy, 0.0)) -
              r;
          break;
        }
        case Shape::Heart:
        case Shape::Star:
          d = matte_polygon(poly, u, v);
          break;
      }
      double al = std::clamp(0.5 - d / f, 0.0, 1.0);
      if (m.invert) al = 1 - al;
      out[std::size_t{j} * W + i] =
          static_cast<std::uint8_t>(std::min(std::round(255 * al), 255.0));
    }
  return out;
}

std::vector<std::uint8_t> rgba_matte(const std::vector<std::uint8_t>& alpha) {
  std::vector<std::uint8_t> out;
  out.reserve(alpha.size() * 4);
  for (auto x : alpha) out.insert(out.end(), {0, 0, 0, static_cast<std::uint8_t>(255 - x)});
  return out;
}

std::pair<std::uint32_t, std::uint32_t> matte_size(double width, double height) {
  const double scale = std::min(2160.0 / std::max({width, height, 1.0}), 1.0);
  const auto side = [&](double v) {
    const double r = std::round(v * scale);
    return std::max<std::uint32_t>(r < 0 ? 0 : static_cast<std::uint32_t>(r), 2);
  };
  return {side(width), side(height)};
}

std::expected<fs::path, RenderError> matte(const vx_media::sidecar::Sidecar& tools,
                                           const Mask& mask, std::uint32_t width,
                                           std::uint32_t height, bool cover, const fs::path& folder,
                                           const vx_media::sidecar::CancelToken* cancel) {
  const std::string json =
      vx_core::json::to_json(mask, vx_core::json::Layout::Compact).value_or(std::string{});
  const std::string key =
      fmt::format("mask v1 {} {} {} {}", json, width, height, cover ? "true" : "false");
  const std::string hash = vx_core::digest::blake3_hex({key}).substr(0, 24);
  const fs::path final_path = folder / fmt::format("{}-{}.png", cover ? "cover" : "mask", hash);
  std::error_code ec;
  if (fs::exists(final_path, ec)) return final_path;
  fs::create_directories(folder, ec);
  if (ec)
    return std::unexpected(RenderError(RenderError::Io{"creating the masks folder", ec, folder}));

  auto pixels = alpha(mask, width, height);
  if (cover) pixels = rgba_matte(pixels);
  const std::string bytes(pixels.begin(), pixels.end());
  const fs::path part =
      folder / fmt::format("{}.{}-{}.part.png", hash, ::getpid(), matte_counter.fetch_add(1));
  // Through the runner: its checks, a time limit and the job's cancel.
  vx_media::sidecar::RunOptions o;
  o.stage = "drawing a mask";
  o.path = part;
  o.cancel = cancel;
  o.timeout = std::chrono::seconds(120);
  o.stdin_writer = [&](vx_media::sidecar::StdinWriter& w) -> std::optional<std::string> {
    if (auto e = w.write_all(bytes)) return "writing a mask: " + e.message();
    return std::nullopt;
  };
  auto run = tools.run(vx_media::sidecar::Tool::Ffmpeg,
                       {"-nostdin", "-v", "error", "-f", "rawvideo", "-pix_fmt",
                        cover ? "rgba" : "gray", "-s", fmt::format("{}x{}", width, height), "-i",
                        "pipe:0", "-frames:v", "1", "-f", "image2", "-c:v", "png", part.string()},
                       std::move(o));
  if (run && fs::exists(part, ec)) {
    fs::rename(part, final_path, ec);
    if (!ec) return final_path;
    std::error_code there;
    if (fs::exists(final_path, there)) {
      fs::remove(part, there);
      return final_path;
    }
    return std::unexpected(RenderError(RenderError::Io{"keeping a mask", ec, final_path}));
  }
  fs::remove(part, ec);
  if (!run) return std::unexpected(RenderError(run.error()));
  return std::unexpected(
      RenderError(RenderError::Verify{final_path, "the mask's picture: ffmpeg wrote no picture"}));
}

}  // namespace vx_render::masks
