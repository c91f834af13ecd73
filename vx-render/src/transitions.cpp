#include "vx_render/transitions.hpp"

#include <fmt/format.h>

#include <algorithm>
#include <cmath>
#include <numbers>

namespace vx_render::transitions {

namespace {

double kinds_quad(double p) {
  return p < 0.5 ? 2 * p * p : 1 - (2 - 2 * p) * (2 - 2 * p) / 2;
}
double kinds_cubic(double p) {
  return p < 0.5 ? 4 * p * p * p : 1 - std::pow(2 - 2 * p, 3) / 2;
}
double kinds_smooth(double p) {
  return p * p * (3 - 2 * p);
}
std::int64_t kinds_round(double x) {
  return static_cast<std::int64_t>(std::round(x));
}
// The even pixel size of a scaled side, never below 2.
std::int64_t kinds_even(double x) {
  return std::max<std::int64_t>(2, 2 * kinds_round(x / 2));
}
// Side B's spread index: 0 on its first frame, 1 on its last.
double kinds_spread(std::uint32_t j, std::uint32_t b) {
  return b >= 2 ? double(j) / double(b - 1) : 0.0;
}

// One progress over both sides, frame k at (k + 0.5) / (a + b).
template <class F>
std::pair<std::vector<Step>, std::vector<Step>> kinds_across(std::uint32_t a, std::uint32_t b,
                                                             F step) {
  std::pair<std::vector<Step>, std::vector<Step>> out;
  const std::uint64_t n = std::uint64_t{a} + b;
  for (std::uint64_t k = 0; k < n; ++k)
    (k < a ? out.first : out.second).push_back(step(k, (double(k) + 0.5) / double(n)));
  return out;
}

// Side A from i = 1..a with q = i / a, side B from j = 1..b with r = j / b.
template <class FA, class FB>
std::pair<std::vector<Step>, std::vector<Step>> kinds_sides(std::uint32_t a, std::uint32_t b,
                                                            FA on_a, FB on_b) {
  std::pair<std::vector<Step>, std::vector<Step>> out;
  for (std::uint32_t i = 1; i <= a; ++i) out.first.push_back(on_a(double(i) / double(a)));
  for (std::uint32_t j = 1; j <= b; ++j) out.second.push_back(on_b(double(j) / double(b)));
  return out;
}

// The enlargement that keeps a frame turned by `angle` degrees covered.
double kinds_cover(double angle, std::int64_t w, std::int64_t h) {
  const double a = std::abs(angle) * std::numbers::pi / 180;
  return std::cos(a) + std::max(double(w) / double(h), double(h) / double(w)) * std::sin(a);
}

std::string kinds_turn(double angle, std::int64_t w, std::int64_t h) {
  if (std::abs(angle) > 0.05)
    return fmt::format("rotate={:.5f}:ow={}:oh={}", angle * std::numbers::pi / 180, w, h);
  return fmt::format("crop={}:{}", w, h);
}

std::string kinds_whiten(double k) {
  return fmt::format(
      "lutrgb=r='val+(255-val)*{0:.3f}':g='val+(255-val)*{0:.3f}':b='val+(255-val)*{0:.3f}'", k);
}

// The colour mask of circle, blob, tiles and torn: 1 where the colour shows.
std::string kinds_mask(Kind kind, const Step& s, std::int64_t w, std::int64_t h) {
  const double r = (std::sqrt(double(w) * double(w) + double(h) * double(h)) / 2 + 4) * s.mask;
  switch (kind) {
    case Kind::Circle:
    case Kind::Blob: {
      const std::string d =
          kind == Kind::Circle
              ? fmt::format("{:.2f}", r)
              : fmt::format(
                    "{:.2f}*(1+0.14*sin(3*atan2(Y-H/2,X-W/2)+1.3)+0.08*sin(5*atan2(Y-H/"
                    "2,X-W/2)+0.4))",
                    r / 0.78);
      return s.second ? fmt::format("st(0,clip((hypot(X-W/2,Y-H/2)-{})/2+0.5,0,1))", d)
                      : fmt::format("st(0,clip(({}-hypot(X-W/2,Y-H/2))/2+0.5,0,1))", d);
    }
    case Kind::Torn: {
      const std::string t = fmt::format(
          "({:.2f}+18*sin(Y*0.047)+11*sin(Y*0.131+1.1)+6*sin(Y*0.29+2.3))", (w + 60) * s.mask - 30);
      return s.second ? fmt::format("st(0,clip((X-{})/2+0.5,0,1))", t)
                      : fmt::format("st(0,clip(({}-X)/2+0.5,0,1))", t);
    }
    default: {
      const std::string n = "(floor(X*4/W)+floor(Y*7/H))";
      return fmt::format("st(0,{}({},{:.4f}*10))", s.second ? "gte" : "lt", n, s.mask);
    }
  }
}

// The blend mask of the two-picture kinds drawn by one blend expression:
// the share of B in each pixel, and page's lightened fold.
std::pair<std::string, std::string> kinds_blend_mask(Kind kind, const Step& s, std::int64_t w,
                                                     std::int64_t h) {
  const double t = s.t;
  switch (kind) {
    case Kind::Dissolve:
      return {fmt::format("{:.5f}", t), ""};
    case Kind::Iris: {
      const double r = (std::sqrt(double(w) * double(w) + double(h) * double(h)) / 2 + 4) * t;
      return {fmt::format("clip(({:.2f}-hypot(X-W/2,Y-H/2))/2+0.5,0,1)", r), ""};
    }
    case Kind::Clock:
      return {fmt::format("clip(({:.5f}-mod(atan2(X-W/2,H/2-Y)+2*PI,2*PI)/(2*PI))*300+0.5,0,1)", t),
              ""};
    case Kind::Ink:
      return {fmt::format("clip(({:.2f}-(X+0.6*Y+40*sin(Y*0.045)+22*sin(X*0.07+Y*0.031)+12*sin(Y*"
                          "0.21+X*0.11)))/10+0.5,0,1)",
                          (double(w) + 0.6 * double(h) + 160) * t - 80),
              ""};
    case Kind::Wipe:
      return {fmt::format("clip(({:.2f}-X)/24+0.5,0,1)", double(w + 60) * t - 30), ""};
    default: {
      const double v = double(w + h + 80) * t - 40;
      return {
          fmt::format("clip(({:.2f}-((W-X)+Y))/3+0.5,0,1)", v),
          fmt::format("+(255-A)*0.35*clip(1-(((W-X)+Y)-{0:.2f})/40,0,1)*lt({0:.2f},((W-X)+Y))", v)};
    }
  }
}

std::string kinds_glitch(const Step& s, std::int64_t w, std::int64_t h, const std::string& L) {
  const std::int64_t sx = std::max<std::int64_t>(1, kinds_round(s.shift * double(w)));
  const std::int64_t sy = std::max<std::int64_t>(1, kinds_round(s.smear * double(w)));
  const std::int64_t s3 = std::max<std::int64_t>(1, sx / 3);
  const std::int64_t s4 = std::max<std::int64_t>(1, sx / 4);
  const std::int64_t w2 = kinds_even(std::max(s.stretch, 1.0) * double(w));
  const std::string contrast =
      "lutrgb=r='clip((val-128)*1.2+128,0,255)':g='clip((val-128)*1.2+128,0,255)':b='clip((val-"
      "128)*1.2+128,0,255)'";
  return fmt::format(
      "[{L}]split[{L}x][{L}y];[{L}y]hue=s=0.45,rgbashift=rh={s3}:bh={s3}:gh=-{s3}:edge=smear,hue="
      "s=1.8,{l3}[{L}yy];[{L}x]scale={w2}:{h},crop={w}:{h},hue=s=0.3,rgbashift=rh=-{sx}:bh={sx}:"
      "gv={s4}:edge=smear,avgblur=sizeX={sy}:sizeY=1,hue=s={sat:.2f},{k},{lw}[{L}xb];[{L}xb][{L}"
      "yy]blend=all_mode=normal:all_opacity={op:.2f}[{L}_o]",
      fmt::arg("L", L), fmt::arg("s3", s3), fmt::arg("l3", kinds_whiten(0.3)), fmt::arg("w2", w2),
      fmt::arg("h", h), fmt::arg("w", w), fmt::arg("sx", sx), fmt::arg("s4", s4),
      fmt::arg("sy", sy), fmt::arg("sat", std::max(s.saturation, 1.0)), fmt::arg("k", contrast),
      fmt::arg("lw", kinds_whiten(s.wash)), fmt::arg("op", s.opacity));
}

}  // namespace

bool two_picture(Kind kind) {
  switch (kind) {
    case Kind::Whip:
    case Kind::Push:
    case Kind::Slide:
    case Kind::Dissolve:
    case Kind::Split:
    case Kind::Iris:
    case Kind::Clock:
    case Kind::Ink:
    case Kind::Page:
    case Kind::Wipe:
      return true;
    default:
      return false;
  }
}

bool flashing(Kind kind) {
  return kind == Kind::Flash || kind == Kind::Dip || kind == Kind::Glitch;
}

std::vector<Step> blur_out_frames(std::uint32_t n) {
  std::vector<Step> out(n);
  for (std::uint32_t i = 0; i < n; ++i)
    out[i].softness = 0.045 * kinds_quad(1 - kinds_spread(i, n)) * (n >= 2 ? 1.0 : 0.5);
  return out;
}

std::vector<Step> glitch_in_frames(std::uint32_t n) {
  std::vector<Step> out(n);
  for (std::uint32_t i = 0; i < n; ++i) {
    const double r = n >= 2 ? double(i) / double(n - 1) : 1.0;
    const auto lerp = [r](double from, double to) { return from + r * (to - from); };
    Step& s = out[i];
    s.shift = lerp(0.07, 0.1);
    s.smear = lerp(0.24, 0.32);
    s.stretch = lerp(1.35, 1.6);
    s.opacity = lerp(0.7, 0.78);
    s.wash = lerp(0.14, 0.18);
    s.saturation = lerp(2.8, 3.0);
  }
  return out;
}

std::pair<std::vector<Step>, std::vector<Step>> frames(Kind kind, std::uint32_t a,
                                                       std::uint32_t b) {
  if (two_picture(kind)) {
    const bool cubic =
        kind == Kind::Whip || kind == Kind::Push || kind == Kind::Slide || kind == Kind::Split;
    return kinds_across(a, b, [&](std::uint64_t, double p) {
      Step s;
      s.t = cubic ? kinds_cubic(p) : kinds_smooth(p);
      if (kind == Kind::Whip) {
        const double sn = std::sin(std::numbers::pi * s.t);
        s.softness = 0.02 + 0.2 * std::pow(sn, 1.5);
        s.scale = 1 + 0.06 * sn;
      }
      return s;
    });
  }
  std::pair<std::vector<Step>, std::vector<Step>> out;
  auto& [A, B] = out;
  switch (kind) {
    case Kind::Zoom:
      for (std::uint32_t i = 1; i <= a; ++i) {
        const double q = double(i) / double(a);
        Step s;
        s.scale = 1 + 0.28 * std::pow(q, 1.6);
        s.spread = 0.12 + 0.33 * std::pow(q, 1.5);
        s.angle = -7 * std::pow(q, 1.6);
        A.push_back(s);
      }
      for (std::uint32_t j = 0; j < b; ++j) {
        const double u = 1 - kinds_spread(j, b);
        Step s;
        s.scale = 1 + 0.24 * u * u;
        s.spread = 0.01 + 0.4 * std::pow(u, 1.6);
        s.angle = 6 * u * u;
        B.push_back(s);
      }
      return out;
    case Kind::ZoomIn: {
      for (std::uint32_t i = 1; i <= a; ++i) {
        const double q = double(i) / double(a);
        A.push_back(Step{.scale = 1 + 0.7 * q * q});
      }
      const double k = b > 1 ? 1.0 : 0.5;
      for (std::uint32_t j = 0; j < b; ++j) {
        const double u = 1 - kinds_spread(j, b);
        B.push_back(Step{.scale = 1 + 0.7 * k * u * u});
      }
      return out;
    }
    case Kind::ZoomOut:
      return kinds_sides(
          a, b, [](double q) { return Step{.scale = 1 - 0.45 * kinds_quad(q)}; },
          [](double r) { return Step{.scale = 1 - 0.45 * kinds_quad(1 - r)}; });
    case Kind::Spin:
      return kinds_sides(
          a, b, [](double q) { return Step{.angle = 90 * q * q}; },
          [](double r) { return Step{.angle = -90 * (1 - r) * (1 - r)}; });
    case Kind::Flash: {
      const double d = a >= 4 ? double(a - 2) : 1.0;
      for (std::uint32_t i = 0; i < a; ++i)
        A.push_back(Step{.white = i + 1 == a ? 1.0 : 0.12 + 0.6 * double(i) / d});
      for (std::uint32_t j = 0; j < b; ++j)
        B.push_back(Step{.white = 0.03 + 0.74 * std::pow(1 - kinds_spread(j, b), 1.7)});
      return out;
    }
    case Kind::Glitch:
      A = glitch_in_frames(a);
      for (std::uint32_t j = 0; j < b; ++j) {
        const double g = 1 - double(j) / double(b);
        Step s;
        s.shift = 0.02 * g;
        s.smear = 0.06 * g;
        s.stretch = 1 + 0.06 * g;
        s.opacity = 0.4 * g;
        s.wash = 0.1 * g;
        s.saturation = 1 + 0.3 * g;
        B.push_back(s);
      }
      return out;
    case Kind::Blur:
      for (std::uint32_t i = 1; i <= a; ++i)
        A.push_back(Step{.softness = 0.045 * kinds_quad(double(i) / double(a))});
      B = blur_out_frames(b);
      return out;
    case Kind::Pixelate:
      return kinds_sides(
          a, b, [](double q) { return Step{.spread = kinds_quad(q) / 24}; },
          [](double r) { return Step{.spread = kinds_quad(1 - r) / 24}; });
    case Kind::Shake: {
      static constexpr std::array<std::array<double, 2>, 8> kShake = {{{0.6, -0.4},
                                                                       {-0.9, 0.5},
                                                                       {0.8, 0.9},
                                                                       {-0.5, -1.0},
                                                                       {1.0, 0.2},
                                                                       {-0.7, 0.7},
                                                                       {0.4, -0.6},
                                                                       {-0.3, 0.3}}};
      return kinds_across(a, b, [](std::uint64_t k, double p) {
        const double m = 0.025 * std::sin(std::numbers::pi * p);
        return Step{.scale = 1.05, .dx = m * kShake[k % 8][0], .dy = m * kShake[k % 8][1]};
      });
    }
    case Kind::Leak:
      return kinds_sides(
          a, b, [](double q) { return Step{.mask = 0.95 * kinds_quad(q)}; },
          [](double r) { return Step{.mask = 0.95 * kinds_quad(1 - r), .second = true}; });
    case Kind::Dip:
      return kinds_sides(
          a, b, [](double q) { return Step{.mask = kinds_quad(q)}; },
          [](double r) { return Step{.mask = kinds_quad(1 - r)}; });
    default:  // circle, blob, tiles, torn
      return kinds_sides(
          a, b, [](double q) { return Step{.mask = kinds_quad(q)}; },
          [](double r) { return Step{.mask = kinds_quad(r), .second = true}; });
  }
}

std::string chain(Kind kind, const Step& s, std::int64_t w, std::int64_t h, const std::string& L) {
  const double W = double(w), H = double(h);
  const auto [R, G, B] = s.color;
  switch (kind) {
    case Kind::Dissolve:
    case Kind::Iris:
    case Kind::Clock:
    case Kind::Ink:
    case Kind::Wipe:
    case Kind::Page: {
      const auto [m, x] = kinds_blend_mask(kind, s, w, h);
      return fmt::format("[{0}L][{0}R]blend=all_expr='A+(B-A)*{1}{2}'[{0}_o]", L, m, x);
    }
    case Kind::Push:
      return fmt::format("[{0}L][{0}R]hstack,crop={1}:{2}:{3}:0[{0}_o]", L, w, h,
                         2 * kinds_round(s.t * W / 2));
    case Kind::Slide:
      return fmt::format("[{0}L][{0}R]overlay=x={1}:y=0[{0}_o]", L, kinds_round((1 - s.t) * W));
    case Kind::Split: {
      const std::int64_t half = w / 2;
      const std::int64_t x = kinds_round(s.t * W / 2);
      return fmt::format(
          "[{0}L]split[{0}l1][{0}l2];[{0}l1]crop={1}:{2}:0:0[{0}lh];[{0}l2]crop={3}:{2}:{1}:0[{0}"
          "rh];[{0}R][{0}lh]overlay=x={4}:y=0[{0}t];[{0}t][{0}rh]overlay=x={5}:y=0[{0}_o]",
          L, half, h, w - half, -x, x + half);
    }
    case Kind::Whip: {
      const std::int64_t n = std::max<std::int64_t>(1, kinds_round(s.softness * W));
      const std::int64_t m = std::max<std::int64_t>(1, n / 2);
      return fmt::format(
          "[{0}L][{0}R]hstack,crop={1}:{2}:{3}:0,scale={4}:{5},crop={1}:{2},avgblur=sizeX={6}:"
          "sizeY=1,avgblur=sizeX={6}:sizeY=1,avgblur=sizeX={7}:sizeY=1[{0}_o]",
          L, w, h, 2 * kinds_round(s.t * W / 2), kinds_even(s.scale * W), kinds_even(s.scale * H),
          n, m);
    }
    case Kind::Zoom: {
      const double c = kinds_cover(s.angle, w, h);
      const std::int64_t w1 = kinds_even(c * W), h1 = kinds_even(c * H);
      std::string out =
          fmt::format("[{0}]scale={1}:{2},crop={3}:{4}[{0}p0]", L, kinds_even(c * W * s.scale),
                      kinds_even(c * H * s.scale), w1, h1);
      for (int k = 0; k < 6; ++k) {
        const double f = std::pow(1 + s.spread, 1.0 / double(2 << k));
        out += fmt::format(
            ";[{0}p{1}]split[{0}p{1}a][{0}p{1}b];[{0}p{1}b]scale={2}:{3},crop={4}:{5}[{0}p{1}c];"
            "[{0}p{1}a][{0}p{1}c]blend=all_mode=average[{0}p{6}]",
            L, k, kinds_even(f * double(w1)), kinds_even(f * double(h1)), w1, h1, k + 1);
      }
      return out + fmt::format(";[{0}p6]{1}[{0}_o]", L, kinds_turn(s.angle, w, h));
    }
    case Kind::Spin: {
      const double c = kinds_cover(s.angle, w, h);
      return fmt::format("[{0}]scale={1}:{2},{3}[{0}_o]", L, kinds_even(c * W), kinds_even(c * H),
                         kinds_turn(s.angle, w, h));
    }
    case Kind::ZoomIn:
      return fmt::format("[{0}]scale={1}:{2},crop={3}:{4}[{0}_o]", L, kinds_even(s.scale * W),
                         kinds_even(s.scale * H), w, h);
    case Kind::ZoomOut: {
      const std::int64_t w2 = kinds_even(s.scale * W), h2 = kinds_even(s.scale * H);
      return fmt::format(
          "[{0}]scale={1}:{2},pad={3}:{4}:{5}:{6}:color=0x{7:02X}{8:02X}{9:02X}@0[{0}_o]", L, w2,
          h2, w, h, (w - w2) / 2, (h - h2) / 2, R, G, B);
    }
    case Kind::Shake: {
      const std::int64_t w2 = kinds_even(s.scale * W), h2 = kinds_even(s.scale * H);
      const std::int64_t x =
          std::clamp<std::int64_t>(kinds_round(s.dx * W + double(w2 - w) / 2), 0, w2 - w);
      const std::int64_t y =
          std::clamp<std::int64_t>(kinds_round(s.dy * H + double(h2 - h) / 2), 0, h2 - h);
      return fmt::format("[{0}]scale={1}:{2},crop={3}:{4}:{5}:{6}[{0}_o]", L, w2, h2, w, h, x, y);
    }
    case Kind::Blur: {
      const double sigma = std::max(s.softness * W, 0.0);
      if (sigma < 0.3) return fmt::format("[{0}]null[{0}_o]", L);
      return fmt::format("[{0}]gblur=sigma={1:.2f}:steps=2[{0}_o]", L, sigma);
    }
    case Kind::Pixelate: {
      const std::int64_t c = std::max<std::int64_t>(kinds_round(s.spread * W), 1);
      if (c < 2) return fmt::format("[{0}]null[{0}_o]", L);
      return fmt::format("[{0}]scale={1}:{2}:flags=area,scale={3}:{4}:flags=neighbor[{0}_o]", L,
                         std::max<std::int64_t>(2, kinds_round(W / double(c))),
                         std::max<std::int64_t>(2, kinds_round(H / double(c))), w, h);
    }
    case Kind::Flash:
      return fmt::format("[{0}]{1}[{0}_o]", L, kinds_whiten(s.white));
    case Kind::Dip:
      return fmt::format(
          "[{0}]lutrgb=r='val+({1}-val)*{4:.3f}':g='val+({2}-val)*{4:.3f}':b='val+({3}-val)*{4:."
          "3f}'[{0}_o]",
          L, R, G, B, s.mask);
    case Kind::Leak: {
      const std::string f = "exp(-((X-W)*(X-W)+(Y-0.25*H)*(Y-0.25*H))/(2*(0.75*W)*(0.75*W)))";
      return fmt::format(
          "[{0}]geq=r='min(255,r(X,Y)+{1:.2f}*{4})':g='min(255,g(X,Y)+{2:.2f}*{4})':b='min(255,b("
          "X,Y)+{3:.2f}*{4})'[{0}_o]",
          L, R * s.mask, G * s.mask, B * s.mask, f);
    }
    case Kind::Glitch:
      return kinds_glitch(s, w, h, L);
    default: {  // circle, blob, tiles, torn
      const std::string m = kinds_mask(kind, s, w, h);
      return fmt::format(
          "[{0}]geq=r='{1};{2}*ld(0)+r(X,Y)*(1-ld(0))':g='{1};{3}*ld(0)+g(X,Y)*(1-ld(0))':b='{1};"
          "{4}*ld(0)+b(X,Y)*(1-ld(0))'[{0}_o]",
          L, m, R, G, B);
    }
  }
}

std::vector<std::filesystem::path> frame_picture_paths(const std::filesystem::path& folder,
                                                       const std::string& prefix, std::uint32_t lo,
                                                       std::uint32_t hi) {
  std::vector<std::filesystem::path> out;
  for (std::uint32_t i = lo; i < hi; ++i)
    out.push_back(folder / fmt::format("{}_{:03}.png", prefix, i));
  return out;
}

}  // namespace vx_render::transitions
