#include "vx_captions/captions.hpp"

#include <cstdio>
#include <cstdlib>
#include <mutex>

#include "vx_jobs/caption_text.hpp"
#include "vx_core/record_toml.hpp"
#include "vx_core/utf8.hpp"
#include "vx_captions/captions_json.hpp"
#include "vx_jobs/text.hpp"

namespace vx_jobs::captions {

namespace {

// The line height a style sets itself: a preset's pitch when its groups run
// to several lines. A highlight style of several lines takes its height from
// its font, which the catalogue alone cannot give.
std::optional<double> own_line_height_of(const CaptionStyle& s) {
  if (s.preset && (s.preset->max_lines >= 2 || s.preset->key_line || s.preset->stack))
    return s.preset->pitch;
  return std::nullopt;
}

const StyleFile& catalogue() {
  static const StyleFile file = [] {
    auto read = vx_core::record::from_toml<StyleFile>(catalogue_text());
    if (!read) {
      std::fprintf(stderr, "profiles/captions.toml is valid: %s\n", read.error().text().c_str());
      std::abort();
    }
    for (CaptionStyle& s : read->style) s.own_line_height = own_line_height_of(s);
    return std::move(*read);
  }();
  return file;
}

const CaptionStyle* find_style(std::string_view id) {
  for (const CaptionStyle& s : catalogue().style)
    if (s.id == id) return &s;
  return nullptr;
}

}  // namespace

CaptionStyle style(std::string_view id) {
  if (const CaptionStyle* s = find_style(id)) return *s;
  if (const CaptionStyle* s = find_style(catalogue().default_id)) return *s;
  std::fprintf(stderr, "the default caption style exists\n");
  std::abort();
}

std::vector<CaptionStyle> styles() {
  return catalogue().style;
}

std::string default_style_id() {
  return catalogue().default_id;
}

std::string caption_text(std::string_view word, const CaptionStyle& style) {
  std::string_view core = caption_text::trim_to_alphanumeric(vx_jobs::text::trim(word));
  if (style.uppercase) return caption_text::upper(core);
  if (style.preset && style.preset->case_ == caption_presets::Case::Lower)
    return caption_text::lower(core);
  return std::string(core);
}

std::size_t char_count(std::string_view text) {
  return vx_jobs::text::char_count(text);
}

std::vector<double> word_widths(std::span<const Caption> captions, MeasureFn measure,
                                const void* metrics, double size, double tracking) {
  std::vector<double> out;
  out.reserve(captions.size());
  for (const Caption& c : captions) {
    const std::size_t n = char_count(c.text);
    out.push_back(measure(metrics, c.text, size) +
                  tracking * static_cast<double>(n == 0 ? 0 : n - 1));
  }
  return out;
}

double line_pitch(const CaptionStyle& style, double font_size, double font_line_height) {
  return style.line_height ? *style.line_height * font_size : font_line_height;
}

std::vector<PlacedWord> place_words(std::pair<std::size_t, std::size_t> range,
                                    std::span<const double> widths, double x0, double scale,
                                    double spacing, std::size_t offset) {
  std::vector<PlacedWord> out;
  double x = x0;
  for (std::size_t k = range.first; k < range.second; ++k) {
    const double w = widths[k + offset] * scale;
    out.push_back({k + offset, x, w});
    x += w + spacing;
  }
  return out;
}

std::vector<PlacedLine> place_lines(std::span<const std::pair<std::size_t, std::size_t>> ranges,
                                    std::size_t first, std::span<const double> widths,
                                    const LineLayout& layout) {
  std::vector<PlacedLine> out;
  for (std::size_t j = 0; j < ranges.size(); ++j) {
    auto [c, d] = ranges[j];
    double w = 0;
    for (std::size_t k = c; k < d; ++k) w += widths[k + layout.offset] * layout.scale;
    w += static_cast<double>(d - c - 1) * layout.spacing;
    const double x0 = (layout.available - w) * 0.5;
    const double above =
        static_cast<double>(layout.line_count - 1) - static_cast<double>(first + j);
    out.push_back({place_words(ranges[j], widths, x0, layout.scale, layout.spacing, layout.offset),
                   layout.base_y - layout.pitch * above});
  }
  return out;
}

std::vector<std::pair<std::size_t, std::size_t>> break_pairs(std::span<const std::size_t> breaks) {
  std::vector<std::pair<std::size_t, std::size_t>> out;
  for (std::size_t i = 1; i < breaks.size(); ++i) out.emplace_back(breaks[i - 1], breaks[i]);
  return out;
}

std::vector<std::string> line_texts(std::span<const PlacedLine> lines,
                                    std::span<const Caption> captions) {
  std::vector<std::string> out;
  out.reserve(lines.size());
  for (const PlacedLine& line : lines) {
    std::string text;
    for (const PlacedWord& w : line.words) {
      if (!text.empty()) text += ' ';
      text += captions[w.pos].text;
    }
    out.push_back(std::move(text));
  }
  return out;
}

}  // namespace vx_jobs::captions
