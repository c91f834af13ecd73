#include <algorithm>
#include <cmath>
#include <numbers>

#include "values.hpp"
#include "vx_core/int128.hpp"
#include "vx_export/capcut.hpp"

namespace vx_jobs::capcut {

namespace {

// a × b ÷ c in 128 bits toward zero; 0 when the quotient does not fit.

std::int64_t capcut_on_timeline(std::int64_t us, std::int64_t start, std::int64_t length,
                                std::int64_t base) {
  vx_core::i128 into = static_cast<vx_core::i128>(us) - start;
  into = std::clamp<vx_core::i128>(into, 0, length);
  return base + static_cast<std::int64_t>(into);
}

}  // namespace

vx_core::json::Array keyframe_list(const KeyPoints& points, DraftIds& ids) {
  vx_core::json::Array list;
  for (auto [offset, value] : points) list.push_back(keyframe_point(ids, offset, value));
  return list;
}

KeyPoints read_keyframes(const Value& keyframes) {
  KeyPoints points;
  if (!keyframes.is_array()) return points;
  for (const Value& k : keyframes.as_array()) {
    const Value* values = k.find("values");
    double v = values && values->is_array() && !values->as_array().empty()
                   ? number_or(&values->as_array()[0], 0.0)
                   : 0.0;
    points.emplace_back(int_or_zero(k.find("time_offset")), v);
  }
  return points;
}

std::vector<ClockKey> keys_on_timeline(const std::vector<ClockKey>& keys, std::uint32_t rate,
                                       std::int64_t start, std::int64_t length, std::int64_t base) {
  std::vector<ClockKey> out;
  for (const ClockKey& k : keys) {
    std::int64_t us = muldiv(k.position, 1'000'000, rate);
    out.push_back({capcut_on_timeline(us, start, length, base), k.values});
  }
  return out;
}

std::vector<std::int64_t> seconds_on_timeline(const std::vector<double>& seconds,
                                              std::int64_t start, std::int64_t length,
                                              std::int64_t base) {
  std::vector<std::int64_t> out;
  for (double s : seconds)
    out.push_back(capcut_on_timeline(round_away(s * 1'000'000), start, length, base));
  return out;
}

std::vector<CapcutKey> transform_keys(const std::vector<ItemKey>& keys, double scale, double cx,
                                      double cy, Size2 picture, Size2 material, Size2 canvas,
                                      std::int64_t base, std::int64_t length) {
  const double W = canvas.w, H = canvas.h;
  const double pw = std::max(picture.w, 1.0), ph = std::max(picture.h, 1.0);
  const double mw = std::max(material.w, 1.0), mh = std::max(material.h, 1.0);
  const double f = std::min(W / pw, H / ph) * scale;
  const double m = std::min(W / mw, H / mh);
  std::vector<CapcutKey> out;
  for (const ItemKey& k : keys) {
    CapcutKey c;
    c.time = base + std::clamp<std::int64_t>(k.time, 0, length);
    c.scale_x = (k.scale_x * f) / (mw * m);
    c.scale_y = (k.scale_y * f) / (mh * m);
    c.x = (((k.x - pw * 0.5) * f + (W * 0.5 + W * cx * 0.5)) - W * 0.5) / (W * 0.5);
    c.y = -((((k.y - ph * 0.5) * f + (H * 0.5 - H * cy * 0.5)) - H * 0.5) / (H * 0.5));
    c.rotation = turn_degrees(k.rotation);
    c.alpha = std::clamp(k.opacity, 0.0, 1.0);
    out.push_back(c);
  }
  return out;
}

std::vector<PlacedKey> zoom_keys(const std::vector<ZoomKey>& keys, const ClipPlace& place,
                                 Size2 canvas) {
  const double W = canvas.w, H = canvas.h;
  const double theta = place.rotation * std::numbers::pi / 180;
  const double c = std::cos(theta), n = std::sin(theta);
  const double l = place.scale;
  std::vector<PlacedKey> out;
  for (const ZoomKey& k : keys) {
    double ox = k.dx * W / 2, oy = -k.dy * H / 2;
    double rx = ox * c - oy * n, ry = ox * n + oy * c;
    out.push_back({k.time, k.z * l, (W * place.x + l * rx - W / 2) / (W / 2),
                   -(H * place.y + l * ry - H / 2) / (H / 2), turn_degrees(place.rotation)});
  }
  return out;
}

KeyPoints key_component(const std::vector<CapcutKey>& keys, std::size_t component) {
  KeyPoints out;
  for (const CapcutKey& k : keys) {
    const double values[] = {k.scale_x, k.scale_y, k.x, k.y, k.rotation, k.alpha};
    out.emplace_back(k.time, values[std::min<std::size_t>(component, 5)]);
  }
  return out;
}

std::vector<double> curve_at(const std::vector<double>& values,
                             const std::vector<std::pair<double, double>>& curve) {
  std::vector<double> out;
  for (double v : values) {
    if (curve.empty()) {
      out.push_back(0.0);
      continue;
    }
    if (v <= curve.front().first || curve.size() == 1) {
      out.push_back(curve.front().second);
      continue;
    }
    double y = curve.back().second;
    for (std::size_t j = 1; j < curve.size(); ++j) {
      if (!(curve[j].first > v)) continue;
      auto [x0, y0] = curve[j - 1];
      auto [x1, y1] = curve[j];
      y = x1 <= x0 ? y1 : y0 + (y1 - y0) * (v - x0) / (x1 - x0);
      break;
    }
    out.push_back(y);
  }
  return out;
}

std::vector<std::int64_t> marker_times(const std::vector<Marker>& markers, std::string_view source,
                                       std::int64_t start, vx_core::rational::Rational ratio,
                                       std::int64_t lo, std::int64_t hi) {
  using vx_core::rational::Rational;
  std::vector<std::int64_t> out;
  for (const Marker& m : markers) {
    if (m.source != source) continue;
    vx_core::i128 delta = static_cast<vx_core::i128>(m.position) - start;
    std::int64_t t = 0;
    if (delta >= vx_core::kI64Min && delta <= vx_core::kI64Max) {
      if (auto seconds = Rational::integer(static_cast<std::int64_t>(delta)).checked_mul(ratio)) {
        // Halves go away from zero, as every other rounding of a draft time.
        vx_core::i128 num = static_cast<vx_core::i128>(seconds->num()) * 1'000'000;
        vx_core::i128 den = seconds->den();
        vx_core::i128 q = (num >= 0 ? num * 2 + den : num * 2 - den) / (den * 2);
        if (q >= vx_core::kI64Min && q <= vx_core::kI64Max) t = static_cast<std::int64_t>(q);
      }
    }
    if (lo < t && t < hi) out.push_back(t);
  }
  return out;
}

std::vector<std::int64_t> part_starts(const std::vector<std::int64_t>& part_samples,
                                      vx_core::rational::Rational clock, std::int64_t lo,
                                      std::int64_t hi) {
  std::vector<std::int64_t> out;
  for (std::size_t i = 1; i < part_samples.size(); ++i) {
    vx_core::i128 q =
        static_cast<vx_core::i128>(part_samples[i]) * 1'000'000 * clock.num() / clock.den();
    std::int64_t t =
        (q >= vx_core::kI64Min && q <= vx_core::kI64Max) ? static_cast<std::int64_t>(q) : 0;
    if (lo < t && t < hi) out.push_back(t);
  }
  return out;
}

std::vector<std::string> draft_names(const Value& draft_list) {
  std::vector<std::string> names;
  const Value* store = draft_list.find("all_draft_store");
  if (!store || !store->is_array()) return names;
  for (const Value& entry : store->as_array())
    if (const Value* name = entry.find("draft_name"); name && name->is_string())
      names.push_back(name->as_string());
  return names;
}

std::expected<std::vector<DraftInfo>, std::string> draft_infos(
    const std::filesystem::path& drafts_root) {
  std::error_code ec;
  std::filesystem::directory_iterator it(drafts_root, ec);
  if (ec) return std::unexpected(ec.message());
  std::vector<DraftInfo> found;
  for (std::filesystem::directory_iterator end; it != end; it.increment(ec)) {
    if (ec) break;
    auto info = it->path() / "draft_info.json";
    std::error_code item;
    if (!std::filesystem::is_regular_file(info, item)) continue;
    auto modified = std::filesystem::last_write_time(info, item);
    if (item) continue;
    found.push_back({modified, info});
  }
  return found;
}

void fill_list(std::vector<std::int64_t>& list, std::size_t n, std::int64_t fill) {
  list.resize(n, fill);
}

}  // namespace vx_jobs::capcut
