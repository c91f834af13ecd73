#include "vx_color/grade.hpp"

#include <algorithm>
#include <cmath>
#include <numbers>

namespace vx_color {
namespace {

constexpr Matrix3 kBradford{0.8951, 0.2664, -0.1614, -0.7502, 1.7135,
                            0.0367, 0.0389, -0.0685, 1.0296};
constexpr Matrix3 kBradfordInverse{0.9869929, -0.1470543, 0.1599627, 0.4323053, 0.5183603,
                                   0.0492912, -0.0085287, 0.0400428, 0.9684867};
constexpr Rgb kD65Cone{0.9413800711202966, 1.0404511488663306, 1.0896034921889248};
constexpr Matrix3 kXyzFromRgb{0.4124564, 0.3575761, 0.1804375, 0.2126729, 0.7151522,
                              0.072175,  0.0193339, 0.119192,  0.9503041};
constexpr Matrix3 kRgbFromXyz{3.240454836021409,   -1.5371388501025753,  -0.498531546868481,
                              -0.9692663898756538, 1.8760109288424913,   0.041556082346673524,
                              0.05564341960421366, -0.20402585426769815, 1.0572251624579287};
// D65 and the locus at 153.8 mired in CIE 1960 uv: temperature 0 and tint 0
// land exactly on D65.
constexpr double kD65U = 0.19782944951777845;
constexpr double kLocusU = 0.20040305296699817;
constexpr double kD65V = 0.3122214454942573;
constexpr double kLocusV = 0.31035653030511545;

constexpr double kInLow = -1e-9;
constexpr double kInHigh = 1.000000001;

Matrix3 grade_matmul(const Matrix3& a, const Matrix3& b) {
  Matrix3 out{};
  for (int r = 0; r < 3; ++r)
    for (int c = 0; c < 3; ++c)
      for (int k = 0; k < 3; ++k) out[r * 3 + c] += a[r * 3 + k] * b[k * 3 + c];
  return out;
}

// Kim et al.'s cubic fit of the Planckian locus, in CIE 1960 uv.
std::array<double, 2> grade_locus_uv(double k) {
  double k2 = k * k, k3 = k2 * k;
  double x = k <= 4000 ? -0.2661239e9 / k3 - 0.2343589e6 / k2 + 0.8776956e3 / k + 0.17991
                       : -3.0258469e9 / k3 + 2.1070379e6 / k2 + 0.2226347e3 / k + 0.24039;
  double x2 = x * x, x3 = x2 * x;
  double y = k <= 2222   ? -1.1063814 * x3 - 1.3481102 * x2 + 2.18555832 * x - 0.20219683
             : k <= 4000 ? -0.9549476 * x3 - 1.37418593 * x2 + 2.09137015 * x - 0.16748867
                         : 3.081758 * x3 - 5.8733867 * x2 + 3.75112997 * x - 0.37001483;
  double d = -2 * x + 12 * y + 3;
  return {4 * x / d, 6 * y / d};
}

double grade_smooth(double t) {
  return t * t * (3 - 2 * t);
}

bool grade_in_gamut(const Rgb& c) {
  return std::all_of(c.begin(), c.end(), [](double v) { return v >= kInLow && v <= kInHigh; });
}

Rgb grade_from_lch(double l, double c, double h_deg) {
  double h = h_deg * std::numbers::pi / 180.0;
  return oklab_to_linear({l, c * std::cos(h), c * std::sin(h)});
}

double grade_wrap360(double h) {
  double w = std::fmod(h, 360.0);
  if (w < 0) w += 360.0;
  return w >= 360.0 ? 0.0 : w;
}

}  // namespace

Rgb mul(const Matrix3& m, const Rgb& c) {
  return {m[0] * c[0] + m[1] * c[1] + m[2] * c[2], m[3] * c[0] + m[4] * c[1] + m[5] * c[2],
          m[6] * c[0] + m[7] * c[1] + m[8] * c[2]};
}

Matrix3 white_balance(double temperature, double tint) {
  const double k0 = 1'000'000.0 / std::max(153.8 - temperature, 40.0);
  const double k = std::clamp(k0, 1667.0, 25000.0);
  const auto lo = grade_locus_uv(std::clamp(k0 * 0.999, 1667.0, 25000.0));
  const auto hi = grade_locus_uv(std::clamp(k0 * 1.001, 1667.0, 25000.0));
  const auto at = grade_locus_uv(k);
  const double du = hi[0] - lo[0], dv = hi[1] - lo[1];
  const double len = std::max(std::hypot(du, dv), 1e-12);
  double nu = -dv / len, nv = du / len;
  if (nv < 0) nu = -nu, nv = -nv;

  const double u = at[0] + (kD65U - kLocusU) + tint * 0.0002 * nu;
  const double v = at[1] + (kD65V - kLocusV) + tint * 0.0002 * nv;
  const double d = 2 * u - 8 * v + 4;
  const double x = 3 * u / d, y = 2 * v / d;
  const Rgb source_cone = mul(kBradford, {x / y, 1.0, (1 - x - y) / y});

  Matrix3 scale{};
  for (int i = 0; i < 3; ++i) scale[i * 4] = kD65Cone[i] / source_cone[i];
  const Matrix3 adapt = grade_matmul(kBradfordInverse, grade_matmul(scale, kBradford));
  return grade_matmul(kRgbFromXyz, grade_matmul(adapt, kXyzFromRgb));
}

Rgb linear_to_oklab(const Rgb& c) {
  double l = std::cbrt(0.4122214708 * c[0] + 0.5363325363 * c[1] + 0.0514459929 * c[2]);
  double m = std::cbrt(0.2119034982 * c[0] + 0.6806995451 * c[1] + 0.1073969566 * c[2]);
  double s = std::cbrt(0.0883024619 * c[0] + 0.2817188376 * c[1] + 0.6299787005 * c[2]);
  return {0.2104542553 * l + 0.7936177850 * m - 0.0040720468 * s,
          1.9779984951 * l - 2.4285922050 * m + 0.4505937099 * s,
          0.0259040371 * l + 0.7827717662 * m - 0.8086757660 * s};
}

Rgb oklab_to_linear(const Rgb& lab) {
  double l = lab[0] + 0.3963377774 * lab[1] + 0.2158037573 * lab[2];
  double m = lab[0] - 0.1055613458 * lab[1] - 0.0638541728 * lab[2];
  double s = lab[0] - 0.0894841775 * lab[1] - 1.2914855480 * lab[2];
  l = l * l * l, m = m * m * m, s = s * s * s;
  return {4.0767416621 * l - 3.3077115913 * m + 0.2309699292 * s,
          -1.2684380046 * l + 2.6097574011 * m - 0.3413193965 * s,
          -0.0041960863 * l - 0.7034186147 * m + 1.7076147010 * s};
}

Grade::Grade(const Params& p) : params(p.clamped()) {
  if (params.temperature != 0 || params.tint != 0)
    wb = white_balance(params.temperature, params.tint);
  if (params.contrast != 0) contrast_power = std::exp2(params.contrast * 0.8 / 100);
  gain = std::exp2(params.exposure);
}

Rgb Grade::eval(const Rgb& in) const {
  const Params& p = params;
  Rgb c;
  for (int i = 0; i < 3; ++i) c[i] = std::pow(std::clamp(in[i], 0.0, 1.0), 2.4);

  if (wb) c = mul(*wb, c);
  if (p.exposure != 0)
    for (double& v : c) v *= gain;
  if (contrast_power)
    for (double& v : c)
      if (v > 0) v = 0.18 * std::pow(v / 0.18, *contrast_power);

  if (p.highlights != 0 || p.shadows != 0 || p.whites != 0 || p.blacks != 0) {
    const double y = std::max(0.2126 * c[0] + 0.7152 * c[1] + 0.0722 * c[2], 0.0);
    double y2 = y;
    if ((p.highlights != 0 || p.shadows != 0) && y > 1e-12) {
      const double s = std::log2(y / 0.18);
      auto band = [](double d) {
        return std::abs(d) < 1 ? 0.5 * (1 + std::cos(std::numbers::pi * std::abs(d))) : 0.0;
      };
      const double wh = band((s - 1.6) / 1.4), ws = band((s + 3.2) / 2.4);
      y2 = y * std::exp2(p.highlights / 100 * wh + p.shadows / 100 * ws);
    }
    if (p.whites != 0 || p.blacks != 0) {
      const double v = std::pow(std::min(y2, 4.0), 1 / 2.4);
      const double tw = std::clamp((v - 0.75) * 4, 0.0, 1.0), tb = std::clamp(v * 4, 0.0, 1.0);
      const double v2 = std::max(v + p.whites / 100 * 0.1 * grade_smooth(tw) +
                                     p.blacks / 100 * 0.1 * (1 - grade_smooth(tb)),
                                 0.0);
      y2 = std::pow(v2, 2.4);
    }
    if (y <= 1e-12)
      c = {y2, y2, y2};
    else
      for (double& v : c) v *= y2 / y;
  }

  const bool adjusts_colour = p.vibrance != 0 || p.saturation != 0 || p.hue != 0;
  if (adjusts_colour || !grade_in_gamut(c)) {
    for (double& v : c) v = std::max(v, 0.0);
    const Rgb lab = linear_to_oklab(c);
    double chroma = std::hypot(lab[1], lab[2]);
    double h = grade_wrap360(std::atan2(lab[2], lab[1]) * 180.0 / std::numbers::pi);
    if (adjusts_colour) {
      double w = 0;
      if (p.protect_skin) {
        const double skin = p.skin_hue.value_or(55.0);
        const double d = std::fmod(h - skin + 540.0, 360.0) - 180.0;
        w = std::exp(-0.5 * (d / 15) * (d / 15)) *
            grade_smooth(std::clamp((chroma - 0.02) / 0.04, 0.0, 1.0)) *
            (1 - grade_smooth(std::clamp((chroma - 0.15) / 0.1, 0.0, 1.0)));
      }
      const double vib = p.vibrance / 100;
      if (vib > 0) chroma *= 1 + vib * std::max(1 - chroma / 0.32, 0.0) * (1 - w);
      if (vib < 0) chroma *= 1 + vib * std::min(chroma / 0.32, 1.0) * (1 - w);
      const double ws = 0.7 * w;
      chroma *= ws + (1 + p.saturation / 100) * (1 - ws);
      h = grade_wrap360(h + p.hue * (1 - ws));
    }
    const double l = std::clamp(lab[0], 0.0, 1.0);
    const double top = std::max(chroma, 0.0);
    Rgb out = grade_from_lch(l, top, h);
    if (!grade_in_gamut(out)) {
      // Lightness and hue stay; only chroma gives way until the colour fits.
      double low = 0, high = top;
      for (int i = 0; i < 16; ++i) {
        const double mid = 0.5 * (low + high);
        (grade_in_gamut(grade_from_lch(l, mid, h)) ? low : high) = mid;
      }
      out = grade_from_lch(l, low, h);
    }
    for (int i = 0; i < 3; ++i) c[i] = std::clamp(out[i], 0.0, 1.0);
  }

  for (double& v : c) v = std::pow(std::clamp(v, 0.0, 1.0), 1 / 2.4);
  return c;
}

}  // namespace vx_color
