// The preset layout written out: an ASS script in which every box and word
// is one positioned event (libass draws it as laid out, nothing is measured
// here), and the SRT beside it.

#include <fmt/format.h>

#include <algorithm>
#include <cctype>
#include <cmath>

#include "vx_core/int128.hpp"
#include "vx_captions/caption_preset_layout.hpp"
#include "vx_jobs/text.hpp"

namespace vx_jobs::caption_presets {

using captions::Caption;

std::string ass_time(std::int64_t t, std::uint32_t rate) {
  rate = std::max<std::uint32_t>(rate, 1);
  const vx_core::i128 cs128 =
      (static_cast<vx_core::i128>(std::max<std::int64_t>(t, 0)) * 100 + rate / 2) / rate;
  const auto cs = static_cast<std::int64_t>(cs128);
  return fmt::format("{}:{:02}:{:02}.{:02}", cs / 360000, cs / 6000 % 60, cs / 100 % 60, cs % 100);
}

namespace {

constexpr std::string_view kHead =
    "[Script Info]\nScriptType: v4.00+\nYCbCr Matrix: None\nPlayResX: 1080\nPlayResY: 1920\n"
    "WrapStyle: 2\nScaledBorderAndShadow: yes\nKerning: no\n\n[V4+ Styles]\n"
    "Format: Name, Fontname, Fontsize, PrimaryColour, SecondaryColour, OutlineColour, "
    "BackColour, Bold, Italic, Underline, StrikeOut, ScaleX, ScaleY, Spacing, Angle, "
    "BorderStyle, Outline, Shadow, Alignment, MarginL, MarginR, MarginV, Encoding\n"
    "Style: P,Anton,100,&H00FFFFFF,&H00FFFFFF,&H00000000,&H00000000,0,0,0,0,100,100,0,0,1,0,0,"
    "5,0,0,0,1\n\n[Events]\nFormat: Layer, Start, End, Style, Name, MarginL, MarginR, MarginV, "
    "Effect, Text\n";

std::string head(std::pair<std::uint32_t, std::uint32_t> frame) {
  std::string h(kHead);
  if ((frame.first == 0 && frame.second == 0) || (frame.first == 1080 && frame.second == 1920))
    return h;
  constexpr std::string_view kRes = "PlayResX: 1080\nPlayResY: 1920";
  h.replace(h.find(kRes), kRes.size(),
            fmt::format("PlayResX: {}\nPlayResY: {}", frame.first, frame.second));
  return h;
}

std::string colour(std::string_view hex) {
  while (!hex.empty() && hex.front() == '#') hex.remove_prefix(1);
  auto pair = [&](std::size_t at) {
    if (hex.size() < at + 2) return std::string("00");
    std::string p(hex.substr(at, 2));
    for (char& c : p) {
      if (static_cast<unsigned char>(c) >= 0x80) return std::string("00");
      c = static_cast<char>(std::toupper(static_cast<unsigned char>(c)));
    }
    return p;
  };
  return "&H" + pair(4) + pair(2) + pair(0) + "&";
}

std::string alpha(double a) {
  a = std::max(a, 0.0);
  const long v = std::min(255L, std::lround((1 - std::min(a, 1.0)) * 255));
  return fmt::format("&H{:02X}&", v);
}

std::string n2(double v) {
  return fmt::format("{:.2f}", v);
}

long long whole(double v) {
  return std::llround(v);
}

std::string percent(double v) {
  return fmt::format("{}", std::round(v * 100 * 100) / 100);
}

std::string box_drawing(double w, double h, double radius) {
  double r = std::min({radius, w / 2, h / 2});
  if (!(r > 0)) r = 0;
  const double k = r * 0.44771525;
  auto f = [](double v) { return fmt::format("{:.1f}", v); };
  return fmt::format(
      "m {} {} l {} {} b {} {} {} {} {} {} l {} {} b {} {} {} {} {} {} l {} {} b {} {} {} {} {} {} "
      "l {} {} b {} {} {} {} {} {}{{\\p0}}",
      f(r), f(0), f(w - r), f(0), f(w - k), f(0), f(w), f(k), f(w), f(r), f(w), f(h - r), f(w),
      f(h - k), f(w - k), f(h), f(w - r), f(h), f(r), f(h), f(k), f(h), f(0), f(h - k), f(0),
      f(h - r), f(0), f(r), f(0), f(k), f(k), f(0), f(r), f(0));
}

std::string box_tags(double x, double y, std::string_view fill) {
  return fmt::format("\\an7\\pos({},{})\\p1\\1c{}\\bord0\\shad0\\alpha&H00&", n2(x), n2(y),
                     colour(fill));
}

struct Ctx {
  std::string out;
  std::uint32_t rate = 1;
  std::string rotation;
  void event(int layer, std::int64_t s, std::int64_t e, std::string_view tags,
             std::string_view body) {
    if (s >= e) return;
    out += fmt::format("Dialogue: {},{},{},P,,0,0,0,,{{{}{}}}{}\n", layer, ass_time(s, rate),
                       ass_time(e, rate), tags, rotation, body);
  }
  void box(std::int64_t s, std::int64_t e, double x, double y, double w, double h, double radius,
           std::string_view fill, std::string_view extra = {}) {
    std::string tags = box_tags(x, y, fill);
    if (!extra.empty())
      tags = fmt::format("\\an7\\pos({},{}){}\\p1\\1c{}\\bord0\\shad0\\alpha&H00&", n2(x), n2(y),
                         extra, colour(fill));
    event(0, s, e, tags, box_drawing(w, h, radius));
  }
};

std::string animation(const Entry* entry, double s, double o) {
  std::string t;
  if (entry && !entry->scale.empty()) {
    const auto& k = entry->scale;
    t += fmt::format("\\fscx{0}\\fscy{0}", percent(s * k[0].second));
    for (std::size_t i = 1; i < k.size(); ++i)
      t += fmt::format("\\t({0},{1},\\fscx{2}\\fscy{2})", whole(k[i - 1].first), whole(k[i].first),
                       percent(s * k[i].second));
  } else if (std::abs(s - 1) > 1e-9) {
    t += fmt::format("\\fscx{0}\\fscy{0}", percent(s));
  }
  if (entry && !entry->alpha.empty()) {
    const auto& k = entry->alpha;
    t += "\\alpha" + alpha(std::max(0.0, o * k[0].second));
    for (std::size_t i = 1; i < k.size(); ++i)
      t += fmt::format("\\t({},{},\\alpha{})", whole(k[i - 1].first), whole(k[i].first),
                       alpha(std::max(0.0, o * k[i].second)));
  } else {
    t += "\\alpha" + alpha(std::max(0.0, o));
  }
  return t;
}

struct Slide {
  double distance = 0;
  double ms = 0;
};

std::string position(const Entry* entry, const std::optional<Slide>& slide, double x, double y,
                     double em) {
  if (slide)
    return fmt::format("\\move({},{},{},{},0,{})", n2(x + slide->distance), n2(y), n2(x), n2(y),
                       whole(slide->ms));
  if (entry && entry->rise != 0)
    return fmt::format("\\move({},{},{},{},0,{})", n2(x), n2(y + em * entry->rise), n2(x), n2(y),
                       whole(entry->rise_ms));
  return fmt::format("\\pos({},{})", n2(x), n2(y));
}

std::string escaped(std::string_view text) {
  std::string out;
  for (char c : text) out += c == '{' ? '(' : c == '}' ? ')' : c == '\\' ? '/' : c;
  return out;
}

// One word in one look: glow, shadow and text events; false when its font
// cannot be drawn.
bool word_events(Ctx& cx, const PWord& w, const Drawn& look, std::int64_t s, std::int64_t e,
                 const Entry* entry, const std::optional<Slide>& slide, double x,
                 std::string_view text, int align) {
  if (look.opacity <= 0) return true;
  const auto row = preset_font(look.font);
  const font_metrics::FontMetrics* m = metrics(look.font);
  if (!row || !m) return false;
  const double fs = w.em * (m->win_ascent + m->win_descent) / m->em_units();
  std::string font = fmt::format("\\fn{}\\b{}\\i{}\\fs{}", row->family, row->bold ? 1 : 0,
                                 row->italic ? 1 : 0, n2(fs));
  if (w.sp != 0) {
    font += fmt::format("\\fsp{}", n2(w.sp));
    if (align == 5) x += w.sp / 2;
  }
  if (w.tilt != 0)
    font += fmt::format("\\org({},{})\\frz{}", n2(w.org.first), n2(w.org.second), n2(-w.tilt));
  const double sw = w.em * look.stroke;
  const std::string body = escaped(text);
  const std::string hollow = look.hollow ? "\\1a&HFF&" : "";
  if (look.glow && look.glow->alpha > 0) {
    const auto c = colour(look.glow->color);
    cx.event(1, s, e,
             fmt::format("\\an{}{}{}\\1c{}\\3c{}\\bord{}\\shad0\\blur{}{}{}", align,
                         position(entry, slide, x, w.ay, w.em), font, c, c,
                         n2(look.glow->spread + sw), n2(look.glow->blur / 2),
                         animation(entry, look.scale, look.opacity * look.glow->alpha), hollow),
             body);
  }
  if (look.shadow && look.shadow->alpha > 0) {
    const auto c = colour(look.shadow->color);
    cx.event(2, s, e,
             fmt::format("\\an{}{}{}\\1c{}\\3c{}\\bord{}\\shad0\\blur{}{}", align,
                         position(entry, slide, x + look.shadow->x, w.ay + look.shadow->y, w.em),
                         font, c, c, n2(sw), n2(look.shadow->blur / 2),
                         animation(entry, look.scale, look.opacity * look.shadow->alpha)),
             body);
  }
  const std::string anim = animation(entry, look.scale, look.opacity);
  const std::string pos = position(entry, slide, x, w.ay, w.em);
  if (look.gradient.empty()) {
    const auto outline =
        colour(look.stroke_color.empty() || look.hollow ? look.fill : look.stroke_color);
    cx.event(3, s, e,
             fmt::format("\\an{}{}{}\\1c{}\\3c{}\\bord{}\\shad0\\blur0{}{}", align, pos, font,
                         colour(look.fill), outline, n2(sw), anim, hollow),
             body);
    return true;
  }
  const double x0 = w.x - 0.25 * w.em;
  const double x1 = w.x + w.w + 0.35 * w.em;
  for (int j = 0; j < kGradientSlices; ++j) {
    const double l = std::round(x0 + (x1 - x0) * j / kGradientSlices);
    const double r = std::round(x0 + (x1 - x0) * (j + 1) / kGradientSlices);
    const auto c = colour(gradient_at(look.gradient, ((l + r) / 2 - w.x) / std::max(w.w, 1e-9)));
    cx.event(
        3, s, e,
        fmt::format("\\an{}{}{}\\1c{}\\3c{}\\bord{}\\shad0\\blur0\\clip({},{},{},{}){}", align, pos,
                    font, c, c, n2(sw), whole(l), whole(std::round(w.baseline - 1.4 * w.em)),
                    whole(r), whole(std::round(w.baseline + 0.6 * w.em)), anim),
        body);
  }
  return true;
}

bool has_motion(const Entry& e) {
  return !e.scale.empty() || !e.alpha.empty() || e.rise != 0;
}

std::vector<std::string> prefixes(std::string_view text) {
  std::vector<std::string> out;
  std::size_t at = 0;
  while (at < text.size()) {
    at += vx_jobs::text::decode(text.substr(at)).len;
    out.emplace_back(text.substr(0, at));
  }
  return out;
}

bool draw_group(Ctx& cx, std::span<const Caption> cues, const CaptionLayout& layout,
                const Group& g) {
  const Preset& p = layout.presets.at(g.preset);
  cx.rotation.clear();
  if (p.container && p.container->tilt != 0 && g.rect) {
    const Rect& r = *g.rect;
    cx.rotation = fmt::format("\\org({},{})\\frz{}", n2((r[0] + r[2]) / 2), n2((r[1] + r[3]) / 2),
                              n2(-p.container->tilt));
  }
  auto cue_start = [&](const PWord& w) { return std::max(g.start, cues[w.cue].start); };

  if (p.container && g.rect) {
    const Container& c = *p.container;
    const Rect& r = *g.rect;
    const double w = r[2] - r[0];
    const double h = r[3] - r[1];
    const double radius = c.full ? h / 2 : c.radius;
    if (!g.steps.empty()) {
      for (std::size_t k = 0; k < g.steps.size(); ++k) {
        const LayoutStep& st = g.steps[k];
        const std::int64_t end = k + 1 < g.steps.size() ? g.steps[k + 1].at : g.end;
        const double wk = st.x1 - st.x0;
        std::string pos = fmt::format("\\pos({},{})", n2(st.x0), n2(r[1]));
        if (k > 0) {
          const LayoutStep& prev = g.steps[k - 1];
          pos = fmt::format("\\move({},{},{},{},0,{})\\fscx{}\\t(0,{},\\fscx100)", n2(prev.x0),
                            n2(r[1]), n2(st.x0), n2(r[1]), whole(c.grow_ms),
                            n2((prev.x1 - prev.x0) / wk * 100), whole(c.grow_ms));
        }
        cx.event(0, st.at, end,
                 fmt::format("\\an7{}\\p1\\1c{}\\bord0\\shad0\\alpha&H00&", pos, colour(c.color)),
                 box_drawing(wk, h, radius));
      }
    } else {
      if (c.border && c.border_px > 0) {
        const double b = c.border_px;
        cx.box(g.start, g.end, r[0] - b, r[1] - b, w + 2 * b, h + 2 * b, radius + b, *c.border);
      }
      cx.event(0, g.start, g.end,
               fmt::format("\\an7\\pos({},{})\\p1\\1c{}\\bord0\\shad0\\alpha{}", n2(r[0]), n2(r[1]),
                           colour(c.color), alpha(std::clamp(c.alpha.value_or(1), 0.0, 1.0))),
               box_drawing(w, h, radius));
    }
  }
  auto word_box = [&](const PWord& w, const KeyBox& kb, bool rotated) {
    const double pad = kb.pad * w.cap;
    const std::string rot =
        rotated && w.tilt != 0
            ? fmt::format("\\org({},{})\\frz{}", n2(w.org.first), n2(w.org.second), n2(-w.tilt))
            : "";
    cx.box(cue_start(w), g.end, w.x - pad, w.baseline - w.cap - pad, w.w + 2 * pad, w.cap + 2 * pad,
           kb.radius * w.cap, kb.color, rot);
  };
  if (p.keyword && p.keyword->boxed)
    for (const PWord& w : g.words)
      if (w.kw) word_box(w, *p.keyword->boxed, false);
  if (p.word_box)
    for (const PWord& w : g.words) word_box(w, *p.word_box, true);
  if (p.line_box)
    for (std::size_t i = 0; i < g.line_rects.size(); ++i) {
      const auto first = std::ranges::find_if(
          g.words, [&](const PWord& w) { return static_cast<std::size_t>(w.line) == i; });
      if (first == g.words.end()) continue;
      const Rect& r = g.line_rects[i];
      const std::string rot = first->tilt != 0
                                  ? fmt::format("\\org({},{})\\frz{}", n2(first->org.first),
                                                n2(first->org.second), n2(-first->tilt))
                                  : "";
      const std::int64_t from = p.reveal == Reveal::Progressive ? cue_start(*first) : g.start;
      cx.box(from, g.end, r[0], r[1], r[2] - r[0], r[3] - r[1], p.line_box->radius * first->cap,
             p.line_box->color, rot);
    }
  if (p.active_box) {
    const ActiveBox& ab = *p.active_box;
    const PWord* prev = nullptr;
    for (const PWord& w : g.words) {
      const std::int64_t s = cue_start(w);
      const std::int64_t e = std::min(g.end, cues[w.cue].end);
      const double pad = ab.pad * w.cap;
      if (ab.underline) {
        const double hb = std::max(pad, 2.0);
        const double y = w.baseline + w.em * 0.16;
        std::string pos = fmt::format("\\pos({},{})", n2(w.x), n2(y));
        if (prev && prev->baseline == w.baseline)
          pos = fmt::format("\\move({},{},{},{},0,{})", n2(prev->x), n2(y), n2(w.x), n2(y),
                            whole(ab.move_ms));
        cx.event(0, s, e,
                 fmt::format("\\an7{}\\p1\\1c{}\\bord0\\shad0\\alpha&H00&\\fscx100.00", pos,
                             colour(ab.color)),
                 box_drawing(w.w, hb, hb / 2));
      } else {
        const double X = w.x - pad;
        const double Y = w.baseline - w.cap - pad;
        const double W = w.w + 2 * pad;
        const double H = w.cap + 2 * pad;
        if (ab.gradient.empty()) {
          std::string pos = fmt::format("\\pos({},{})", n2(X), n2(Y));
          if (prev)
            pos = fmt::format("\\move({},{},{},{},0,{})", n2(prev->x - pad),
                              n2(prev->baseline - w.cap - pad), n2(X), n2(Y), whole(ab.move_ms));
          cx.event(
              0, s, e,
              fmt::format("\\an7{}\\p1\\1c{}\\bord0\\shad0\\alpha&H00&", pos, colour(ab.color)),
              box_drawing(W, H, ab.radius * w.cap));
        } else {
          for (int j = 0; j < kGradientSlices; ++j) {
            const double l = std::round(X + W * j / kGradientSlices);
            const double r = std::round(X + W * (j + 1) / kGradientSlices);
            const auto c = colour(gradient_at(ab.gradient, ((l + r) / 2 - X) / std::max(W, 1e-9)));
            cx.event(0, s, e,
                     fmt::format("\\an7\\pos({},{})\\p1\\1c{}\\bord0\\shad0\\alpha&H00&"
                                 "\\clip({},{},{},{})",
                                 n2(X), n2(Y), c, whole(l), whole(std::floor(Y)), whole(r),
                                 whole(std::ceil(Y + H))),
                     box_drawing(W, H, ab.radius * w.cap));
          }
        }
      }
      prev = &w;
    }
  }

  if (p.typewriter) {
    struct Typed {
      std::int64_t at;
      double offset;
      const PWord* word;
    };
    std::vector<Typed> typed;
    for (const PWord& w : g.words) {
      const auto texts = prefixes(w.text);
      const Drawn look = drawn(p, w, 1);
      for (std::size_t i = 0; i < texts.size() && i < w.reveal.size(); ++i) {
        const std::int64_t e = i + 1 < w.reveal.size() ? w.reveal[i + 1] : g.end;
        if (!word_events(cx, w, look, w.reveal[i], e, nullptr, std::nullopt, w.x, texts[i], 4))
          return false;
        if (i < w.cx.size()) typed.push_back({w.reveal[i], w.cx[i], &w});
      }
    }
    std::ranges::stable_sort(typed, [](const Typed& a, const Typed& b) {
      return std::pair(a.at, a.offset) < std::pair(b.at, b.offset);
    });
    const std::int64_t period = static_cast<std::int64_t>(p.typewriter->blink_ms * cx.rate / 1000);
    for (std::size_t k = 0; k < typed.size(); ++k) {
      const PWord& w = *typed[k].word;
      const double hc = w.cap * 1.15;
      const double x = w.x + typed[k].offset + w.em * 0.06;
      auto block = [&](std::int64_t s, std::int64_t e) {
        cx.event(3, s, e, box_tags(x, w.baseline - hc, p.fill), box_drawing(w.em * 0.55, hc, 0));
      };
      if (k + 1 < typed.size()) {
        block(typed[k].at, typed[k + 1].at);
      } else if (period > 0) {
        for (std::int64_t t = typed[k].at; t < g.end; t += 2 * period)
          block(t, std::min(t + period, g.end));
      }
    }
    return true;
  }

  for (const PWord& w : g.words) {
    const Caption& cue = cues[w.cue];
    const std::int64_t a = std::clamp(cue.start, g.start, std::max(g.start, g.end));
    const std::int64_t b = std::max(a, std::min(cue.end, g.end));
    struct Piece {
      std::int64_t s;
      std::int64_t e;
      Drawn look;
      bool active;
    };
    std::vector<Piece> pieces;
    const std::array<std::tuple<std::int64_t, std::int64_t, int>, 3> spans = {
        {{g.start, a, 0}, {a, b, 1}, {b, g.end, 2}}};
    for (const auto& [s, e, state] : spans) {
      if (s >= e) continue;
      Drawn look = drawn(p, w, state);
      if (!pieces.empty() && pieces.back().look == look)
        pieces.back().e = e;
      else
        pieces.push_back({s, e, std::move(look), state == 1});
    }
    const Entry& chosen = w.kw && p.keyword && p.keyword->entry ? *p.keyword->entry : p.entry;
    for (const Piece& piece : pieces) {
      const Entry* entry = piece.active && piece.s == a && has_motion(chosen) ? &chosen : nullptr;
      std::vector<std::int64_t> cuts;
      for (const LayoutStep& st : g.steps)
        if (piece.s < st.at && st.at < piece.e) cuts.push_back(st.at);
      auto step_at = [&](std::int64_t t) {
        std::size_t k = 0;
        for (std::size_t i = 0; i < g.steps.size(); ++i)
          if (g.steps[i].at <= t) k = i;
        return k;
      };
      if (!cuts.empty()) {
        std::vector<std::int64_t> edges = {piece.s};
        edges.insert(edges.end(), cuts.begin(), cuts.end());
        edges.push_back(piece.e);
        for (std::size_t k = 0; k + 1 < edges.size(); ++k) {
          const std::size_t st = step_at(edges[k]);
          std::optional<Slide> slide;
          if (k > 0 && st > 0)
            slide = Slide{g.steps[st - 1].shift - g.steps[st].shift,
                          p.container ? p.container->grow_ms : 0};
          if (!word_events(cx, w, piece.look, edges[k], edges[k + 1], k == 0 ? entry : nullptr,
                           slide, w.x + w.w / 2 + g.steps[st].shift, w.text, 5))
            return false;
        }
        continue;
      }
      const double shift = g.steps.empty() ? 0 : g.steps[step_at(piece.s)].shift;
      const double x = w.x + w.w / 2 + shift;
      if (p.echo && w.echo > 0) {
        const std::size_t copies = std::min<std::size_t>(w.echo, p.echo->alphas.size());
        for (std::size_t k = copies; k-- > 0;) {
          PWord up = w;
          const double rise = p.echo->step * w.em * static_cast<double>(k + 1);
          up.baseline -= rise;
          up.ay -= rise;
          Drawn faint = piece.look;
          faint.opacity *= p.echo->alphas[k];
          faint.shadow.reset();
          faint.glow.reset();
          if (!word_events(cx, up, faint, piece.s, piece.e, entry, std::nullopt, x, w.text, 5))
            return false;
        }
      }
      if (!word_events(cx, w, piece.look, piece.s, piece.e, entry, std::nullopt, x, w.text, 5))
        return false;
    }
  }
  return true;
}

std::string srt_time(std::int64_t t, std::uint32_t rate) {
  const auto ms =
      static_cast<std::int64_t>(static_cast<vx_core::i128>(std::max<std::int64_t>(t, 0)) * 1000 /
                                std::max<std::uint32_t>(rate, 1));
  return fmt::format("{:02}:{:02}:{:02},{:03}", ms / 3600000, ms / 60000 % 60, ms / 1000 % 60,
                     ms % 1000);
}

}  // namespace

std::string empty_ass() {
  return std::string(kHead);
}

std::optional<std::string> ass(std::span<const Caption> cues, const CaptionLayout& layout,
                               std::uint32_t rate) {
  Ctx cx;
  cx.rate = std::max<std::uint32_t>(rate, 1);
  cx.out = head(layout.frame);
  for (const auto* list : {&layout.stacked, &layout.groups})
    for (const Group& g : *list)
      if (!draw_group(cx, cues, layout, g)) return std::nullopt;
  return std::move(cx.out);
}

std::optional<std::string> ass_behind(const CaptionLayout& layout, std::uint32_t rate) {
  Ctx cx;
  cx.rate = std::max<std::uint32_t>(rate, 1);
  cx.out = head(layout.frame);
  const Preset& p = layout.presets.at(0);
  for (std::size_t i = 0; i < std::min(layout.hook.size(), layout.hook_times.size()); ++i) {
    const PWord& w = layout.hook[i];
    const auto [s, e] = layout.hook_times[i];
    if (!word_events(cx, w, drawn(p, w, 1), s, std::min(layout.hook_end, e), nullptr, std::nullopt,
                     w.x + w.w / 2, w.text, 5))
      return std::nullopt;
  }
  return std::move(cx.out);
}

std::string srt(const CaptionLayout& layout, std::uint32_t rate) {
  std::vector<SrtItem> items;
  for (std::size_t i = 0; i < std::min(layout.hook.size(), layout.hook_times.size()); ++i)
    items.push_back({layout.hook_times[i].first, layout.hook_times[i].second, layout.hook[i].text});
  for (const Group& g : layout.groups) {
    std::string text;
    for (const PWord& w : g.words) text += (text.empty() ? "" : " ") + w.text;
    items.push_back({g.start, g.end, std::move(text)});
  }
  std::ranges::stable_sort(items, {}, &SrtItem::start);
  std::string out;
  for (std::size_t n = 0; n < items.size(); ++n)
    out += fmt::format("{}\n{} --> {}\n{}\n\n", n + 1, srt_time(items[n].start, rate),
                       srt_time(items[n].end, rate), items[n].text);
  return out;
}

}  // namespace vx_jobs::caption_presets
