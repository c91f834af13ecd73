#include "vx_export/motion_export.hpp"

#include <fmt/format.h>

#include <algorithm>
#include <cmath>

#include "vx_core/int128.hpp"
#include "vx_export/capcut.hpp"

namespace vx_jobs::motion {

namespace {

using vx_core::schema::plan::EditPlan;
using vx_core::schema::plan::Keep;

double median(std::vector<double> v) {
  std::sort(v.begin(), v.end());
  return v[v.size() / 2];
}

double at_share(std::vector<double> v, double share) {
  std::sort(v.begin(), v.end());
  return v[static_cast<std::size_t>(std::floor(static_cast<double>(v.size() - 1) * share))];
}

struct Box {
  double l, t, r, b;
};

Box clamped(Box box, const FrameRect& f) {
  return {std::max(box.l, f.x), std::max(box.t, f.y), std::min(box.r, f.x + f.w),
          std::min(box.b, f.y + f.h)};
}

// The fixed points along one axis that keep [lo_edge, hi_edge] in view at
// zoom `z` of the window starting at `start` of length `len`.
std::pair<double, double> fixed_range(double lo_edge, double hi_edge, double start, double len,
                                      double z) {
  if (!(lo_edge < hi_edge)) return {start, start + len};
  const double k = 1 - 1 / z;
  return {(hi_edge - (start + len) / z) / k, (lo_edge - start / z) / k};
}

std::string fixed6(double v) {
  return fmt::format("{:.6f}", v);
}

constexpr double kNoZoom = 1.000000001;

}  // namespace

Framing framing_in(std::span<const FaceBox> faces, const FrameRect& f, bool caption, double z,
                   double caption_top) {
  const double cx = f.x + f.w / 2, cy = f.y + f.h / 2;
  if (z <= 1 || faces.empty()) return {cx, cy, z, false};
  std::vector<double> xs, ys;
  Box head{INFINITY, INFINITY, -INFINITY, -INFINITY};
  for (const FaceBox& b : faces) {
    xs.push_back(b[0] + b[2] / 2);
    ys.push_back(b[1] + b[3] / 2);
    const double l = b[0] - 0.25 * b[2], t = b[1] - 0.6 * b[3];
    head = {std::min(head.l, l), std::min(head.t, t), std::max(head.r, l + 1.5 * b[2]),
            std::max(head.b, t + 1.85 * b[3])};
  }
  const double mx = median(xs), my = median(ys);
  const Box c = clamped(head, f);
  double Z = z;
  if (c.l < c.r && c.t < c.b)
    Z = std::max(1.0, std::min({z, f.w / (c.r - c.l), f.h / (c.b - c.t)}));
  const double cap = f.y + caption_top * f.h;
  const bool above = caption && c.b <= cap;
  if (Z <= kNoZoom) return {cx, cy, 1, true};
  for (;;) {
    const auto [xlo, xhi] = fixed_range(c.l, c.r, f.x, f.w, Z);
    const auto [ylo, yhi] = fixed_range(c.t, c.b, f.y, f.h, Z);
    const double x =
        std::clamp(std::clamp(mx, std::min(xlo, xhi), std::max(xlo, xhi)), f.x, f.x + f.w);
    const double y =
        std::clamp(std::clamp(my, std::min(ylo, yhi), std::max(ylo, yhi)), f.y, f.y + f.h);
    if (!above) return {x, y, Z, Z < z - 1e-9};
    const double need = (c.b * Z - cap) / (Z - 1);
    if (need <= std::min(yhi, f.y + f.h) + 1e-9) return {x, std::max(y, need), Z, Z < z - 1e-9};
    Z = std::max(1.0, Z - 0.005);
    if (Z <= kNoZoom) return {cx, cy, 1, true};
  }
}

Framing framing_face(std::span<const FaceBox> faces, const FrameRect& f, bool caption, double z,
                     double caption_top) {
  const double cx = f.x + f.w / 2, cy = f.y + f.h / 2;
  if (z <= 1 || faces.empty()) return {cx, cy, z, false};
  std::vector<double> mids, ls, ts, rs, bs, eyes;
  for (const FaceBox& b : faces) {
    mids.push_back(b[0] + b[2] / 2);
    ls.push_back(b[0] - 0.1 * b[2]);
    ts.push_back(b[1] - 0.1 * b[3]);
    rs.push_back(b[0] + 1.1 * b[2]);
    bs.push_back(b[1] + 1.1 * b[3]);
    eyes.push_back(b[1] + 0.27 * b[3]);
  }
  Box box{at_share(ls, 0.05), at_share(ts, 0.05), at_share(rs, 0.95), at_share(bs, 0.95)};
  for (const FaceBox& b : faces) {
    const double l = b[0] + 0.15 * b[2], t = b[1] + 0.1 * b[3];
    box = {std::min(box.l, l), std::min(box.t, t), std::max(box.r, l + 0.7 * b[2]),
           std::max(box.b, t + 0.8 * b[3])};
  }
  const Box c = clamped(box, f);
  const double mx = median(mids);
  const double ey = std::clamp(median(eyes), f.y, f.y + f.h);
  const double cap = f.y + caption_top * f.h;
  double Z = z;
  if (c.l < c.r) Z = std::min(Z, f.w / (c.r - c.l));
  if (c.t < ey) Z = std::min(Z, (ey - f.y) / (ey - c.t));
  if (ey < c.b) Z = std::min(Z, (f.y + f.h - ey) / (c.b - ey));
  if (caption && ey < c.b && c.b <= cap) Z = std::min(Z, (cap - ey) / (c.b - ey));
  Z = std::max(Z, 1.0);
  if (Z <= kNoZoom) return {cx, cy, 1, true};
  const double k = 1 - 1 / Z;
  const double lo = (c.r - (f.x + f.w) / Z) / k, hi = (c.l - f.x / Z) / k;
  const double x = std::clamp(std::clamp(mx, std::min(lo, hi), std::max(lo, hi)), f.x, f.x + f.w);
  return {x, ey, Z, Z < z - 1e-9};
}

FrameRect social_frame_in(std::uint32_t width, std::uint32_t height, std::uint16_t crop_x_permille,
                          const SocialTarget& target) {
  const double W = width < 2 ? 1.0 : width, H = height < 2 ? 1.0 : height;
  const double a = static_cast<double>(target.num) / std::max<std::uint32_t>(target.den, 1);
  if (W / H > a) {
    const double w = a * H / W;
    return {(1 - w) * std::min<std::uint16_t>(crop_x_permille, 1000) / 1000.0, 0, w, 1};
  }
  const double h = (W / a) / H;
  const double v = target.crop_y_permille
                       ? std::min<std::uint16_t>(*target.crop_y_permille, 1000) / 1000.0
                       : 0.5;
  return {0, (1 - h) * v, 1, h};
}

std::vector<FaceBox> faces_between(const Faces& faces, const EditPlan& plan, std::int64_t a,
                                   std::int64_t b) {
  const auto starts = plan.output_starts();
  std::vector<FaceBox> out;
  for (const auto& [at, box] : faces.samples)
    for (std::size_t k = 0; k < plan.keeps.size(); ++k) {
      const Keep& keep = plan.keeps[k];
      if (at < keep.a_in.value || at >= keep.a_out.value) continue;
      const std::int64_t pos = at - keep.a_in.value + starts[k];
      if (a <= pos && pos < b) out.push_back(box);
    }
  return out;
}

double level_at(std::span<const Key> keys, std::int64_t t, std::int64_t lead) {
  if (keys.empty() || t < keys.front().at - lead) return 0;
  auto between = [t](const Key& a, const Key& b) {
    if (a.at >= b.at) return a.v;
    double u =
        std::clamp(static_cast<double>(t - a.at) / static_cast<double>(b.at - a.at), 0.0, 1.0);
    if (!b.linear) u = u < 0.5 ? 4 * u * u * u : 1 - std::pow(2 - 2 * u, 3) / 2;
    return a.v + (b.v - a.v) * u;
  };
  for (std::size_t i = 0; i + 1 < keys.size(); ++i) {
    const Key &a = keys[i], &b = keys[i + 1];
    if (t < b.at - lead) return b.ease ? between(a, b) : a.v;
    if (b.ease && t < b.at) return between(a, b);
  }
  return keys.back().v;
}

double z_at(const Placed& zoom, std::int64_t t, std::int64_t lead) {
  return 1 + (zoom.z - 1) * level_at(zoom.keys, t, lead);
}

std::vector<Placed> place(std::span<const Zoom> zooms, const Faces& faces, const EditPlan& plan,
                          const FrameRect& frame, bool caption, bool face_framing,
                          double caption_top) {
  std::vector<Placed> out;
  out.reserve(zooms.size());
  for (const Zoom& z : zooms) {
    const auto seen = faces_between(faces, plan, z.start, z.end);
    const double asked = z.amount_pct / 100.0;
    const Framing f = face_framing ? framing_face(seen, frame, caption, asked, caption_top)
                                   : framing_in(seen, frame, caption, asked, caption_top);
    out.push_back({z.key, z.keys, z.start, z.end, f.zoom, f.x, f.y, f.limited, z.kind});
  }
  return out;
}

std::vector<OutFrame> out_frames(const EditPlan& plan, std::span<const std::int64_t> pts,
                                 std::int64_t tb_num, std::int64_t tb_den) {
  const auto starts = plan.output_starts();
  const vx_core::i128 rate = plan.source_rate.get();
  const vx_core::i128 den = std::max<std::int64_t>(tb_den, 1);
  std::vector<OutFrame> out;
  for (std::size_t i = 0; i < plan.keeps.size(); ++i) {
    const Keep& k = plan.keeps[i];
    auto u = std::lower_bound(pts.begin(), pts.end(), k.v_in_pts);
    for (; u != pts.end() && *u < k.v_out_pts; ++u) {
      // Halves up: floor((2·x + den) / (2·den)) for x ≥ 0.
      const vx_core::i128 x = tb_num * rate * (*u - k.v_in_pts);
      const auto at = static_cast<std::int64_t>((2 * x + den) / (2 * den));
      out.push_back({starts[i] + at, i, *u});
    }
  }
  return out;
}

std::vector<FrameZoom> render_frames(std::span<const Placed> zooms,
                                     std::span<const OutFrame> frames, std::uint32_t rate) {
  const std::int64_t lead = rate / 1000;
  std::vector<FrameZoom> out;
  for (const OutFrame& f : frames)
    for (const Placed& p : zooms)
      if (p.start - lead <= f.at && f.at < p.end - lead) {
        out.push_back({static_cast<double>(f.at) / std::max<std::uint32_t>(rate, 1),
                       z_at(p, f.at, lead), p.cx, p.cy});
        break;
      }
  return out;
}

Exprs exprs(std::span<const Placed> zooms, std::uint32_t rate) {
  const double r = std::max<std::uint32_t>(rate, 1);
  Exprs e;
  for (auto p = zooms.rbegin(); p != zooms.rend(); ++p) {
    const double s = p->start / r - 0.001, end = p->end / r - 0.001;
    const std::string cond =
        fmt::format("between(t\\,{}\\,{})*lt(t\\,{})", fixed6(s), fixed6(end), fixed6(end));
    std::string level = "0";
    const auto& keys = p->keys;
    if (!keys.empty()) {
      level = fixed6(keys.back().v);
      for (std::size_t i = keys.size() - 1; i >= 1; --i) {
        const Key &k = keys[i], &prev = keys[i - 1];
        double at = k.at / r;
        std::string segment;
        if (prev.at < k.at && k.ease) {
          const std::string u =
              fmt::format("((t-{})/{})", fixed6(prev.at / r), fixed6((k.at - prev.at) / r));
          segment = k.linear ? fmt::format("({}+({})*{})", fixed6(prev.v), fixed6(k.v - prev.v), u)
                             : fmt::format(
                                   "({0}+({1})*if(lt({2}\\,0.5)\\,4*pow({2}\\,3)\\,1-pow(2-"
                                   "2*{2}\\,3)/2))",
                                   fixed6(prev.v), fixed6(k.v - prev.v), u);
        } else {
          segment = fixed6(prev.v);
          if (!k.ease) at -= 0.001;
        }
        level = fmt::format("if(lt(t\\,{})\\,{}\\,{})", fixed6(at), segment, level);
      }
      level = fmt::format("if(lt(t\\,{})\\,0\\,{})", fixed6(keys.front().at / r - 0.001), level);
    }
    e.zoom = fmt::format("if({}\\,1+{}*({})\\,{})", cond, fixed6(p->z - 1), level, e.zoom);
    e.x = fmt::format("if({}\\,{}\\,{})", cond, fixed6(p->cx), e.x);
    e.y = fmt::format("if({}\\,{}\\,{})", cond, fixed6(p->cy), e.y);
  }
  return e;
}

std::vector<OutFrame> splits(std::span<const Placed> zooms, std::span<const OutFrame> frames) {
  std::vector<std::int64_t> candidates;
  for (const Placed& p : zooms) {
    if (p.keys.empty()) continue;
    if (!p.keys.front().ease && p.keys.front().v != 0) candidates.push_back(p.keys.front().at);
    for (std::size_t i = 1; i < p.keys.size(); ++i)
      if (!p.keys[i].ease && std::abs(p.keys[i].v - p.keys[i - 1].v) > 1e-12)
        candidates.push_back(p.keys[i].at);
  }
  std::vector<OutFrame> out;
  for (std::int64_t c : candidates) {
    const auto it = std::lower_bound(frames.begin(), frames.end(), c,
                                     [](const OutFrame& f, std::int64_t v) { return f.at < v; });
    const auto d = static_cast<std::size_t>(it - frames.begin());
    if (d == 0 || d >= frames.size() || frames[d].at != c || frames[d].keep != frames[d - 1].keep)
      continue;
    if (std::find(out.begin(), out.end(), frames[d]) == out.end()) out.push_back(frames[d]);
  }
  std::stable_sort(out.begin(), out.end(),
                   [](const OutFrame& a, const OutFrame& b) { return a.at < b.at; });
  return out;
}

EditPlan split_plan(const EditPlan& plan, std::span<const OutFrame> at) {
  EditPlan out = plan;
  if (at.empty()) return out;
  const auto starts = plan.output_starts();
  out.keeps.clear();
  std::vector<std::uint32_t> first_piece;  // per old keep, its first piece's index
  for (std::size_t i = 0; i < plan.keeps.size(); ++i) {
    first_piece.push_back(static_cast<std::uint32_t>(out.keeps.size()));
    Keep rest = plan.keeps[i];
    for (const OutFrame& f : at) {
      if (f.keep != i) continue;
      const std::int64_t g = f.at - starts[i] + plan.keeps[i].a_in.value;
      if (rest.v_in_pts < f.src && f.src < rest.v_out_pts && rest.a_in.value < g &&
          g < rest.a_out.value) {
        Keep piece = rest;
        piece.a_out.value = g;
        piece.v_out_pts = f.src;
        out.keeps.push_back(piece);
        rest.a_in.value = g;
        rest.v_in_pts = f.src;
      }
    }
    out.keeps.push_back(rest);
  }
  for (auto& gap : out.gaps)
    gap.before = gap.before < first_piece.size() ? first_piece[gap.before]
                                                 : static_cast<std::uint32_t>(out.keeps.size());
  return out;
}

std::vector<std::int64_t> key_times(std::span<const Placed> zooms, std::int64_t a, std::int64_t b,
                                    std::uint32_t rate) {
  // The draft writer picks its key times the same way.
  std::vector<capcut::ZoomPunch> punches;
  punches.reserve(zooms.size());
  for (const Placed& p : zooms) {
    auto& punch = punches.emplace_back();
    for (const Key& k : p.keys) punch.keys.push_back({k.at, k.v, k.ease, k.linear});
  }
  return capcut::zoom_key_times(punches, a, b, rate);
}

std::optional<RenderZoom> Export::render(const EditPlan& plan, const FrameRect& frame, bool rotated,
                                         std::int32_t rotation) const {
  auto placed = place(zooms, faces, plan, frame, caption, face_framing, caption_top);
  keep_real_zooms(placed);
  if (placed.empty()) return std::nullopt;
  if (rotated) {
    const int r = ((rotation % 360) + 360) % 360;
    for (Placed& p : placed) {
      const double x = p.cx, y = p.cy;
      if (r == 90) p.cx = 1 - y, p.cy = x;
      if (r == 270) p.cx = y, p.cy = 1 - x;
      if (r == 180) p.cx = 1 - x, p.cy = 1 - y;
    }
  }
  const std::uint32_t rate = plan.source_rate.get();
  return RenderZoom{exprs(placed, rate).zoom, render_frames(placed, this->frames, rate),
                    max_zoom(placed).value_or(1.0)};
}

NleZooms Export::nle(const EditPlan& plan) const {
  const auto placed = place(zooms, faces, plan, FrameRect{}, caption, face_framing, caption_top);
  NleZooms out{split_plan(plan, splits(placed, frames)), {}};
  const std::uint32_t rate = plan.source_rate.get();
  const std::int64_t lead = rate / 1000;
  const auto fps = plan.fps.get();
  const auto starts = out.plan.output_starts();
  for (std::size_t j = 0; j < out.plan.keeps.size(); ++j) {
    const Keep& k = out.plan.keeps[j];
    const std::int64_t c = starts[j], len = k.a_out.value - k.a_in.value;
    std::vector<EditorKey> keys;
    for (std::int64_t e : key_times(placed, c, c + len, rate)) {
      const std::int64_t h = std::clamp(e, c, std::max(c, c + len - 2 * lead));
      EditorKey key = editor_key(editor_frame(e - c, rate, fps.den(), fps.num()), 1, 0.5, 0.5);
      for (const Placed& p : placed)
        if (p.start - lead <= h && h < p.end - lead) {
          key = editor_key(key.frame, z_at(p, h, lead), p.cx, p.cy);
          break;
        }
      keys.push_back(key);
    }
    out.keys.push_back(editor_keys_reduced(std::move(keys)));
  }
  return out;
}

}  // namespace vx_jobs::motion
