// The subtitle texts of built-in caption words: the "Pop Up" ASS script that
// libass burns into a render, and the SRT beside an export.

#include <fmt/format.h>

#include <algorithm>
#include <cmath>

#include "vx_captions/ass_head.hpp"
#include "vx_captions/captions.hpp"

namespace vx_jobs::captions {

namespace {

std::string ass_time(std::int64_t t, std::int64_t rate) {
  const std::int64_t cs = (t * 100 + rate / 2) / rate;
  return fmt::format("{}:{:02}:{:02}.{:02}", cs / 360000, (cs / 6000) % 60, (cs / 100) % 60,
                     cs % 100);
}

std::string srt_time(std::int64_t t, std::int64_t rate) {
  const std::int64_t ms = t * 1000 / rate;
  return fmt::format("{:02}:{:02}:{:02},{:03}", ms / 3600000, (ms / 60000) % 60, (ms / 1000) % 60,
                     ms % 1000);
}

// libass reads braces as the start of override tags.
std::string ass_text(std::string_view text) {
  std::string out(text);
  std::ranges::replace(out, '{', '(');
  std::ranges::replace(out, '}', ')');
  return out;
}

std::pair<std::int64_t, std::int64_t> shown(const Caption& c) {
  return {c.shown_start(), c.shown_end()};
}

std::string hex_pair(std::string_view hex, std::size_t at) {
  if (hex.size() < at + 2) return "00";
  std::string pair(hex.substr(at, 2));
  for (char& ch : pair)
    if (static_cast<unsigned char>(ch) >= 0x80) return "00";
  std::ranges::transform(pair, pair.begin(),
                         [](char ch) { return ch >= 'a' && ch <= 'z' ? ch - 'a' + 'A' : ch; });
  return pair;
}

}  // namespace

std::string ass_color(std::string_view hex, double opacity) {
  while (hex.starts_with('#')) hex.remove_prefix(1);
  const double o = std::isfinite(opacity) ? std::clamp(opacity, 0.0, 1.0) : 0.0;
  const auto alpha = std::min<long>(std::lround((1.0 - o) * 255.0), 255);
  return fmt::format("&H{:02X}{}{}{}", alpha, hex_pair(hex, 4), hex_pair(hex, 2), hex_pair(hex, 0));
}

std::string ass(std::span<const Caption> captions, const CaptionStyle& style, std::uint32_t rate,
                std::uint32_t width, std::uint32_t height, double size) {
  const std::int64_t r = std::max<std::uint32_t>(rate, 1);
  const double w = width;
  const double h = height;
  const double distance = style.shadow_distance * 1920.0 * std::min(w, h) / 1080.0;
  const double angle = style.shadow_angle_deg * 0.017453292519943295;
  const double dx = distance * std::cos(angle);
  const double dy = distance * std::sin(angle);
  const double blur = std::max(style.shadow_softness * 6.0, 0.0);
  // No font metrics are read here, so an em is taken as 0.8 of the size.
  const double letter = style.letter_em == 0 ? 0.0 : style.letter_em * size * 0.8;

  std::string out = ass_head::head(
      width, height,
      fmt::format(
          "Style: Word,{},{:.1f},{},&H00000000,&H00000000,&H00000000,0,0,0,0,100,100,0,0,1,0,0,5,"
          "0,0,0,1\n"
          "Style: Shadow,{},{:.1f},{},&H00000000,&H00000000,&H00000000,0,0,0,0,100,100,0,0,1,0,0,"
          "5,0,0,0,1\n",
          style.burn_font_family, size, ass_color(style.color, 1.0), style.burn_font_family, size,
          ass_color(style.shadow_color, style.shadow_alpha)));

  const auto from = std::lround(style.pop_from * 100.0);
  const auto peak_scale = std::lround(style.pop_peak * 100.0);
  const std::string spacing = letter == 0 ? std::string() : fmt::format("\\fsp{:.2f}", letter);
  const double x = w / 2 + letter / 2;
  const double y = style.y * h;
  for (const Caption& c : captions) {
    const auto [t0, t1] = shown(c);
    const double duration = static_cast<double>(c.end - c.start) * 1000.0 / static_cast<double>(r);
    const double pop = std::max(std::min<double>(style.pop_ms, style.pop_fit * duration), 1.0);
    const double off = static_cast<double>(c.start - t0) * 1000.0 / static_cast<double>(r);
    const double peak = off + style.pop_peak_share * pop;
    const double done = off + pop;
    const std::string pop_tag = fmt::format(
        "\\fscx{0}\\fscy{0}\\t({1:.0f},{2:.0f},\\fscx{3}\\fscy{3})\\t({2:.0f},{4:.0f},"
        "\\fscx100\\fscy100)",
        from, off, peak, peak_scale, done);
    const std::string a = ass_time(t0, r);
    const std::string b = ass_time(t1, r);
    const std::string text = ass_text(c.text);
    out +=
        fmt::format("Dialogue: 0,{},{},Shadow,,0,0,0,,{{\\pos({:.1f},{:.1f})\\blur{:.1f}{}{}}}{}\n",
                    a, b, x + dx, y + dy, blur, spacing, pop_tag, text);
    out += fmt::format("Dialogue: 1,{},{},Word,,0,0,0,,{{\\pos({:.1f},{:.1f}){}{}}}{}\n", a, b, x,
                       y, spacing, pop_tag, text);
  }
  return out;
}

std::string srt(std::span<const Caption> captions, std::uint32_t rate) {
  const std::int64_t r = std::max<std::uint32_t>(rate, 1);
  std::string out;
  std::size_t n = 0;
  for (const Caption& c : captions) {
    const auto [t0, t1] = shown(c);
    out += fmt::format("{}\n{} --> {}\n{}\n\n", ++n, srt_time(t0, r), srt_time(t1, r), c.text);
  }
  return out;
}

}  // namespace vx_jobs::captions
