#include "vx_render/placement.hpp"

#include <algorithm>
#include <cmath>

#include <fmt/format.h>

#include "vx_render/filters.hpp"

namespace vx_render::video {
namespace {

std::int64_t place_even(double v) {
  return 2 * std::max<std::int64_t>(static_cast<std::int64_t>(std::round(v / 2)), 1);
}

}  // namespace

std::string place_chain(const Placement& place, std::uint32_t width, std::uint32_t height,
                        const std::string& fill) {
  const double W = width;
  const double H = height;
  std::int64_t w = place_even(W * place.scale);
  std::int64_t h = place_even(H * place.scale);
  std::string out = fmt::format("scale={}:{}:flags=bicubic", w, h);
  double l = std::fmod(place.rotation, 360.0);
  if (l < 0) l += 360;
  if (std::min(l, 360 - l) > 0.000001) {
    const double r = l * 0.017453292519943295;
    const std::int64_t w2 =
        place_even(std::abs(std::cos(r)) * double(w) + std::abs(std::sin(r)) * double(h));
    const std::int64_t h2 =
        place_even(std::abs(std::sin(r)) * double(w) + std::abs(std::cos(r)) * double(h));
    out += fmt::format(",rotate={:.9f}:ow={}:oh={}:c={}", r, w2, h2, fill);
    w = w2;
    h = h2;
  }
  const auto px = static_cast<std::int64_t>(2 * std::round((place.x * W - double(w) / 2) / 2));
  const auto py = static_cast<std::int64_t>(2 * std::round((place.y * H - double(h) / 2) / 2));
  const std::int64_t left = std::max<std::int64_t>(px, 0);
  const std::int64_t top = std::max<std::int64_t>(py, 0);
  const std::int64_t cut_left = std::max<std::int64_t>(-px, 0);
  const std::int64_t cut_top = std::max<std::int64_t>(-py, 0);
  const std::int64_t pad_w = std::max<std::int64_t>(width + cut_left, w + left);
  const std::int64_t pad_h = std::max<std::int64_t>(height + cut_top, h + top);
  out += fmt::format(",pad={}:{}:{}:{}:{},crop={}:{}:{}:{},setsar=1", pad_w, pad_h, left, top, fill,
                     width, height, cut_left, cut_top);
  return out;
}

std::pair<std::string, std::vector<std::pair<double, double>>> layer_zoom_commands(
    const std::vector<ZoomKey>& keys, const Region& region, const std::string& name) {
  std::string commands;
  for (const auto& c : zoom_commands(keys, region, name)) {
    if (!commands.empty()) commands += ' ';
    // sendcmd takes no command without its time.
    commands += fmt::format("{:.6f} [enter] {}", c.time, c.text);
  }
  double a = 0;
  for (std::size_t i = 1; i < keys.size(); ++i) {
    const double d = keys[i].t - keys[i - 1].t;
    if (d > 0.000001 && (a == 0 || d < a)) a = d;
  }
  if (a == 0) a = 1.0 / 30.0;
  std::vector<std::pair<double, double>> windows;
  for (const auto& k : keys) {
    if (!(k.zoom > 1.000001)) continue;
    if (!windows.empty() && k.t - a / 2 <= windows.back().second + a)
      windows.back().second = k.t + a / 2;
    else
      windows.emplace_back(k.t - a / 2, k.t + a / 2);
  }
  return {commands, windows};
}

std::string main_place_chain_on(const std::vector<MainPlace>& places, std::uint32_t width,
                                std::uint32_t height, const std::string& fill, double duration) {
  if (places.empty()) return "";
  if (places.size() == 1 && places[0].start <= 0.000001 && places[0].end >= duration - 0.000001)
    return "," + place_chain(places[0].place, width, height, fill);
  const std::size_t n = places.size();
  std::string out = fmt::format("[mpin];[mpin]split={}[mpb]", n + 1);
  for (std::size_t i = 0; i < n; ++i) out += fmt::format("[mp{}]", i);
  std::vector<std::string> windows;
  for (std::size_t i = 0; i < n; ++i) {
    const double s = std::max(places[i].start - 0.001, 0.0);
    const double e = places[i].end - 0.001;
    out += fmt::format(";[mp{}]trim=start={:.6f}:end={:.6f},{}[mpo{}]", i, s, e,
                       place_chain(places[i].place, width, height, fill), i);
    windows.push_back(fmt::format("between(t\\,{:.6f}\\,{:.6f})", s, e));
  }
  std::string base = "mpb";
  if (fill.size() > 1 && fill.ends_with("@0")) {
    out += fmt::format(";[mpb]lut=a=0:enable='{}'[mpbh]", balanced_join(windows, '+', "0"));
    base = "mpbh";
  }
  for (std::size_t j = 0; j < n; ++j) {
    out += fmt::format(";[{}][mpo{}]overlay=x=0:y=0:eof_action=pass:format=auto", base, j);
    if (j + 1 < n) {
      out += fmt::format("[mpb{}]", j);
      base = fmt::format("mpb{}", j);
    }
  }
  return out;
}

std::string main_place_piece(const std::optional<std::vector<MainPlace>>& places,
                             std::uint32_t width, std::uint32_t height, double duration) {
  if (!places) return "";
  return main_place_chain_on(*places, width, height, "black", duration);
}

std::string with_transitions(const std::string& chain, const std::filesystem::path& file,
                             const TransitionOverlay& overlay) {
  std::string trimmed = chain;
  while (!trimmed.empty() && trimmed.back() == ',') trimmed.pop_back();
  const std::string path = filter_path(file);
  if (trimmed == "[cat]") return overlay(path, "[cat]", "[tr_out]") + ";[tr_out]";
  return trimmed + "[tr_up];" + overlay(path, "[tr_up]", "[tr_out]") + ";[tr_out]";
}

}  // namespace vx_render::video
