#include <algorithm>
#include <cmath>
#include <numbers>

#include "values.hpp"
#include "vx_core/json.hpp"
#include "vx_core/utf8.hpp"
#include "vx_export/capcut.hpp"
#include "vx_captions/captions.hpp"

namespace vx_jobs::capcut {

namespace {

using vx_core::json::Array;
using vx_core::json::Object;

constexpr const char* kCapcutSystemFont =
    "/Applications/CapCut.app/Contents/Resources/Font/SystemFont/en.ttf";

// A time of a word or caption on the draft's timeline; none when its keep is
// not on the main track.
struct TimeMap {
  const std::vector<std::int64_t>& keep_start;
  std::uint32_t rate;

  std::optional<std::int64_t> place(std::int64_t t, std::int64_t own_start, std::size_t keep,
                                    std::int64_t keep_offset) const {
    if (keep >= keep_start.size()) return std::nullopt;
    return keep_start[keep] + us(t - own_start + keep_offset);
  }
  std::int64_t us(std::int64_t ticks) const { return muldiv(ticks, 1'000'000, rate); }
};

std::size_t capcut_utf16_units(std::string_view text) {
  std::size_t units = 0;
  for (std::size_t at = 0; at < text.size();) {
    std::size_t n = vx_core::utf8::sequence(text.substr(at));
    units += n == 4 ? 2 : 1;
    at += n == 0 ? 1 : n;
  }
  return units;
}

Value capcut_shadow_point(const captions::CaptionStyle& style) {
  double a = style.shadow_angle_deg * std::numbers::pi / 180;
  return Object{{"x", std::cos(a)}, {"y", -std::sin(a)}};
}

std::string capcut_content(Object style_object, std::string_view text) {
  Object content{{"styles", Array{Value(std::move(style_object))}}, {"text", text}};
  return vx_core::json::write(Value(std::move(content)), vx_core::json::Layout::Compact);
}

Value capcut_animation(std::string id) {
  return Object{{"id", std::move(id)},
                {"type", "sticker_animation"},
                {"animations", Array{}},
                {"multi_language_current", "none"}};
}

Value capcut_clip(double scale, double x, double y) {
  return Object{{"scale", Object{{"x", scale}, {"y", scale}}},
                {"rotation", 0.0},
                {"transform", Object{{"x", x}, {"y", y}}},
                {"flip", Object{{"vertical", false}, {"horizontal", false}}},
                {"alpha", 1.0}};
}

// The template segment with its own keys filled in.
Value capcut_text_segment(std::string id, const std::string& material_id,
                          const std::string& animation_id, std::int64_t start,
                          std::int64_t duration, Value clip, Array keyframes) {
  Value segment =
      caption_template().find("segment") ? *caption_template().find("segment") : Value(Object{});
  Object& seg = segment.as_object();
  seg["id"] = std::move(id);
  seg["material_id"] = material_id;
  seg["extra_material_refs"] = Array{Value(animation_id)};
  seg["target_timerange"] = Object{{"start", start}, {"duration", duration}};
  seg["clip"] = std::move(clip);
  seg["uniform_scale"] = Object{{"on", true}, {"value", 1.0}};
  seg["common_keyframes"] = std::move(keyframes);
  seg["keyframe_refs"] = Array{};
  return segment;
}

Value capcut_template_material() {
  const Value* m = caption_template().find("material");
  return m ? *m : Value(Object{});
}

}  // namespace

void text_spacing(Value& material, const captions::CaptionStyle& style) {
  if (style.letter_em != 0) member(material, "letter_spacing") = style.letter_em;
  if (style.line_height && style.own_line_height)
    member(material, "line_spacing") = *style.line_height + 0.02 - *style.own_line_height;
}

Array caption_segments(const CaptionInput& input, const std::vector<std::int64_t>& keep_start,
                       std::int64_t duration_us, Object& materials, DraftIds& ids) {
  const captions::CaptionStyle own = input.style ? *input.style : captions::CaptionStyle{};
  const captions::CaptionStyle look =
      own.highlight ? captions::style(captions::default_style_id()) : own;
  std::string font_path = look.capcut_font;
  if (look.capcut_font == "system")
    font_path = kCapcutSystemFont;
  else if (auto font = container_font_path(look))
    font_path = font->second;

  const TimeMap map{keep_start, input.rate};
  const std::int64_t D = duration_us;
  Array segments;
  for (const CaptionEntry& c : input.captions) {
    auto [s, e] = c.display.value_or(std::pair{c.start, c.end});
    auto placed = map.place(s, c.start, c.keep, c.keep_offset);
    if (!placed) continue;
    std::int64_t start = std::min(D, *placed);
    std::int64_t duration = std::min(D - start, map.us(e - s));
    if (duration < 1) continue;
    std::string material_id = ids.next(), animation_id = ids.next(), segment_id = ids.next(),
                group_id = ids.next();

    Object style_object{
        {"fill", Object{{"content", Object{{"solid", Object{{"color", hex_rgb(look.color)}}},
                                           {"render_type", "solid"}}},
                        {"alpha", 1.0}}},
        {"range", Array{Value(0), Value(vx_core::utf8::count(c.text))}},
        {"size", look.capcut_font_size},
        {"bold", look.capcut_bold},
        {"font", Object{{"path", font_path}, {"id", ""}}},
        {"shadows",
         Array{Value(
             Object{{"content", Object{{"solid", Object{{"color", hex_rgb(look.shadow_color)}}}}},
                    {"alpha", look.shadow_alpha},
                    {"diffuse", 0.15},
                    {"distance", look.capcut_shadow_distance},
                    {"angle", -look.shadow_angle_deg}})}}};
    Value material = capcut_template_material();
    Object& m = material.as_object();
    m["id"] = material_id;
    m["content"] = capcut_content(std::move(style_object), c.text);
    m["text_color"] = look.color;
    m["font_path"] = font_path;
    m["font_size"] = look.capcut_font_size;
    m["bold_width"] = look.capcut_bold ? 0.008 : 0.0;
    m["has_shadow"] = true;
    m["shadow_color"] = look.shadow_color;
    m["shadow_alpha"] = look.shadow_alpha;
    m["shadow_smoothing"] = look.capcut_shadow_smoothing;
    m["shadow_distance"] = look.capcut_shadow_distance;
    m["shadow_angle"] = -look.shadow_angle_deg;
    m["shadow_point"] = capcut_shadow_point(look);
    text_spacing(material, look);
    push_material(materials, "texts", std::move(material));
    push_material(materials, "material_animations", capcut_animation(animation_id));

    // The pop: the caption grows in from its own start, wherever its display
    // span begins.
    std::int64_t w = map.us(c.start - s), len = map.us(c.end - c.start);
    double p = std::max(std::min<double>(look.pop_ms, (len / 1000.0) * look.pop_fit), 1.0);
    std::pair<std::int64_t, double> k0{w, look.pop_from},
        k1{w + round_away(look.pop_peak_share * p * 1000), look.pop_peak},
        k2{w + round_away(p * 1000), 1.0};
    KeyPoints keys;
    auto between = [](std::pair<std::int64_t, double> a, std::pair<std::int64_t, double> b) {
      if (b.first == a.first) return b.second;
      return a.second + (b.second - a.second) * (0.0 - a.first) / (b.first - a.first);
    };
    if (w >= 1) {
      keys = {{0, look.pop_from}, k0, k1, k2};
    } else if (w == 0) {
      keys = {k0, k1, k2};
    } else {
      double v = k1.first >= 1 ? between(k0, k1) : k2.first >= 1 ? between(k1, k2) : 1.0;
      keys = {{0, v}};
      if (k1.first >= 1) keys.push_back(k1);
      if (k2.first >= 1) keys.push_back(k2);
    }
    for (auto& key : keys) key.second *= look.capcut_scale;
    Value entry = Object{{"id", group_id},
                         {"material_id", ""},
                         {"property_type", "KFTypeScaleX"},
                         {"keyframe_list", keyframe_list(keys, ids)}};
    segments.push_back(capcut_text_segment(segment_id, material_id, animation_id, start, duration,
                                           capcut_clip(look.capcut_scale, 0.0, 1 - 2 * look.y),
                                           Array{std::move(entry)}));
  }
  return segments;
}

Value text_segment(const captions::CaptionStyle& style, std::string_view text,
                   const TextPlace& place, const TextLook& look,
                   const std::optional<std::string>& background, Object& materials, DraftIds& ids) {
  std::string material_id = ids.next(), animation_id = ids.next(), segment_id = ids.next();
  std::string font_path = kCapcutSystemFont, font_id;
  if (auto font = container_font_path(style)) std::tie(font_id, font_path) = *font;

  Object style_object{
      {"fill", Object{{"content", Object{{"solid", Object{{"color", hex_rgb(look.color)},
                                                          {"alpha", look.alpha}}},
                                         {"render_type", "solid"}}},
                      {"alpha", look.alpha}}},
      {"range", Array{Value(0), Value(capcut_utf16_units(text))}},
      {"size", place.font_size},
      {"bold", false},
      {"font", Object{{"path", font_path}, {"id", font_id}}}};
  if (look.shadow)
    style_object["shadows"] = Array{
        Value(Object{{"content", Object{{"solid", Object{{"color", hex_rgb(style.shadow_color)}}}}},
                     {"alpha", style.shadow_alpha},
                     {"diffuse", style.capcut_shadow_smoothing * 0.2},
                     {"distance", style.capcut_shadow_distance},
                     {"angle", -style.shadow_angle_deg}})};
  Value material = capcut_template_material();
  Object& m = material.as_object();
  m["id"] = material_id;
  m["content"] = capcut_content(std::move(style_object), text);
  m["text_color"] = look.color;
  m["text_alpha"] = look.alpha;
  m["font_path"] = font_path;
  m["font_resource_id"] = font_id;
  m["font_size"] = place.font_size;
  m["bold_width"] = 0.0;
  m["has_shadow"] = look.shadow;
  m["shadow_color"] = style.shadow_color;
  m["shadow_alpha"] = look.shadow ? style.shadow_alpha : 0.0;
  m["shadow_smoothing"] = style.capcut_shadow_smoothing;
  m["shadow_distance"] = style.capcut_shadow_distance;
  m["shadow_angle"] = -style.shadow_angle_deg;
  m["shadow_point"] = capcut_shadow_point(style);
  m["line_max_width"] = 1.0;
  text_spacing(material, style);
  if (background) {
    m["background_style"] = 1;
    m["background_color"] = *background;
    m["background_alpha"] = 1.0;
    m["background_round_radius"] = 0.25;
    m["background_width"] = 0.14;
    m["background_height"] = 0.0;
  }
  push_material(materials, "texts", std::move(material));
  push_material(materials, "material_animations", capcut_animation(animation_id));
  Value segment =
      capcut_text_segment(segment_id, material_id, animation_id, place.start, place.duration,
                          capcut_clip(place.scale, place.x, place.y), Array{});
  segment.as_object()["render_index"] = Value(place.render_index);
  return segment;
}

HighlightSegments highlight_segments(const captions::CaptionStyle& style, std::uint32_t rate,
                                     const HighlightLayout& layout,
                                     const std::vector<std::int64_t>& keep_start,
                                     std::int64_t duration_us, Object& materials, DraftIds& ids) {
  HighlightSegments out;
  if (!style.highlight) return out;
  const TimeMap map{keep_start, rate};
  const double W = layout.canvas_width, H = layout.canvas_height, F = style.capcut_font_size;
  const std::int64_t D = duration_us;
  for (const HighlightLayout::Block& block : layout.blocks) {
    if (block.first_word >= layout.words.size()) continue;
    const auto& f = layout.words[block.first_word];
    auto from = map.place(block.start, f.start, f.keep, f.keep_offset);
    auto to = map.place(block.end, f.start, f.keep, f.keep_offset);
    if (!from || !to) continue;
    std::int64_t end = std::min(D, *to);
    if (!(*from < end)) continue;
    std::int64_t start = std::min(D, *from);
    const double K = block.em / style.highlight->capcut_em_px_per_size / F;
    for (const HighlightLayout::Line& line : block.lines) {
      if (line.words.empty()) continue;
      std::string text;
      for (const auto& ref : line.words) {
        if (ref.word >= layout.words.size()) continue;
        if (!text.empty()) text += "  ";
        text += layout.words[ref.word].text;
      }
      const auto& first = line.words.front();
      const auto& last = line.words.back();
      double y = 1 - 2 * (line.baseline - 0.3 * block.em) / H;
      TextPlace at{start, end - start, ((first.x + last.x + last.width) / 2 - W / 2) / (W / 2),
                   y,     F,           K,
                   14000};
      out.lines.push_back(
          text_segment(style, text, at, {style.color, 1.0, true}, std::nullopt, materials, ids));
      for (const auto& ref : line.words) {
        if (ref.word >= layout.words.size()) continue;
        const auto& word = layout.words[ref.word];
        auto a =
            map.place(std::max(word.start, block.start), word.start, word.keep, word.keep_offset);
        auto b = map.place(std::min(word.end, block.end), word.start, word.keep, word.keep_offset);
        if (!a || !b) continue;
        std::int64_t word_end = std::min(D, *b);
        if (!(*a < word_end)) continue;
        TextPlace box{*a, word_end - *a, (ref.x + ref.width / 2 - W / 2) / (W / 2), y, F, K, 13000};
        out.boxes.push_back(text_segment(style, word.text, box, {style.color, 0.0, false},
                                         layout.box_color, materials, ids));
      }
    }
  }
  return out;
}

Array sorted_segments(Array first, Array second) {
  for (Value& v : second) first.push_back(std::move(v));
  auto start_of = [](const Value& segment) {
    const Value* target = segment.find("target_timerange");
    return int_or_zero(target ? target->find("start") : nullptr);
  };
  std::stable_sort(first.begin(), first.end(),
                   [&](const Value& a, const Value& b) { return start_of(a) < start_of(b); });
  return first;
}

}  // namespace vx_jobs::capcut
