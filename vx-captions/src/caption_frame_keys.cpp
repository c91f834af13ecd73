#include <algorithm>
#include <cmath>
#include <fstream>
#include <iterator>
#include <limits>

#include "vx_core/digest.hpp"
#include "vx_core/int128.hpp"
#include "vx_captions/caption_frames.hpp"
#include "vx_render/filters.hpp"

namespace vx_jobs::caption_frames {

namespace fs = std::filesystem;

namespace {
std::string short_digest(std::string_view bytes) {
  return vx_core::digest::blake3_hex({bytes}).substr(0, 16);
}

std::uint64_t frame_ceil(double v) {
  const double c = std::ceil(v);
  return c <= 0 ? 0 : static_cast<std::uint64_t>(c);
}
}  // namespace

bool moving_text(std::string_view text) {
  for (std::string_view tag : {"\\t(", "\\fad", "\\move", "\\k", "\\K"})
    if (text.find(tag) != std::string_view::npos) return true;
  return false;
}

std::uint64_t frame_at_ms(FrameRate rate, std::int64_t ms) {
  if (ms <= 0 || rate.num <= 0 || rate.den <= 0) return 0;
  const vx_core::i128 n = static_cast<vx_core::i128>(ms) * rate.num;
  const vx_core::i128 d = static_cast<vx_core::i128>(1000) * rate.den;
  return static_cast<std::uint64_t>((n + d - 1) / d);
}

PictureSpan placed_picture_span(const PlacedPicture& picture, FrameRate rate) {
  std::ifstream in(picture.path, std::ios::binary);
  std::string hash;
  if (in) {
    const std::string bytes{std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
    if (!in.bad()) hash = short_digest(bytes);
  }
  const double fps = static_cast<double>(rate.num) / static_cast<double>(rate.den);
  PictureSpan span;
  span.key = hash + "@" + std::to_string(picture.place[0]) + "," +
             std::to_string(picture.place[1]) + "," + std::to_string(picture.place[2]);
  span.first = frame_ceil(picture.start * fps - 1e-9);
  span.last = std::max(frame_ceil((picture.end + 1e-9) * fps - 1e-9), span.first);
  return span;
}

std::vector<PictureSpan> placed_picture_spans(std::span<const PlacedPicture> first,
                                              std::span<const PlacedPicture> second,
                                              FrameRate rate) {
  std::vector<PictureSpan> out;
  for (const auto& p : first) out.push_back(placed_picture_span(p, rate));
  for (const auto& p : second) out.push_back(placed_picture_span(p, rate));
  return out;
}

std::vector<PictureSpan> pictures_at_frame(std::span<const PictureSpan> spans,
                                           std::uint64_t frame) {
  std::vector<PictureSpan> out;
  for (const auto& s : spans)
    if (s.first <= frame && frame <= s.last) out.push_back(s);
  return out;
}

std::vector<Cue> cues_at_frame(std::span<const Cue> cues, FrameRate rate, std::uint64_t total,
                               std::uint64_t frame) {
  std::vector<Cue> out;
  for (const auto& c : cues) {
    const std::uint64_t from = std::min(total, frame_at_ms(rate, c.start_ms));
    const std::uint64_t to = std::min(total, frame_at_ms(rate, c.end_ms));
    if (from <= frame && frame < to) out.push_back(c);
  }
  return out;
}

std::vector<std::string> style_lines(std::span<const std::string> style_texts,
                                     std::span<const std::string> names) {
  std::vector<std::string> out;
  for (std::size_t i = 0; i < std::min(style_texts.size(), names.size()); ++i)
    out.push_back(names[i] + ":" + short_digest(style_texts[i]));
  return out;
}

std::string cue_line(const Cue& cue, std::span<const std::string> names,
                     std::span<const std::size_t> moving_styles, FrameRate rate,
                     std::uint64_t frame) {
  const std::string& name = names[cue.style];
  if (!cue.moving && std::ranges::find(moving_styles, cue.style) == moving_styles.end())
    return name + "|" + cue.text;
  const vx_core::i128 t128 = static_cast<vx_core::i128>(frame) * 1000 * rate.den / rate.num;
  const std::int64_t t = t128 > std::numeric_limits<std::int64_t>::max()
                             ? std::numeric_limits<std::int64_t>::max()
                             : static_cast<std::int64_t>(t128);
  return name + "|" + cue.text + "|" + std::to_string(t - cue.start_ms) + "|" +
         std::to_string(cue.end_ms - cue.start_ms);
}

std::vector<std::string> cue_lines(std::span<const Cue> cues, std::span<const std::string> names,
                                   std::span<const std::size_t> moving_styles, FrameRate rate,
                                   std::uint64_t frame) {
  std::vector<std::string> out;
  out.reserve(cues.size());
  for (const auto& c : cues) out.push_back(cue_line(c, names, moving_styles, rate, frame));
  return out;
}

std::vector<Segment> segments_to_draw(std::span<const Segment> segments,
                                      const fs::path& frames_dir) {
  std::vector<Segment> out;
  for (const auto& s : segments)
    if (!load_drawn(frames_dir, s.key)) out.push_back(s);
  return out;
}

std::vector<std::uint64_t> segment_frames(std::span<const Segment> segments) {
  std::vector<std::uint64_t> out;
  for (const auto& s : segments) {
    if (!s.ranged) {
      out.push_back(s.first);
      continue;
    }
    for (std::uint64_t f = s.first; f < s.end; ++f) out.push_back(f);
  }
  return out;
}

std::vector<std::optional<std::string>> segment_pictures(
    std::pair<std::uint64_t, std::uint64_t> range,
    const std::map<std::uint64_t, std::string>& rendered) {
  std::vector<std::optional<std::string>> out;
  for (std::uint64_t f = range.first; f < range.second; ++f) {
    auto it = rendered.find(f);
    out.push_back(it == rendered.end() ? std::nullopt : std::optional(it->second));
  }
  return out;
}

std::vector<std::string> select_terms(
    std::span<const std::pair<std::uint64_t, std::uint64_t>> ranges, std::uint64_t base) {
  std::vector<std::string> out;
  for (auto [first, last] : ranges) {
    if (first == last)
      out.push_back("eq(n," + std::to_string(first - base) + ")");
    else
      out.push_back("between(n," + std::to_string(first - base) + "," +
                    std::to_string(last - base) + ")");
  }
  return out;
}

std::string balanced_sum(std::span<const std::string> terms) {
  return vx_render::video::balanced_join({terms.begin(), terms.end()}, '+', "");
}

std::vector<std::pair<fs::file_time_type, fs::path>> picture_files(const fs::path& pics_dir) {
  std::vector<std::pair<fs::file_time_type, fs::path>> out;
  std::error_code ec;
  for (fs::directory_iterator it(pics_dir, ec), end; !ec && it != end; it.increment(ec)) {
    std::error_code tec;
    auto t = it->last_write_time(tec);
    if (!tec) out.emplace_back(t, it->path());
  }
  return out;
}

}  // namespace vx_jobs::caption_frames
