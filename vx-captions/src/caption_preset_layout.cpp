// The preset layout: words cut into groups at pauses, sentence ends and the
// cheapest breaks, each group fitted into its band on the frame, older
// groups kept on screen above the current one where the look stacks them.

#include "vx_captions/caption_preset_layout.hpp"

#include <algorithm>
#include <array>
#include <cctype>
#include <cmath>
#include <limits>
#include <mutex>

#include "vx_jobs/caption_text.hpp"
#include "vx_captions/caption_defaults.hpp"
#include "vx_captions/fonts.hpp"
#include "vx_jobs/text.hpp"

namespace vx_jobs::caption_presets {

namespace fm = vx_jobs::font_metrics;
using captions::Caption;

namespace {

std::filesystem::path captions_fonts_dir() {
  return caption_defaults::caption_fonts_folder();
}

constexpr std::array<PresetFont, 17> kFonts = {{
    {"Montserrat-Light", "Montserrat-Light.ttf", "Montserrat Light", false, false},
    {"Montserrat-ExtraBold", "Montserrat-ExtraBold.ttf", "Montserrat ExtraBold", false, false},
    {"Montserrat-Black", "Montserrat-Black.ttf", "Montserrat Black", false, false},
    {"Poppins-Medium", "Poppins-Medium.ttf", "Poppins Medium", false, false},
    {"Poppins-SemiBold", "Poppins-SemiBold.ttf", "Poppins SemiBold", false, false},
    {"Poppins-Bold", "Poppins-Bold.ttf", "Poppins", true, false},
    {"Bangers", "Bangers-Regular.ttf", "Bangers", false, false},
    {"Anton", "Anton-Regular.ttf", "Anton", false, false},
    {"DMSerifDisplay", "DMSerifDisplay-Regular.ttf", "DM Serif Display", false, false},
    {"InstrumentSerif-Italic", "InstrumentSerif-Italic.ttf", "Instrument Serif", false, true},
    {"JetBrainsMono-Bold", "JetBrainsMono-Bold.ttf", "JetBrains Mono", true, false},
    {"ArchivoBlack", "ArchivoBlack-Regular.ttf", "Archivo Black", false, false},
    {"InstrumentSerif", "InstrumentSerif-Regular.ttf", "Instrument Serif", false, false},
    {"Caveat-Bold", "Caveat-Bold.ttf", "Caveat", true, false},
    {"Montserrat-BlackItalic", "Montserrat-BlackItalic.ttf", "Montserrat Black", false, true},
    {"GreatVibes", "GreatVibes-Regular.ttf", "Great Vibes", false, false},
    {"PermanentMarker", "PermanentMarker-Regular.ttf", "Permanent Marker", false, false},
}};

constexpr std::array<std::string_view, 38> kWeak = {
    "A",   "AN",  "THE",  "TO",   "OF",   "AND",   "OR",   "BUT",  "IN",    "ON",
    "AT",  "FOR", "WITH", "FROM", "BY",   "MY",    "YOUR", "OUR",  "THEIR", "HIS",
    "HER", "ITS", "I",    "I'M",  "I'VE", "YOU",   "WE",   "THEY", "IS",    "ARE",
    "WAS", "IF",  "SO",   "THAT", "THIS", "THESE", "AS",   "IT'S"};

bool weak(std::string_view text) {
  const std::string up = caption_text::upper(text);
  return std::ranges::find(kWeak, up) != kWeak.end();
}

double cap_share(const fm::FontMetrics& m) {
  return m.cap_height / m.em_units();
}

// The middle of the font's ascent-descent box, where a word is anchored.
double anchor_y(const fm::FontMetrics& m, double baseline, double em) {
  const double units = m.em_units();
  return baseline - em * m.win_ascent / units + em * (m.win_ascent + m.win_descent) / units / 2;
}

// The frame and the options as the fitting uses them.
struct Frame {
  double w = 1080;
  double h = 1920;
  double scale = 1;
  double pitch = 1;
  double letter_em = 0;
  double size_pct = 100;
  double nudge_pct = 0;
};

Frame frame_of(const Opts& opts, const Preset& preset) {
  Frame f;
  if (opts.frame.first != 0 && opts.frame.second != 0) {
    f.w = opts.frame.first;
    f.h = opts.frame.second;
  }
  f.scale = std::min(f.w, f.h) / 1080;
  f.pitch = opts.line_height && std::isfinite(*opts.line_height)
                ? std::clamp(*opts.line_height, 0.8, 2.0)
                : preset.pitch;
  f.letter_em = std::isfinite(opts.letter_em) ? std::clamp(opts.letter_em, -0.1, 0.5) : 0;
  f.size_pct = opts.size_pct == 0 ? 100 : std::clamp<std::uint32_t>(opts.size_pct, 70, 140);
  f.nudge_pct = std::clamp(opts.nudge_pct, -5, 5);
  return f;
}

// The Pop Up caption line's baseline on the frame, where every preset's last
// line stands.
double caption_baseline(double w, double h) {
  const auto& [s, share] = caption_defaults::default_style();
  const double size = s.burn_word7_px_at_100 <= 0
                          ? 0
                          : s.word7_width * 100 * std::min(w, h) / s.burn_word7_px_at_100;
  const double top = s.y * h - size / 2;
  return top + size * share;
}

// Every way to cut n words into k lines, earlier breaks first; the cut with
// the narrowest widest line.
std::vector<std::size_t> best_cut(const std::vector<double>& widths, double gap, std::size_t k,
                                  double& widest) {
  const std::size_t n = widths.size();
  std::vector<std::size_t> breaks(k - 1);
  std::vector<std::size_t> best;
  widest = std::numeric_limits<double>::infinity();
  auto line_width = [&](std::size_t a, std::size_t b) {
    double w = 0;
    for (std::size_t i = a; i < b; ++i) w += widths[i];
    return w + gap * static_cast<double>(b - a - 1);
  };
  auto visit = [&](auto&& self, std::size_t level, std::size_t from) -> void {
    if (level == k - 1) {
      double most = 0;
      std::size_t a = 0;
      for (std::size_t b : breaks) {
        most = std::max(most, line_width(a, b));
        a = b;
      }
      most = std::max(most, line_width(a, n));
      if (most < widest - 1e-9) {
        widest = most;
        best = breaks;
      }
      return;
    }
    for (std::size_t b = from; b + (k - 2 - level) <= n - 1; ++b) {
      breaks[level] = b;
      self(self, level + 1, b + 1);
    }
  };
  visit(visit, 0, 1);
  return best;
}

}  // namespace

std::optional<PresetFont> preset_font(std::string_view id) {
  for (const PresetFont& f : kFonts)
    if (f.id == id) return f;
  return std::nullopt;
}

std::filesystem::path fonts_dir() {
  const auto base = captions_fonts_dir();
  if (base.empty() || !base.has_parent_path()) return "caption-presets";
  return base.parent_path() / "caption-presets";
}

const fm::FontMetrics* metrics(std::string_view id) {
  const auto row = preset_font(id);
  if (!row) return nullptr;
  static std::mutex lock;
  static std::map<std::string, std::optional<fm::FontMetrics>, std::less<>> cache;
  std::lock_guard guard(lock);
  auto it = cache.find(id);
  if (it == cache.end()) {
    std::optional<fm::FontMetrics> read;
    if (auto file = fonts::caption_font(fonts_dir(), row->family, row->file))
      if (auto m = fm::FontMetrics::read(*file)) read = std::move(*m);
    it = cache.emplace(std::string(id), std::move(read)).first;
  }
  return it->second ? &*it->second : nullptr;
}

Preset resolve(std::string_view style_id, const Preset& preset,
               const std::map<std::string, std::string, std::less<>>& accents) {
  Preset p = preset;
  if (!p.accent) return p;
  std::string colour = p.accent->default_;
  if (auto it = accents.find(style_id); it != accents.end()) {
    const std::string& c = it->second;
    if (c.size() == 7 && c[0] == '#' &&
        c.find_first_not_of("0123456789abcdefABCDEF", 1) == std::string::npos)
      colour = c;
  }
  const std::string& target = p.accent->target;
  if (target == "box" && p.active_box) p.active_box->color = colour;
  if (target == "pill" && p.container) {
    p.container->color = colour;
    std::string_view hex = colour;
    while (!hex.empty() && hex.front() == '#') hex.remove_prefix(1);
    auto channel = [&](std::size_t at) {
      if (hex.size() < at + 2) return 0.0;
      unsigned v = 0;
      for (char c : hex.substr(at, 2)) {
        const int d = std::isdigit(static_cast<unsigned char>(c)) ? c - '0'
                      : (std::tolower(static_cast<unsigned char>(c)) >= 'a' &&
                         std::tolower(static_cast<unsigned char>(c)) <= 'f')
                          ? std::tolower(static_cast<unsigned char>(c)) - 'a' + 10
                          : -1;
        if (d < 0) return 0.0;
        v = v * 16 + static_cast<unsigned>(d);
      }
      return v / 255.0;
    };
    const double luminance = 0.2126 * channel(0) + 0.7152 * channel(2) + 0.0722 * channel(4);
    p.container->text_color = luminance > 0.55 ? "#000000" : "#FFFFFF";
  }
  if (target == "glow" && p.glow) p.glow->color = colour;
  if (target == "fill") p.fill = colour;
  if (target == "neon") {
    p.fill = colour;
    if (p.glow) p.glow->color = colour;
  }
  if (target == "active") p.active.color = colour;
  if (target == "keybox" && p.keyword && p.keyword->boxed) p.keyword->boxed->color = colour;
  if (target == "keyword" && p.keyword) {
    p.keyword->color = colour;
    if (p.keyword->glow) p.keyword->glow->color = colour;
  }
  if (target == "wordbox" && p.word_box) p.word_box->color = colour;
  if (target == "linebox" && p.line_box) p.line_box->color = colour;
  if (target == "alternate" && p.alternate.size() >= 2) p.alternate[1] = colour;
  return p;
}

Drawn drawn(const Preset& preset, const PWord& word, int state) {
  const bool key = word.kw && preset.keyword;
  const Look& look = state == 0 ? preset.upcoming : state == 1 ? preset.active : preset.spoken;
  Drawn d;
  if (look.color)
    d.fill = *look.color;
  else if (key && preset.keyword->color)
    d.fill = *preset.keyword->color;
  else if (word.alt)
    d.fill = *word.alt;
  else if (preset.container && preset.container->text_color)
    d.fill = *preset.container->text_color;
  else
    d.fill = preset.fill;
  if (key && preset.keyword->font)
    d.font = *preset.keyword->font;
  else
    d.font = look.font.value_or(word.font);
  d.opacity = state == 0 && preset.reveal == Reveal::Progressive ? 0 : look.alpha.value_or(1);
  d.scale = look.scale.value_or(1);
  d.stroke = key && preset.keyword->stroke ? *preset.keyword->stroke : preset.stroke;
  d.stroke_color = preset.stroke_color;
  d.hollow = preset.hollow;
  if (key) d.gradient = preset.keyword->gradient;
  d.shadow = key && preset.keyword->shadow ? preset.keyword->shadow : preset.shadow;
  d.glow = key && preset.keyword->glow ? preset.keyword->glow : preset.glow;
  if (d.glow && look.glow) d.glow->alpha *= *look.glow;
  return d;
}

namespace {

struct FitContext {
  std::span<const Caption> cues;
  const Preset& preset;
  std::uint64_t index;
  const std::set<std::uint32_t>& keywords;
  const Opts& opts;
  std::uint32_t rate;
  const std::vector<bool>& repeats;
};

// One group fitted into its band: none when a font it needs cannot be
// measured.
std::optional<Group> fit_group(const FitContext& cx, const std::vector<std::size_t>& cues,
                               std::uint64_t& shrunk) {
  const Preset& p = cx.preset;
  const Frame f = frame_of(cx.opts, p);
  const std::size_t n = cues.size();
  Group g;
  g.preset = cx.index;
  g.first = cues.front();
  g.last = cues.back();
  g.start = cx.cues[cues.front()].start;
  g.end = cx.cues[cues.front()].end;
  for (std::size_t c : cues) {
    g.start = std::min(g.start, cx.cues[c].start);
    g.end = std::max(g.end, cx.cues[c].end);
  }

  // Keywords: at most two a group (one where the look marks one per group).
  std::vector<std::uint8_t> kw(n, 0);
  if (p.keyword) {
    const std::size_t limit = p.key_per_group ? 1 : 2;
    std::size_t taken = 0;
    for (std::size_t i = 0; i < n && taken < limit; ++i)
      if (cx.keywords.contains(cx.cues[cues[i]].word)) {
        kw[i] = 1;
        ++taken;
      }
    const std::int64_t span_start = cx.cues[cues.front()].start;
    const std::int64_t span_end = cx.cues[cues.back()].end;
    const bool hidden = std::ranges::any_of(cx.opts.hidden, [&](const auto& h) {
      return span_start < std::get<1>(h) && std::get<0>(h) < span_end;
    });
    if (hidden) {
      std::ranges::fill(kw, 0);
    } else if (p.key_per_group && taken == 0) {
      std::size_t best = 0;
      double best_score = -1;
      for (std::size_t i = 0; i < n; ++i) {
        const std::string_view core =
            caption_text::trim_to_alphanumeric(vx_jobs::text::trim(cx.cues[cues[i]].text));
        std::size_t letters = 0;
        for (std::string_view rest = core; !rest.empty();) {
          const auto d = vx_jobs::text::decode(rest);
          letters += caption_text::is_alphanumeric(d.c) ? 1 : 0;
          rest.remove_prefix(d.len);
        }
        const double score =
            static_cast<double>(letters) + (letters >= 3 && !weak(core) ? 100.0 : 0.0);
        if (score > best_score) {
          best_score = score;
          best = i;
        }
      }
      kw[best] = 1;
    }
  }
  const auto texts = cased_texts(cues, kw, cx.cues, p);
  const auto fonts = word_fonts(kw, p);
  std::vector<double> kscale(n, 1);
  std::vector<double> widths(n, 0);
  for (std::size_t i = 0; i < n; ++i) {
    if (kw[i] && p.keyword && p.keyword->scale) kscale[i] = *p.keyword->scale;
    double most = 0;
    const double chars = static_cast<double>(captions::char_count(texts[i]));
    for (const std::string& font : fonts[i].needs) {
      const fm::FontMetrics* m = metrics(font);
      if (!m) return std::nullopt;
      most = std::max(most, m->width(texts[i], 1) + f.letter_em * std::max(chars - 1, 0.0));
    }
    if (!metrics(fonts[i].font)) return std::nullopt;
    widths[i] = most * kscale[i];
  }
  const fm::FontMetrics* base_font = metrics(p.font);
  if (!base_font) return std::nullopt;
  double largest = 1;
  for (const Look* look : {&p.upcoming, &p.active, &p.spoken})
    if (look->scale) largest = std::max(largest, *look->scale);
  for (const auto& [t, v] : p.entry.scale) largest = std::max(largest, v);
  const double pad =
      p.active_box && !p.active_box->tight ? 2 * p.active_box->pad * cap_share(*base_font) : 0;
  const double gap = base_font->width(" ", 1) + 2 * p.stroke + 0.6 * (largest - 1) + pad;

  const double base_em = f.size_pct / 100 * (f.scale * p.size * 1920) / std::max(p.pitch, 0.5);
  const double widest = p.max_width * f.w;
  const double band = p.band * f.h;

  // Lines: the count and cut that allow the largest size.
  std::vector<std::pair<std::size_t, std::size_t>> lines{{0, n}};
  double em = 0;
  {
    double w1 = 0;
    best_cut(widths, gap, 1, w1);
    em = std::min({base_em, widest / std::max(w1, 1e-9), band / 1.0});
    const std::size_t kmax = std::min<std::size_t>(std::max<std::uint64_t>(p.max_lines, 1), n);
    for (std::size_t k = 2; k <= kmax; ++k) {
      double wk = 0;
      const auto breaks = best_cut(widths, gap, k, wk);
      const double ek = std::min({base_em, widest / std::max(wk, 1e-9),
                                  band / (f.pitch * static_cast<double>(k - 1) + 1)});
      if (ek > em + 1e-6) {
        em = ek;
        lines.clear();
        std::size_t a = 0;
        for (std::size_t b : breaks) {
          lines.emplace_back(a, b);
          a = b;
        }
        lines.emplace_back(a, n);
      }
    }
  }

  // Key line: the words before the keyword, the keyword alone, the rest.
  const auto first_kw = std::ranges::find(kw, 1);
  const bool key_line = p.key_line && first_kw != kw.end();
  auto draw_cap = [&](std::size_t i) {
    const fm::FontMetrics* m = metrics(fonts[i].font);
    return kscale[i] * (m ? cap_share(*m) : 0.7);
  };
  // Baselines of stacked key lines from the block top, and its height, at em E.
  auto stacked = [&](double E) {
    std::vector<double> baselines;
    double bottom = 0;
    for (std::size_t r = 0; r < lines.size(); ++r) {
      double cap = 0;
      double most_scale = 0;
      for (std::size_t i = lines[r].first; i < lines[r].second; ++i) {
        cap = std::max(cap, E * draw_cap(i));
        most_scale = std::max(most_scale, kscale[i]);
      }
      const double top = r == 0 ? 0 : bottom + E * std::max(f.pitch - 1, 0.1);
      baselines.push_back(top + cap);
      bottom = top + cap + 0.22 * E * most_scale;
    }
    return std::pair{baselines, bottom};
  };
  if (key_line) {
    const std::size_t k = static_cast<std::size_t>(first_kw - kw.begin());
    lines = {};
    for (const auto& r : split_around(k, n)) lines.push_back(r);
    double most = 0;
    for (const auto& [a, b] : lines) {
      double w = gap * static_cast<double>(b - a - 1);
      for (std::size_t i = a; i < b; ++i) w += widths[i];
      most = std::max(most, w);
    }
    em = std::min(
        {base_em, widest / std::max(most, 1e-9), band / std::max(stacked(1).second, 1e-9)});
  }

  const double bottom = caption_baseline(f.w, f.h) + f.h * f.nudge_pct / 100;
  auto place = [&](double e) -> bool {
    g.words.clear();
    g.em = e;
    g.lines = lines.size();
    const auto key_heights = key_line ? stacked(e) : std::pair<std::vector<double>, double>{};
    for (std::size_t r = 0; r < lines.size(); ++r) {
      const auto [a, b] = lines[r];
      const double baseline =
          key_line ? bottom - key_heights.first.back() + key_heights.first[r]
                   : bottom - e * f.pitch * static_cast<double>(lines.size() - 1 - r);
      double line_w = gap * e * static_cast<double>(b - a - 1);
      for (std::size_t i = a; i < b; ++i) line_w += e * widths[i];
      double x = p.align == Align::Left ? f.w * (1 - p.max_width) / 2 : (f.w - line_w) / 2;
      for (std::size_t i = a; i < b; ++i) {
        const fm::FontMetrics* m = metrics(fonts[i].font);
        if (!m) return false;
        const Caption& cue = cx.cues[cues[i]];
        PWord w;
        w.cue = cues[i];
        w.text = texts[i];
        w.x = x;
        w.w = e * widths[i];
        w.em = e * kscale[i];
        w.font = fonts[i].font;
        w.baseline = baseline;
        w.cap = w.em * cap_share(*m);
        w.ay = anchor_y(*m, baseline, w.em);
        w.kw = kw[i] != 0;
        if (!p.alternate.empty()) w.alt = p.alternate[i % p.alternate.size()];
        w.line = static_cast<std::uint8_t>(std::min<std::size_t>(r, 255));
        w.sp = f.letter_em * w.em;
        if (p.typewriter) {
          const auto chars =
              static_cast<std::int64_t>(std::max<std::size_t>(captions::char_count(w.text), 1));
          const double duration = static_cast<double>(
              std::max<std::int64_t>(cx.cues[cues.back()].end - cx.cues[cues.front()].start, 1));
          const double speed = static_cast<double>(n) / (duration / cx.rate / 60);
          w.reveal = reveal_times({0, chars}, cue.start, cue.end - cue.start, chars, speed,
                                  p.typewriter->max_wpm);
          double edge = 0;
          std::int64_t k = 0;
          for (std::string_view rest = w.text; !rest.empty(); ++k) {
            const auto d = vx_jobs::text::decode(rest);
            edge += m->width(rest.substr(0, d.len), w.em);
            w.cx.push_back(edge + f.letter_em * w.em * static_cast<double>(k));
            rest.remove_prefix(d.len);
          }
        }
        if (p.echo && !cx.opts.no_echo && w.kw && cx.repeats[cues[i]])
          w.echo =
              p.echo->alphas.size() >= 256 ? 0 : static_cast<std::uint8_t>(p.echo->alphas.size());
        g.words.push_back(std::move(w));
        x += e * widths[i] + gap * e;
      }
    }
    return true;
  };
  if (!place(em)) return std::nullopt;
  for (int round = 0; round < 4; ++round) {
    double top = std::numeric_limits<double>::infinity();
    for (const PWord& w : g.words) top = std::min(top, w.baseline - w.cap);
    if (top >= bottom - band - 1e-6) break;
    em = em * std::min(band / std::max(bottom - top, 1e-9), 1.0) * 0.999;
    if (!place(em)) return std::nullopt;
  }
  if (em < base_em - 1e-6) ++shrunk;

  // The container around the words, and its growth word by word.
  double min_x = std::numeric_limits<double>::infinity();
  double max_x = -min_x;
  double top = min_x;
  double low = -min_x;
  for (const PWord& w : g.words) {
    min_x = std::min(min_x, w.x);
    max_x = std::max(max_x, w.x + w.w);
    top = std::min(top, w.baseline - em * cap_share(*base_font));
    low = std::max(low, w.baseline);
  }
  if (p.container) {
    const double px = p.container->pad_x * em;
    const double py = p.container->pad_y * em;
    g.rect = Rect{min_x - px, top - py, max_x + px, low + py + 0.12 * em};
    if (p.container->full && g.lines == 1) {
      double fw = 0;
      for (std::size_t i = 0; i < g.words.size(); ++i) {
        fw += g.words[i].w + (i > 0 ? gap * em : 0);
        const double c = (f.w - fw) / 2;
        g.steps.push_back({cx.cues[g.words[i].cue].start, c - g.words[0].x, c - px, c + fw + px});
      }
    }
  }
  // Line boxes and tilts.
  for (std::size_t r = 0; r < lines.size(); ++r) {
    double x0 = std::numeric_limits<double>::infinity();
    double x1 = -x0;
    double y0 = x0;
    double y1 = -x0;
    for (const PWord& w : g.words)
      if (static_cast<std::size_t>(w.line) == std::min<std::size_t>(r, 255)) {
        x0 = std::min(x0, w.x);
        x1 = std::max(x1, w.x + w.w);
        y0 = std::min(y0, w.baseline - w.cap);
        y1 = std::max(y1, w.baseline);
      }
    Rect box{x0, y0, x1, y1};
    if (p.line_box) {
      const double lp = em * cap_share(*base_font) * p.line_box->pad;
      box = {x0 - lp, y0 - lp, x1 + lp, y1 + std::max(lp, 0.24 * em)};
      g.line_rects.push_back(box);
    }
    double tilt = p.line_tilts.empty() ? 0 : p.line_tilts[r % p.line_tilts.size()];
    if (lines.size() >= 2 && r + 1 == lines.size()) tilt += p.last_line_tilt;
    for (PWord& w : g.words)
      if (static_cast<std::size_t>(w.line) == std::min<std::size_t>(r, 255)) {
        w.tilt = tilt;
        w.org = tilt == 0 ? std::pair{0.0, 0.0}
                          : std::pair{(box[0] + box[2]) / 2, (box[1] + box[3]) / 2};
      }
  }
  if (!p.word_tilts.empty())
    for (std::size_t i = 0; i < g.words.size(); ++i) {
      PWord& w = g.words[i];
      w.tilt = p.word_tilts[i % p.word_tilts.size()];
      w.org = {w.x + w.w / 2, w.baseline - w.cap / 2};
    }
  return g;
}

// Whether a zoom jumps after the start of one word and by the start of the
// next: a line shown across the jump would leap with the picture.
bool zoom_jump_between(std::span<const std::int64_t> splits, std::int64_t a, std::int64_t b) {
  auto it = std::ranges::upper_bound(splits, a);
  return it != splits.end() && *it <= b;
}

// The words cut into groups: runs end at pauses, sentence ends and zoom
// jumps, and each run takes the cheapest cut by group size and where a group
// may end.
std::vector<std::vector<std::size_t>> grouped(std::span<const Caption> cues,
                                              const std::vector<std::size_t>& words,
                                              const captions::ClauseEnds& ends,
                                              const Preset& preset,
                                              std::span<const std::int64_t> splits) {
  const std::size_t lo = std::max<std::uint64_t>(preset.words.first, 1);
  const std::size_t hi = std::max<std::uint64_t>(preset.words.second, 1);
  std::vector<std::vector<std::size_t>> runs;
  for (std::size_t k = 0; k < words.size(); ++k) {
    const bool cut = k == 0 || cues[words[k - 1]].end < cues[words[k]].start || [&] {
      auto it = ends.find(cues[words[k - 1]].word);
      return it != ends.end() && it->second == 2;
    }() || zoom_jump_between(splits, cues[words[k - 1]].start, cues[words[k]].start);
    if (cut) runs.emplace_back();
    runs.back().push_back(words[k]);
  }
  std::vector<std::vector<std::size_t>> out;
  for (const auto& run : runs) {
    const std::size_t L = run.size();
    std::vector<double> cost(L + 1, std::numeric_limits<double>::infinity());
    std::vector<std::size_t> from(L + 1, 0);
    cost[0] = 0;
    for (std::size_t i = 1; i <= L; ++i) {
      for (std::size_t j = i > hi ? i - hi : 0; j < i; ++j) {
        if (!std::isfinite(cost[j])) continue;
        const std::size_t k = i - j;
        double c = cost[j];
        if (k < lo && L >= lo) c += 4.0 * static_cast<double>(lo - k);
        c += static_cast<double>(hi) - static_cast<double>(k);
        if (i < L) {
          const Caption& last = cues[run[i - 1]];
          if (!ends.contains(last.word)) c += weak(last.text) ? 3.0 : 1.2;
        }
        if (c < cost[i] - 1e-9) {
          cost[i] = c;
          from[i] = j;
        }
      }
    }
    std::vector<std::vector<std::size_t>> groups;
    for (std::size_t i = L; i > 0; i = from[i])
      groups.emplace_back(run.begin() + static_cast<std::ptrdiff_t>(from[i]),
                          run.begin() + static_cast<std::ptrdiff_t>(i));
    out.insert(out.end(), groups.rbegin(), groups.rend());
  }
  return out;
}

// The hook words, each one huge word centred on the frame, in the base
// font and case of the look drawn behind the speaker.
bool place_hook(CaptionLayout& out, std::span<const Caption> cues,
                std::span<const std::size_t> words, const Frame& f) {
  const Preset& p = out.presets[0];
  const fm::FontMetrics* m = metrics(p.font);
  if (!m || !p.behind) return false;
  const std::vector<std::uint8_t> plain(words.size(), 0);
  const auto texts = cased_texts(words, plain, cues, p);
  for (std::size_t i = 0; i < words.size(); ++i) {
    const double chars = static_cast<double>(captions::char_count(texts[i]));
    const double wide =
        std::max(m->width(texts[i], 1) + f.letter_em * std::max(chars - 1, 0.0), 1e-9);
    PWord w;
    w.cue = words[i];
    w.text = texts[i];
    w.em =
        std::min(p.behind->width * f.w / wide, p.behind->max_cap * 1920 * f.scale / cap_share(*m));
    w.x = (f.w - wide * w.em) / 2;
    w.w = wide * w.em;
    w.font = p.font;
    w.cap = w.em * cap_share(*m);
    w.baseline = p.behind->y * f.h + w.cap / 2;
    w.ay = anchor_y(*m, w.baseline, w.em);
    w.sp = f.letter_em * w.em;
    out.hook.push_back(std::move(w));
    out.hook_times.emplace_back(cues[words[i]].start, cues[words[i]].end);
  }
  out.hook_end = words.empty() ? 0 : cues[words.back()].end;
  return true;
}

const captions::CaptionStyle* catalogue_style(std::string_view id,
                                              const std::vector<captions::CaptionStyle>& all) {
  for (const auto& s : all)
    if (s.id == id) return &s;
  return nullptr;
}

}  // namespace

std::optional<CaptionLayout> layout(std::span<const Caption> cues,
                                    const captions::ClauseEnds& clause_ends,
                                    std::string_view style_id, const Opts& opts,
                                    const std::set<std::uint32_t>& keywords, std::uint32_t rate,
                                    bool allow_hook) {
  static const std::vector<captions::CaptionStyle> all = captions::styles();
  const captions::CaptionStyle* style = catalogue_style(style_id, all);
  if (!style || !style->preset) return std::nullopt;
  CaptionLayout out;
  out.ids.emplace_back(style_id);
  out.presets.push_back(resolve(style_id, *style->preset, opts.accents));
  const Frame f = frame_of(opts, out.presets[0]);
  out.frame = {static_cast<std::uint32_t>(f.w), static_cast<std::uint32_t>(f.h)};

  std::vector<std::size_t> words;
  for (std::size_t k = 0; k < cues.size(); ++k) {
    const Caption& c = cues[k];
    if (c.text.empty()) continue;
    const bool hidden = std::ranges::any_of(opts.hidden, [&](const auto& h) {
      return std::get<2>(h) == c.word && c.start < std::get<1>(h) && std::get<0>(h) < c.end;
    });
    if (!hidden) words.push_back(k);
  }
  std::vector<bool> repeats(cues.size(), false);
  std::set<std::string, std::less<>> seen;
  for (std::size_t k = 0; k < cues.size(); ++k) {
    std::string norm = folded_word(cues[k].text);
    if (norm.empty()) continue;
    repeats[k] = !seen.insert(std::move(norm)).second;
  }

  std::vector<std::int64_t> splits = opts.splits;
  std::ranges::sort(splits);
  auto fit_all = [&](const std::vector<std::size_t>& list, std::uint64_t index) -> bool {
    for (const auto& cut : grouped(cues, list, clause_ends, out.presets[index], splits)) {
      const FitContext cx{cues, out.presets[index], index, keywords, opts, rate, repeats};
      auto g = fit_group(cx, cut, out.shrunk);
      if (!g) return false;
      out.groups.push_back(std::move(*g));
    }
    return true;
  };

  const Preset& first = out.presets[0];
  if (first.behind) {
    const std::int64_t hook = std::llround(first.behind->hook_s * rate);
    std::vector<std::size_t> hook_words;
    std::vector<std::size_t> after;
    for (std::size_t k : words) (cues[k].start < hook ? hook_words : after).push_back(k);
    auto usable = [&](std::string_view id) {
      const auto* s = catalogue_style(id, all);
      return s && s->preset && !s->preset->behind ? s : nullptr;
    };
    const captions::CaptionStyle* then =
        !opts.hook_then.empty() && opts.hook_then != style_id ? usable(opts.hook_then) : nullptr;
    if (!then) then = usable("dynamic_minimal");
    if (!then) return std::nullopt;
    out.ids.push_back(then->id);
    out.presets.push_back(resolve(then->id, *then->preset, opts.accents));
    if (allow_hook) {
      if (!place_hook(out, cues, hook_words, f) || !fit_all(after, 1)) return std::nullopt;
      return out;
    }
    // Without the speaker's cut-out the hook words open the video flat, in
    // Dynamic Minimal.
    std::uint64_t minimal = 1;
    if (then->id != "dynamic_minimal") {
      const auto* dm = catalogue_style("dynamic_minimal", all);
      if (!dm || !dm->preset) return std::nullopt;
      out.ids.emplace_back("dynamic_minimal");
      out.presets.push_back(resolve("dynamic_minimal", *dm->preset, opts.accents));
      minimal = 2;
    }
    out.hook_fallback = true;
    if (!fit_all(hook_words, minimal) || !fit_all(after, 1)) return std::nullopt;
    return out;
  }
  if (!fit_all(words, 0)) return std::nullopt;

  if (first.stack && first.stack->keep > 0 && out.groups.size() >= 2) {
    const std::int64_t max_pause = std::llround(first.stack->max_pause_ms * rate / 1000);
    const double gap = std::max(first.stack->gap + f.pitch - first.pitch, 0.0);
    for (std::size_t x = 1; x < out.groups.size(); ++x) {
      double offset = 0;
      for (std::size_t a = 1; a <= std::min<std::size_t>(first.stack->keep, x); ++a) {
        const Group& older = out.groups[x - a];
        const Group& newer = out.groups[x - a + 1];
        if (newer.start - older.end > max_pause) break;
        double height = 0;
        if (newer.rect) {
          height = (*newer.rect)[3] - (*newer.rect)[1];
        } else {
          double lowest = -std::numeric_limits<double>::infinity();
          double highest = std::numeric_limits<double>::infinity();
          for (const PWord& w : newer.words) {
            lowest = std::max(lowest, w.baseline);
            highest = std::min(highest, w.baseline - w.cap);
          }
          height = lowest - highest;
        }
        offset += height + gap * newer.em;
        Group copy = older;
        if (copy.rect) {
          (*copy.rect)[1] -= offset;
          (*copy.rect)[3] -= offset;
        }
        for (PWord& w : copy.words) {
          w.baseline -= offset;
          w.ay -= offset;
          w.org.second -= offset;
        }
        for (Rect& r : copy.line_rects) {
          r[1] -= offset;
          r[3] -= offset;
        }
        copy.start = out.groups[x].start;
        copy.end = out.groups[x].end;
        out.stacked.push_back(std::move(copy));
      }
    }
  }
  return out;
}

}  // namespace vx_jobs::caption_presets
