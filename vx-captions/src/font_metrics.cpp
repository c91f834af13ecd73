// A small reader of the font tables caption layout measures with. Every read
// is checked against the file's length: a font file is outside input.

#include "vx_captions/font_metrics.hpp"

#include <fmt/format.h>

#include "vx_core/files.hpp"
#include "vx_core/utf8.hpp"

namespace vx_jobs::font_metrics {

namespace {

struct Reader {
  std::span<const std::uint8_t> bytes;
  std::optional<std::uint16_t> u16(std::size_t at) const {
    if (at > bytes.size() || bytes.size() - at < 2) return std::nullopt;
    return static_cast<std::uint16_t>(bytes[at] << 8 | bytes[at + 1]);
  }
  std::optional<std::uint32_t> u32(std::size_t at) const {
    auto hi = u16(at);
    auto lo = u16(at + 2);
    if (!hi || !lo) return std::nullopt;
    return static_cast<std::uint32_t>(*hi) << 16 | *lo;
  }
};

}  // namespace

std::optional<FontMetrics> FontMetrics::parse(std::span<const std::uint8_t> bytes) {
  if (bytes.size() < 6) return std::nullopt;
  const Reader r{bytes};
  std::map<std::string, std::size_t, std::less<>> tables;
  const std::uint16_t count = *r.u16(4);
  for (std::size_t k = 0; k < count; ++k) {
    const std::size_t rec = 12 + 16 * k;
    const auto offset = r.u32(rec + 8);
    if (!offset || rec + 4 > bytes.size() || *offset > bytes.size()) return std::nullopt;
    tables[std::string(reinterpret_cast<const char*>(bytes.data() + rec), 4)] = *offset;
  }
  for (std::string_view need : {"head", "OS/2", "hhea", "hmtx", "cmap"})
    if (!tables.contains(need)) return std::nullopt;
  FontMetrics m;
  const auto units = r.u16(tables["head"] + 18);
  const std::size_t os2 = tables["OS/2"];
  const auto version = r.u16(os2);
  const auto ascent = r.u16(os2 + 74);
  const auto descent = r.u16(os2 + 76);
  if (!units || !version || !ascent || !descent) return std::nullopt;
  m.units_per_em = *units;
  m.win_ascent = *ascent;
  m.win_descent = *descent;
  if (*version > 1) {
    const auto cap = r.u16(os2 + 88);
    if (!cap) return std::nullopt;
    m.cap_height = *cap;
  } else {
    m.cap_height = static_cast<std::uint16_t>(static_cast<std::uint16_t>(*units * 7) / 10);
  }
  const auto metrics_count = r.u16(tables["hhea"] + 34);
  if (!metrics_count) return std::nullopt;
  const std::size_t hmtx = tables["hmtx"];
  const std::size_t last_long = std::max<int>(*metrics_count - 1, 0);
  auto advance = [&](std::uint32_t glyph) {
    return r.u16(hmtx + 4 * std::min<std::size_t>(glyph, last_long));
  };

  const std::size_t cmap = tables["cmap"];
  const auto subtables = r.u16(cmap + 2);
  if (!subtables || *subtables == 0) return std::nullopt;
  std::optional<std::size_t> windows;
  std::optional<std::size_t> unicode;
  for (std::size_t k = 0; k < *subtables; ++k) {
    const std::size_t rec = cmap + 4 + 8 * k;
    const auto platform = r.u16(rec);
    const auto encoding = r.u16(rec + 2);
    const auto offset = r.u32(rec + 4);
    if (!platform || !encoding || !offset) return std::nullopt;
    const std::size_t sub = cmap + *offset;
    const auto format = r.u16(sub);
    if (!format) return std::nullopt;
    if (*format != 4) continue;
    if (*platform == 3 && *encoding == 1) windows = sub;
    if (*platform == 0 && !unicode) unicode = sub;
  }
  const auto sub = windows ? windows : unicode;
  if (!sub) return std::nullopt;
  const auto seg_x2 = r.u16(*sub + 6);
  if (!seg_x2) return std::nullopt;
  const std::size_t segs = *seg_x2 / 2;
  for (std::size_t s = 0; s < segs; ++s) {
    const auto end = r.u16(*sub + 14 + 2 * s);
    const auto start = r.u16(*sub + 16 + 2 * segs + 2 * s);
    const auto delta = r.u16(*sub + 16 + 4 * segs + 2 * s);
    const std::size_t ro_at = *sub + 16 + 6 * segs + 2 * s;
    const auto ro = r.u16(ro_at);
    if (!end || !start || !delta || !ro) return std::nullopt;
    if (*start == 0xFFFF || *end < *start) continue;
    for (std::uint32_t c = *start; c <= *end; ++c) {
      std::uint32_t glyph = 0;
      if (*ro == 0) {
        glyph = (c + *delta) % 65536;
      } else {
        const auto raw = r.u16(ro_at + *ro + 2 * (c - *start));
        if (!raw) return std::nullopt;
        glyph = *raw == 0 ? 0 : (*raw + *delta) % 65536;
      }
      if ((c >= 0xD800 && c <= 0xDFFF) || glyph == 0) continue;
      const auto a = advance(glyph);
      if (!a) return std::nullopt;
      m.advances[static_cast<char32_t>(c)] = *a;
    }
  }
  const auto zero = advance(0);
  if (!zero) return std::nullopt;
  m.default_advance = *zero;
  return m;
}

std::expected<FontMetrics, std::string> FontMetrics::read(const std::filesystem::path& path) {
  auto text = vx_core::files::read_all(path);
  if (!text)
    return std::unexpected(fmt::format("reading {}: {}", path.string(), text.error().detail));
  const auto* data = reinterpret_cast<const std::uint8_t*>(text->data());
  auto m = parse(std::span(data, text->size()));
  if (!m) return std::unexpected(fmt::format("{} isn't a font this can read", path.string()));
  return std::move(*m);
}

double FontMetrics::width(std::string_view text, double size) const {
  std::uint32_t sum = 0;
  while (!text.empty()) {
    const auto d = vx_core::utf8::decode(text);
    const auto it = advances.find(d.c);
    sum += it == advances.end() ? default_advance : it->second;
    text.remove_prefix(d.len);
  }
  return size * sum / em_units();
}

}  // namespace vx_jobs::font_metrics
