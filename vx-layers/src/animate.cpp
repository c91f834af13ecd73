#include "vx_layers/animate.hpp"

#include <algorithm>
#include <cmath>

#include <limits>

#include <fmt/format.h>

#include "vx_animate/animate_json.hpp"
#include "vx_core/int128.hpp"
#include "vx_core/json.hpp"

namespace vx_jobs::animate {

std::vector<std::string> pipe_args(const std::vector<std::string>& fixed,
                                   const std::optional<std::string>& last) {
  std::vector<std::string> out = fixed;
  if (last) out.push_back(*last);
  return out;
}

std::vector<TimedState> uncovered_states(const std::vector<TimedState>& states) {
  std::vector<TimedState> out;
  for (const auto& ts : states) {
    const auto& s = ts.second;
    const bool clipped =
        s.clip && s.clip->shape != vx_animate::ClipShape::Rest && s.clip->open < 1.0;
    if (s.opacity < 1.0 || clipped) out.push_back(ts);
  }
  return out;
}

std::vector<TimedState> moving_states(const std::vector<TimedState>& states) {
  std::vector<TimedState> out;
  for (const auto& ts : states) {
    const auto& s = ts.second;
    if (std::abs(s.scale_x - 1) > 1e-9 || s.dx != 0 || s.dy != 0) out.push_back(ts);
  }
  return out;
}

std::vector<std::string> zoom_windows(const std::vector<std::pair<double, double>>& spans) {
  std::vector<std::string> out;
  out.reserve(spans.size());
  for (const auto& [start, end] : spans)
    out.push_back(fmt::format("between(t\\,{:.6f}\\,{:.6f})", start - 0.0005, end - 0.0005));
  return out;
}

namespace {
std::string flash_clock(double t) {
  const double minutes = std::floor(t / 60);
  auto whole = static_cast<std::int64_t>(minutes);
  std::string seconds = fmt::format("{:04.1f}", t - 60 * minutes);
  // Seconds that round up to a whole minute carry into it.
  if (seconds == "60.0") ++whole, seconds = "00.0";
  return fmt::format("{}:{}", whole, seconds);
}

// 0, 1 or 2 for a fraction across the frame.
int flash_third(double v) {
  return static_cast<int>(std::clamp(std::floor(3 * v + 0.25), 0.0, 2.0));
}
}  // namespace

std::vector<std::string> flash_messages(const std::vector<vx_animate::flash::Warning>& findings) {
  static constexpr const char* kColumns[] = {"left", "centre", "right"};
  static constexpr const char* kRows[] = {"top", "middle", "bottom"};
  std::vector<std::string> out;
  out.reserve(findings.size());
  for (const auto& f : findings)
    out.push_back(fmt::format(
        "Possible flashing at {}–{}: {} {} flashes in one second ({} {}), over the safe 3. Some "
        "viewers can have seizures; slow the animation down or use another.",
        flash_clock(f.start), flash_clock(f.end), f.count, f.kind == "red" ? "red" : "bright",
        kRows[flash_third(f.y)], kColumns[flash_third(f.x)]));
  return out;
}

std::vector<BakedKey> baked_keys(std::int64_t first, std::int64_t last, double start, double fps,
                                 const std::vector<TimedState>& states,
                                 const std::vector<ZoomKey>& zooms, double width, double height) {
  static const vx_animate::AnimState rest;
  std::vector<BakedKey> out;
  for (std::int64_t i = first; i < last; ++i) {
    const double t = start + static_cast<double>(i) / fps;
    const vx_animate::AnimState* s = &rest;
    for (const auto& ts : states)
      if (std::abs(ts.first - t) < 0.5 / fps) {
        s = &ts.second;
        break;
      }
    double z = 1, ox = 0, oy = 0;
    if (!zooms.empty()) {
      auto next =
          std::find_if(zooms.begin(), zooms.end(), [&](const ZoomKey& k) { return k.frame > i; });
      if (next == zooms.begin()) {
        z = next->zoom, ox = next->ox, oy = next->oy;
      } else if (next == zooms.end()) {
        z = zooms.back().zoom, ox = zooms.back().ox, oy = zooms.back().oy;
      } else {
        const ZoomKey& a = *(next - 1);
        const double w = static_cast<double>(i - a.frame) /
                         static_cast<double>(std::max<std::int64_t>(next->frame - a.frame, 1));
        z = a.zoom + (next->zoom - a.zoom) * w;
        ox = a.ox + (next->ox - a.ox) * w;
        oy = a.oy + (next->oy - a.oy) * w;
      }
    }
    out.push_back({i, z * (s->scale_x + s->scale_y) / 2, ox + s->dx * z / width,
                   oy + s->dy * z / height, s->rotation, std::clamp(s->opacity, 0.0, 1.0)});
  }
  return out;
}

std::vector<vx_animate::AnimState> frame_states(std::int64_t first, std::int64_t last,
                                                std::uint32_t fps_num, std::uint32_t fps_den,
                                                std::uint32_t sample_rate,
                                                const StateAt& state_at) {
  std::vector<vx_animate::AnimState> out;
  for (std::int64_t f = first; f < last; ++f) {
    // |f| × den × rate stays below 2^127, so the product cannot wrap.
    const vx_core::i128 at =
        static_cast<vx_core::i128>(f) * fps_den * sample_rate / std::max<std::uint32_t>(fps_num, 1);
    const bool fits = at >= vx_core::kI64Min && at <= vx_core::kI64Max;
    out.push_back(
        state_at(fits ? static_cast<std::int64_t>(at) : std::numeric_limits<std::int64_t>::max()));
  }
  return out;
}

std::vector<std::pair<std::string, vx_core::json::Value>> unsupported_parts(
    const std::vector<std::pair<vx_animate::Kind, std::string>>& parts,
    const vx_animate::Animation& animation) {
  std::vector<std::pair<std::string, vx_core::json::Value>> out;
  for (const auto& [kind, name] : parts) {
    const auto& slot = vx_animate::slot_of(animation, kind);
    if (!slot) continue;
    auto value = vx_core::json::to_value(*slot);
    out.emplace_back(name, value ? std::move(*value) : vx_core::json::Value{});
  }
  return out;
}

// Every member of these records is a value, so a copy shares nothing.
vx_animate::Animation clone_animation(const vx_animate::Animation& animation) {
  return animation;
}

std::vector<Entry> clone_entries(const std::vector<Entry>& entries) {
  return entries;
}

std::vector<std::pair<std::string, vx_core::json::Value>> clone_params(
    const std::vector<std::pair<std::string, vx_core::json::Value>>& params) {
  return params;
}

}  // namespace vx_jobs::animate
