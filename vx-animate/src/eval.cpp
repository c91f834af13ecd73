#include "vx_animate/eval.hpp"

#include <algorithm>
#include <cmath>
#include <numbers>

namespace vx_animate {

namespace {

constexpr double kU32Max = 4294967295.0;

// NaN counts as 0, so that no degenerate input spreads through a state.
double clamp01(double x) {
  return x > 0 ? (x < 1 ? x : 1) : 0;
}

double frac(double x) {
  return x - std::floor(x);
}

// A non-negative time in whole steps as the hashes count them.
std::uint32_t cell(double x) {
  const double f = std::floor(x);
  if (!(f > 0)) return 0;
  return f >= kU32Max ? 0xffffffffU : static_cast<std::uint32_t>(f);
}

double bezier(const std::array<double, 4>& c, double x) {
  if (x <= 0 || x >= 1) return x;
  const auto [x1, y1, x2, y2] = c;
  const auto curve = [](double a, double b, double s) {
    const double r = 1 - s;
    return 3 * r * r * s * a + 3 * r * s * s * b + s * s * s;
  };
  double s = x;
  for (int i = 0; i < 8; ++i) {
    const double err = curve(x1, x2, s) - x;
    if (std::abs(err) < 1e-12) return curve(y1, y2, s);
    const double r = 1 - s;
    const double d = 3 * r * r * x1 + 6 * r * s * (x2 - x1) + 3 * s * s * (1 - x2);
    if (std::abs(d) < 1e-9) break;
    s -= err / d;
  }
  // Newton may wander off a flat curve; bisection always lands.
  double lo = 0, hi = 1;
  s = x;
  for (int i = 0; i < 60; ++i) {
    const double at = curve(x1, x2, s);
    if (std::abs(at - x) < 1e-12) return curve(y1, y2, s);
    if (x > at)
      lo = s;
    else
      hi = s;
    s = (lo + hi) / 2;
  }
  return curve(y1, y2, s);
}

double out_elastic(double x) {
  if (x <= 0) return 0;
  if (x >= 1) return 1;
  return std::pow(2.0, -10 * x) * std::sin((10 * x - 0.75) * 2 * std::numbers::pi / 3) + 1;
}

double out_bounce(double x) {
  constexpr double n = 7.5625, d = 2.75;
  if (x < 1 / d) return n * x * x;
  if (x < 2 / d) {
    x -= 1.5 / d;
    return n * x * x + 0.75;
  }
  if (x < 2.5 / d) {
    x -= 2.25 / d;
    return n * x * x + 0.9375;
  }
  x -= 2.625 / d;
  return n * x * x + 0.984375;
}

double spring(double dur, double bounce, double x) {
  if (x >= 1) return 1;
  const double w = 2 * std::numbers::pi / std::max(dur, 0.001);
  const double z = clamp01(1 - bounce);
  const double tau = x * dur;
  if (z >= 1) return 1 - (1 + w * tau) * std::exp(-w * tau);
  const double wd = w * std::sqrt(1 - z * z);
  return 1 - std::exp(-z * w * tau) * (std::cos(wd * tau) + (z * w / wd) * std::sin(wd * tau));
}

struct At {
  double x;
  double operator()(const ease::Linear&) const { return x; }
  double operator()(const ease::Bezier& b) const { return bezier(b.p, x); }
  double operator()(const ease::Step&) const { return x >= 1 ? 1 : 0; }
  double operator()(const ease::StepEnd&) const { return x <= 0 ? 0 : 1; }
  double operator()(const ease::OutElastic&) const { return out_elastic(x); }
  double operator()(const ease::InElastic&) const { return 1 - out_elastic(1 - x); }
  double operator()(const ease::OutBounce&) const { return out_bounce(x); }
  double operator()(const ease::InBounce&) const { return 1 - out_bounce(1 - x); }
  double operator()(const ease::OutBack& b) const {
    const double q = x - 1;
    return 1 + (b.s + 1) * q * q * q + b.s * q * q;
  }
  double operator()(const ease::InBack& b) const { return (b.s + 1) * x * x * x - b.s * x * x; }
  double operator()(const ease::Spring& s) const { return spring(s.dur, s.bounce, x); }
  double operator()(const ease::SpringRev& s) const { return 1 - spring(s.dur, s.bounce, 1 - x); }
};

std::array<double, 2> dir_vector(Dir d) {
  switch (d) {
    case Dir::Left:
      return {-1, 0};
    case Dir::Right:
      return {1, 0};
    case Dir::Up:
      return {0, -1};
    case Dir::Down:
      return {0, 1};
    case Dir::UpLeft:
      return {-1, -1};
    case Dir::UpRight:
      return {1, -1};
    case Dir::DownLeft:
      return {-1, 1};
    case Dir::DownRight:
      return {1, 1};
    case Dir::Centre:
      break;
  }
  return {0, 0};
}

std::array<double, 2> pivot_point(Pivot p) {
  switch (p) {
    case Pivot::Top:
      return {0.5, 0};
    case Pivot::Bottom:
      return {0.5, 1};
    case Pivot::TopLeft:
      return {0, 0};
    case Pivot::TopRight:
      return {1, 0};
    case Pivot::BottomLeft:
      return {0, 1};
    case Pivot::BottomRight:
      return {1, 1};
    case Pivot::Centre:
      break;
  }
  return {0.5, 0.5};
}

// The preset a slot names when it is in the catalogue with that kind.
const Preset* found(const Catalog& catalog, const std::optional<Slot>& slot, Kind kind) {
  if (!slot) return nullptr;
  const Preset* p = catalog.get(slot->preset);
  return p && p->kind == kind ? p : nullptr;
}

double edge_length(const Catalog& catalog, const std::optional<Slot>& slot, Kind kind, double len) {
  const Preset* p = found(catalog, slot, kind);
  if (!p) return 0;
  if (const auto d = dur_seconds(*slot)) return std::clamp(*d, limits::kDur[0], limits::kDur[1]);
  return std::min(p->dur, len / 3);
}

// The travel that takes the item fully off the canvas toward (x, y), with a
// margin of 2 % of the canvas side.
double off_distance(const Ctx& ctx, std::array<double, 2> d) {
  const auto& g = ctx.item;
  const double r = g.rotation * std::numbers::pi / 180;
  const double hw = (std::abs(g.w * std::cos(r)) + std::abs(g.h * std::sin(r))) / 2;
  const double hh = (std::abs(g.w * std::sin(r)) + std::abs(g.h * std::cos(r))) / 2;
  const double cw = ctx.canvas[0], ch = ctx.canvas[1];
  const double ox = d[0] > 0 ? cw - (g.cx - hw) + 0.02 * cw : g.cx + hw + 0.02 * cw;
  const double oy = d[1] > 0 ? ch - (g.cy - hh) + 0.02 * ch : g.cy + hh + 0.02 * ch;
  if (d[0] != 0 && d[1] != 0) return std::min(ox, oy);
  if (d[0] != 0) return ox;
  if (d[1] != 0) return oy;
  return 0;
}

struct SlotRun {
  const Ctx& ctx;
  double spf;
  std::uint32_t unit;
  std::uint32_t units;
};

void apply_special(const SlotRun& run, const Preset& P, const Slot& S, double lt, double dur,
                   double p, std::size_t k, double spin, double u, AnimState& st) {
  const double w = run.ctx.item.w, h = run.ctx.item.h;
  const double offset =
      run.units >= 2 && P.text_only ? static_cast<double>(run.unit) / run.units : 0;
  const std::uint32_t seed = S.seed.value_or(1);
  const bool seeded = S.seed.has_value();
  std::visit(
      [&](const auto& sp) {
        using T = std::decay_t<decltype(sp)>;
        if constexpr (std::is_same_v<T, special::Sine>) {
          const double v = std::sin((p - offset) * 2 * std::numbers::pi) * sp.amp.at(k);
          if (sp.prop == Prop::Tx) st.dx += v * u;
          if (sp.prop == Prop::Ty) st.dy += v * u;
          if (sp.prop == Prop::Rotate) st.rotation += spin * v;
        } else if constexpr (std::is_same_v<T, special::Wiggle>) {
          const double two = 2 * lt;
          const std::uint32_t K = cell(two);
          const double f = two - std::floor(two);
          const double s = f * f * (3 - 2 * f);
          const std::uint32_t base = K + (seeded ? seed * 245489U : 245489U);
          const auto H = [](std::uint32_t n) { return lowbias32(n) / kU32Max * 2 - 1; };
          const auto N = [&](std::uint32_t c) {
            return H(base + c) + s * (H(base + c + 1) - H(base + c));
          };
          st.rotation += N(7919) * sp.rot.at(k);
          st.dx += N(15838) * w * sp.shift.at(k);
          st.dy += N(23757) * h * sp.shift.at(k);
        } else if constexpr (std::is_same_v<T, special::Flicker>) {
          const std::uint32_t K = cell(lt / 0.36);
          std::uint32_t m = K + (seeded ? seed * 131U : 131U);
          m ^= m >> 16;
          m *= 0x7feb352dU;
          m ^= m >> 15;
          const std::uint32_t q = m * 0x846ca68bU;
          if (((q ^ (q >> 16)) & 1U) == 0) {
            std::uint32_t r = m * 0x9c2d0d6fU;
            r ^= r >> 15;
            r *= 0x846ca68bU;
            r ^= r >> 16;
            const double start = K * 0.36 + 0.05 * r / kU32Max;
            if (start <= lt && lt < start + sp.dip_s) st.opacity *= 0.15;
          }
        } else if constexpr (std::is_same_v<T, special::Glitch>) {
          const std::uint32_t K = cell(lt / run.spf + 1e-6);
          if (P.kind == Kind::Loop && K >= sp.burst) return;
          const std::uint32_t hold = std::max<std::uint32_t>(sp.hold, 1);
          const std::uint32_t step = K / hold;
          const std::uint32_t g = lowbias32((seeded ? seed * 97U : 97U) + step);
          st.glitch = GlitchState{sp.rgb.at(k) * w * ((g & 1U) ? -1 : 1), sp.slice.at(k) * w, g};
          const double q = clamp01(run.spf * step * hold / std::max(dur, 1e-9));
          if (P.kind == Kind::In) st.opacity = q;
          if (P.kind == Kind::Out) st.opacity = 1 - q;
        } else if constexpr (std::is_same_v<T, special::Pendulum>) {
          st.pivot = {0.5, 0};
          st.rotation += std::sin(lt * 2 * std::numbers::pi / sp.p) * spin * sp.amp.at(k);
          st.opacity *= clamp01(std::min(lt / sp.fade, (dur - lt) / sp.fade));
        }
      },
      *P.special);
}

AnimState eval_slot(const SlotRun& run, const Preset& P, const Slot& S, double lt, double dur,
                    double p) {
  const Ctx& ctx = run.ctx;
  const std::size_t k = static_cast<std::size_t>(S.strength.value_or(Strength::Normal));
  const bool dir_param =
      P.has(Param::Dir4) || P.has(Param::Dir8) || P.has(Param::DirCentre4) || P.has(Param::DirLr);
  Dir dir = P.default_dir;
  if (dir_param && S.dir)
    dir = *S.dir;
  else if (P.has(Param::DirCentre4))
    dir = Dir::Centre;
  else if (P.has(Param::DirLr))
    dir = Dir::Left;
  const auto d = dir_vector(dir);
  const Axis axis = S.axis.value_or(Axis::X);
  const double spin = S.spin == Spin::Ccw ? -1 : 1;
  const std::optional<Ease> override =
      ease_override(S.easing.value_or(EaseChoice::Default), P.kind == Kind::Out);
  const std::optional<double> back =
      P.back_s ? std::optional<double>((*P.back_s)[k]) : std::nullopt;

  const double cw = ctx.canvas[0], ch = ctx.canvas[1];
  const double w = ctx.item.w, h = ctx.item.h;
  const double u = std::min(cw, ch) / 1080;
  const double short_side = std::min(w, h);
  const double off = off_distance(ctx, d);
  const bool near = S.distance == Distance::Short && P.has(Param::Distance);

  const UnitScale horizontal{w, near ? w : off, u, cw, short_side};
  const UnitScale vertical{h, near ? h : off, u, ch, short_side};
  const UnitScale& along_axis = axis == Axis::X ? horizontal : vertical;
  const UnitScale plain{};
  const UnitScale blur_scale{short_side, short_side, short_side, std::min(cw, ch), short_side};

  const auto& tracks = dir == Dir::Centre && !P.centre_tracks.empty() ? P.centre_tracks : P.tracks;

  AnimState st;
  Pivot pivot = P.pivot;
  if (P.has(Param::Pivot)) pivot = S.pivot.value_or(P.pivot);
  if (P.has(Param::Corner)) pivot = S.pivot.value_or(Pivot::BottomLeft);
  st.pivot = pivot_point(pivot);

  const ClipState clip_settings{P.clip.value_or(ClipShape::Inset),
                                1,
                                dir,
                                axis,
                                S.shape.value_or(Shape::Circle),
                                soft_or_default(S),
                                bands_or_default(S),
                                seed_or_default(S)};
  const double hue_phase =
      frac(p - (run.units > 1 ? static_cast<double>(run.unit) / run.units : 0));

  for (const Track& tr : tracks) {
    const auto at = [&](const UnitScale& scale) {
      return tr.sample(tr.prop == Prop::Hue ? hue_phase : p, k, override, back, scale);
    };
    switch (tr.prop) {
      case Prop::Along:
        st.dx += d[0] * at(horizontal);
        st.dy += d[1] * at(vertical);
        break;
      case Prop::Tx:
        st.dx += at(horizontal);
        break;
      case Prop::Ty:
        st.dy += at(vertical);
        break;
      case Prop::AxisShift:
        (axis == Axis::X ? st.dx : st.dy) += at(along_axis);
        break;
      case Prop::Scale: {
        const double v = at(plain);
        st.scale_x *= v;
        st.scale_y *= v;
        break;
      }
      case Prop::ScaleX:
        st.scale_x *= at(plain);
        break;
      case Prop::ScaleY:
        st.scale_y *= at(plain);
        break;
      case Prop::StretchAlong:
        (d[1] == 0 && d[0] != 0 ? st.scale_x : st.scale_y) *= at(plain);
        break;
      case Prop::StretchAxis:
        (axis == Axis::X ? st.scale_x : st.scale_y) *= at(plain);
        break;
      case Prop::Rotate:
        st.rotation += spin * at(plain);
        break;
      case Prop::RotateAxis:
        (axis == Axis::X ? st.rot_x : st.rot_y) += at(plain);
        break;
      case Prop::RotateX:
        st.rot_x += at(plain);
        break;
      case Prop::RotateY:
        st.rot_y += at(plain);
        break;
      case Prop::SkewX:
        st.skew_x += at(plain);
        break;
      case Prop::SkewY:
        st.skew_y += at(plain);
        break;
      case Prop::SkewXy: {
        const double v = at(plain);
        st.skew_x += v;
        st.skew_y += v;
        break;
      }
      case Prop::SkewDir:
        st.skew_x -= d[0] * at(plain);
        break;
      case Prop::Opacity:
        st.opacity *= clamp01(at(plain));
        break;
      case Prop::Blur:
        st.blur += std::max(at(blur_scale), 0.0);
        break;
      case Prop::Clip: {
        ClipState c = clip_settings;
        c.open = clamp01(at(plain));
        st.clip = c;
        break;
      }
      case Prop::Shimmer:
        st.shimmer = at(plain);
        break;
      case Prop::Hue:
        st.hue += at(plain);
        break;
      case Prop::Reveal:
        st.reveal = clamp01(at(plain));
        break;
      case Prop::Block:
        if (p < 1)
          st.block = at(plain);
        else
          st.block.reset();
        st.reveal = p >= 0.5 ? 1 : 0;
        break;
    }
  }

  if (P.clip == ClipShape::Rest)
    st.clip = ClipState{ClipShape::Rest, 1, dir, axis, Shape::Box, 0, 0, 0};
  if (P.perspective) st.perspective = std::max(w, h) * *P.perspective;
  if (ctx.main && P.edge_hide) {
    const double E = P.edge_hide->at(k);
    const double f = P.kind == Kind::In ? 1 - p : P.kind == Kind::Out ? p : 1;
    const double grow = 1 + f * 2 * E * u / std::max(cw, 1.0);
    st.scale_x *= grow;
    st.scale_y *= grow;
  }
  if (P.special) apply_special(run, P, S, lt, dur, p, k, spin, u, st);
  return st;
}

// Entrances and exits of a text's units start one stagger apart.
AnimState eval_staggered(const SlotRun& run, const Preset& P, const Slot& S, double t, double dur) {
  if (run.units >= 2 && P.stagger) {
    const double g = std::min(*P.stagger, dur / run.units);
    const double e = std::max(dur - g * (run.units - 1), 1e-6);
    const double lt = t - g * run.unit;
    return eval_slot(run, P, S, std::max(lt, 0.0), e, clamp01(lt / e));
  }
  return eval_slot(run, P, S, t, dur, clamp01(t / std::max(dur, 1e-9)));
}

// Eases a loop in and out over its window's first and last frames.
void ramp(AnimState& st, double J) {
  for (double* v : {&st.dx, &st.dy, &st.rotation, &st.rot_x, &st.rot_y, &st.skew_x, &st.skew_y,
                    &st.blur, &st.hue})
    *v *= J;
  for (double* v : {&st.scale_x, &st.scale_y, &st.opacity}) *v = 1 + (*v - 1) * J;
  if (st.clip) st.clip->open = 1 + (st.clip->open - 1) * J;
  if (st.glitch) {
    st.glitch->rgb *= J;
    st.glitch->slice *= J;
  }
  if (J <= 0) {
    st.glitch.reset();
    st.shimmer.reset();
  }
}

}  // namespace

double Ease::at(double x) const {
  return std::visit(At{clamp01(x)}, curve);
}

std::uint32_t lowbias32(std::uint32_t n) {
  n ^= n >> 16;
  n *= 0x7feb352dU;
  n ^= n >> 15;
  n *= 0x846ca68bU;
  n ^= n >> 16;
  return n;
}

double UnitScale::of(Unit unit) const {
  switch (unit) {
    case Unit::Off:
      return off;
    case Unit::U:
      return u;
    case Unit::Canvas:
      return canvas;
    case Unit::Short:
      return short_side;
    case Unit::S:
      break;
  }
  return s;
}

double Track::sample(double p, std::size_t strength, const std::optional<Ease>& override,
                     std::optional<double> back_s, const UnitScale& scale) const {
  if (keys.empty()) {
    switch (prop) {
      case Prop::Scale:
      case Prop::ScaleX:
      case Prop::ScaleY:
      case Prop::StretchAlong:
      case Prop::StretchAxis:
      case Prop::Opacity:
      case Prop::Clip:
      case Prop::Reveal:
        return 1;
      default:
        return 0;
    }
  }
  const auto value = [&](const Key& key) {
    return key.v.at(strength) * scale.of(key.unit.value_or(unit));
  };
  if (p <= keys.front().t) return value(keys.front());
  if (p > keys.back().t) return value(keys.back());
  std::size_t i = 1;
  while (i + 1 < keys.size() && p > keys[i].t) ++i;
  const Key& a = keys[i - 1];
  const Key& b = keys[i];
  const double x = (p - a.t) / std::max(b.t - a.t, 1e-12);
  Ease e = override.value_or(a.ease);
  if (!override && back_s) {
    if (auto* ob = std::get_if<ease::OutBack>(&e.curve)) ob->s = *back_s;
    if (auto* ib = std::get_if<ease::InBack>(&e.curve)) ib->s = *back_s;
  }
  const double va = value(a);
  return va + e.at(x) * (value(b) - va);
}

std::optional<Ease> ease_override(EaseChoice choice, bool exit) {
  switch (choice) {
    case EaseChoice::Smooth:
      return exit ? Ease::bezier(0.32, 0, 0.67, 0) : Ease::bezier(0.33, 1, 0.68, 1);
    case EaseChoice::Snappy:
      return exit ? Ease::bezier(0.7, 0, 0.84, 0) : Ease::bezier(0.16, 1, 0.3, 1);
    case EaseChoice::Gentle:
      return Ease::bezier(0.37, 0, 0.63, 1);
    case EaseChoice::Overshoot:
      return exit ? Ease::bezier(0.36, 0, 0.66, -0.56) : Ease::bezier(0.34, 1.56, 0.64, 1);
    case EaseChoice::Bouncy:
      return exit ? Ease::spring_rev(0.5, 0.3) : Ease::spring(0.5, 0.3);
    case EaseChoice::Linear:
      return Ease::linear();
    case EaseChoice::Default:
      break;
  }
  return std::nullopt;
}

bool AnimState::is_rest() const {
  return dx == 0 && dy == 0 && scale_x == 1 && scale_y == 1 && rotation == 0 && rot_x == 0 &&
         rot_y == 0 && skew_x == 0 && skew_y == 0 && opacity == 1 && blur == 0 && hue == 0 &&
         reveal >= 1 && !glitch && !shimmer && !block &&
         (!clip || (clip->open >= 1 && clip->shape != ClipShape::Rest));
}

double seconds_per_frame(const Ctx& ctx) {
  return static_cast<double>(ctx.fps[1]) /
         static_cast<double>(std::max<std::int64_t>(ctx.fps[0], 1));
}

double length_seconds(const Ctx& ctx) {
  return std::max(
      static_cast<double>(ctx.len[0]) / static_cast<double>(std::max<std::int64_t>(ctx.len[1], 1)),
      0.0);
}

Timing timing(const Catalog& catalog, const Animation& animation, const Ctx& ctx) {
  const double spf = seconds_per_frame(ctx);
  const double len = length_seconds(ctx);
  Timing t;
  t.bypass = len < limits::kBypassFrames * spf - 1e-9;
  t.in_s = edge_length(catalog, animation.in, Kind::In, len);
  t.out_s = edge_length(catalog, animation.out, Kind::Out, len);
  const double both = t.in_s + t.out_s;
  if (both > 0 && len < both) {
    const double f = len / both;
    const double floor = std::min(limits::kFloorFrames * spf, len / 2);
    for (double* v : {&t.in_s, &t.out_s})
      if (*v > 0) *v = std::max(*v * f, floor);
    const double sum = t.in_s + t.out_s;
    if (sum > len) {
      t.in_s *= len / sum;
      t.out_s *= len / sum;
    }
  }
  t.hold_s = std::max(len - t.in_s - t.out_s, 0.0);
  if (const Preset* p = found(catalog, animation.loop, Kind::Loop)) {
    t.period = std::clamp(dur_seconds(*animation.loop).value_or(p->dur), limits::kPeriod[0],
                          limits::kPeriod[1]);
    if (p->min_period) t.period = std::max(t.period, *p->min_period);
    if (len - t.out_s - t.in_s < t.period / 2)
      t.loop_skipped = true;
    else
      t.loop_window = std::array<double, 2>{t.in_s, len - t.out_s};
  }
  return t;
}

AnimState eval_unit(const Catalog& catalog, const Animation& animation, const Ctx& ctx,
                    std::int64_t frame, std::uint32_t unit, std::uint32_t units) {
  const double spf = seconds_per_frame(ctx);
  const double len = length_seconds(ctx);
  const double t = spf * static_cast<double>(frame);
  const Timing tm = timing(catalog, animation, ctx);
  if (t < 0 || tm.bypass || t >= len + 1e-9) return {};
  const SlotRun run{ctx, spf, unit, units};

  if (const Preset* p = found(catalog, animation.combo, Kind::Combo))
    return eval_slot(run, *p, *animation.combo, t, len, clamp01(t / std::max(len, 1e-9)));
  if (t < tm.in_s && tm.in_s > 0)
    if (const Preset* p = found(catalog, animation.in, Kind::In))
      return eval_staggered(run, *p, *animation.in, t, tm.in_s);
  if (tm.out_s > 0 && t >= len - tm.out_s)
    if (const Preset* p = found(catalog, animation.out, Kind::Out))
      return eval_staggered(run, *p, *animation.out, t - (len - tm.out_s), tm.out_s);
  if (tm.loop_window && (*tm.loop_window)[0] <= t && t < (*tm.loop_window)[1])
    if (const Preset* p = found(catalog, animation.loop, Kind::Loop)) {
      const auto [a, b] = *tm.loop_window;
      const double lt = t - a;
      AnimState st = eval_slot(run, *p, *animation.loop, lt, tm.period, frac(lt / tm.period));
      ramp(st, clamp01(std::min(lt, b - t) / (limits::kRampFrames * spf)));
      return st;
    }
  return {};
}

AnimState eval(const Catalog& catalog, const Animation& animation, const Ctx& ctx,
               std::int64_t frame) {
  return eval_unit(catalog, animation, ctx, frame, 0, 1);
}

}  // namespace vx_animate
