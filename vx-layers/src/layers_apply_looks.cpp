// The edits of how items and clips of the main video look and sound, of
// graphics and places, of track flags and solo, and of transitions.

#include <fmt/format.h>
#include <algorithm>
#include <array>
#include <charconv>
#include <cmath>
#include <map>

#include "layers_apply_support.hpp"
#include "vx_core/json.hpp"
#include "vx_jobs/layers_json.hpp"
#include "vx_layers/layers_lists.hpp"
#include "vx_layers/transform_element.hpp"
#include "vx_render/masks.hpp"

namespace vx_jobs::layers::applying {

namespace {

double looks_db(double db) {
  return std::clamp(db, -60.0, 12.0);
}

// Finds every item and checks its row before any is changed.
std::expected<std::vector<Where>, std::string> looks_all_editable(
    const Layers& doc, std::span<const std::uint64_t> ids) {
  std::vector<Where> out;
  for (auto id : ids) {
    auto w = editable_item(doc, id);
    if (!w) return std::unexpected(w.error());
    out.push_back(*w);
  }
  return out;
}

bool looks_empty(const vx_animate::Animation& a) {
  return !a.in && !a.out && !a.loop && !a.combo;
}

std::expected<std::optional<vx_animate::Slot>, std::string> looks_checked_slot(
    const Edit& e, const Item& item, vx_animate::Kind slot,
    const std::optional<vx_animate::Slot>& value) {
  if (!value || !e.catalogue.check_slot) return value;
  auto ok = e.catalogue.check_slot(*value, slot, animation_class(item.kind));
  if (!ok) return std::unexpected(ok.error());
  return std::optional(*ok);
}

void looks_set_slot(Item& item, vx_animate::Kind slot, std::optional<vx_animate::Slot> value) {
  vx_animate::Animation a = item.animation.value_or(vx_animate::Animation{});
  vx_animate::set_slot(a, slot, std::move(value));
  if (looks_empty(a))
    item.animation.reset();
  else
    item.animation = std::move(a);
}

struct LooksKeepSpan {
  std::int64_t a_in = 0;
  std::int64_t a_out = 0;
};
std::optional<LooksKeepSpan> looks_keep_span(const EditPlan& plan, std::int64_t pos) {
  auto k = keep_named_by(plan, pos);
  if (!k) return std::nullopt;
  return LooksKeepSpan{plan.keeps[*k].a_in.value, plan.keeps[*k].a_out.value};
}

constexpr std::array<std::string_view, 9> kLooksAnchors = {
    "top_left",   "top_center", "top_right",    "mid_left",   "mid_right",
    "lower_left", "center",     "lower_center", "lower_right"};

constexpr std::array<std::string_view, 4> kLooksPictureTracks = {"main", "captions", "broll",
                                                                 "style"};
constexpr std::array<std::string_view, 4> kLooksSoundTracks = {"main", "sfx", "music", "voiceover"};

bool looks_listed(std::span<const std::string_view> list, std::string_view name) {
  return std::find(list.begin(), list.end(), name) != list.end();
}

// A row's track: "layer:" and its id, a "+" allowed before the digits.
std::optional<std::uint64_t> looks_row_track(std::string_view name) {
  constexpr std::string_view kRow = "layer:";
  if (!name.starts_with(kRow)) return std::nullopt;
  std::string_view digits = name.substr(kRow.size());
  if (digits.starts_with('+')) digits.remove_prefix(1);
  if (digits.empty() || digits.front() == '+' || digits.front() == '-') return std::nullopt;
  std::uint64_t id = 0;
  auto [end, ec] = std::from_chars(digits.data(), digits.data() + digits.size(), id);
  if (ec != std::errc() || end != digits.data() + digits.size()) return std::nullopt;
  return id;
}

Result looks_set_flags(Layers& doc, std::string_view name, std::optional<bool> hidden,
                       std::optional<bool> muted) {
  if (auto id = looks_row_track(name)) {
    for (auto& row : doc.layers)
      if (row.id == *id) {
        if (hidden) row.hidden = *hidden;
        if (muted) row.muted = *muted;
        return {};
      }
    return std::unexpected("that row is gone");
  }
  const bool picture = looks_listed(kLooksPictureTracks, name);
  const bool sound = looks_listed(kLooksSoundTracks, name);
  if (!picture && !sound) return std::unexpected(fmt::format("no track called {}", name));
  if (hidden && !picture) return std::unexpected(fmt::format("{} has no picture to hide", name));
  if (muted && !sound) return std::unexpected(fmt::format("{} has no sound to mute", name));
  if (name == "main" && muted) doc.main.muted = *muted;
  TrackFlags& flags = doc.tracks[std::string(name)];
  if (hidden) flags.hidden = *hidden;
  if (muted) flags.muted = *muted;
  return {};
}

struct LooksFrames {
  std::uint32_t a;
  std::uint32_t b;
};
// Each kind's frames on either side when the edit gives none, in the
// kinds' order.
constexpr std::array<LooksFrames, 25> kLooksDefaultFrames = {{
    {3, 3}, {2, 3}, {4, 4}, {2, 1}, {4, 4}, {5, 5}, {5, 5}, {5, 5}, {6, 6},
    {5, 6}, {4, 4}, {4, 4}, {3, 3}, {4, 4}, {4, 4}, {6, 6}, {5, 5}, {5, 5},
    {5, 5}, {6, 6}, {6, 6}, {4, 4}, {6, 6}, {5, 5}, {3, 3},
}};

bool looks_rgb(std::string_view text) {
  if (text.size() != 7 || text[0] != '#') return false;
  return std::all_of(text.begin() + 1, text.end(),
                     [](char c) { return std::isxdigit(static_cast<unsigned char>(c)) != 0; });
}

bool looks_in_compound(const Layers& doc, std::uint64_t id) {
  return std::any_of(doc.compounds.begin(), doc.compounds.end(), [&](const Compound& c) {
    return std::find(c.items.begin(), c.items.end(), id) != c.items.end();
  });
}

}  // namespace

// ---------------------------------------------------------------------------
// Looks, sound and masks

Result run(Edit& e, const op::Volume& o) {
  auto w = editable_item(e.doc, o.item);
  if (!w) return std::unexpected(w.error());
  Item& item = item_at(e.doc, *w);
  item.audio.volume_db = looks_db(o.volume_db);
  item.audio.muted = o.muted;
  return {};
}

Result run(Edit& e, const op::Color& o) {
  std::optional<vx_color::Params> color;
  if (o.color) {
    color = o.color->clamped();
    if (color->is_identity() && !color->auto_applied) color.reset();
  }
  auto found = looks_all_editable(e.doc, o.items);
  if (!found) return std::unexpected(found.error());
  for (const auto& w : *found) {
    const auto kind = item_at(e.doc, w).kind;
    if (kind != ItemKind::Video && kind != ItemKind::Image)
      return std::unexpected("only a video or a picture has a colour adjustment");
  }
  for (const auto& w : *found) item_at(e.doc, w).color = color;
  return {};
}

Result run(Edit& e, const op::Animate& o) {
  auto found = looks_all_editable(e.doc, o.items);
  if (!found) return std::unexpected(found.error());
  std::vector<std::optional<vx_animate::Slot>> values;
  for (const auto& w : *found) {
    auto v = looks_checked_slot(e, item_at(e.doc, w), o.slot, o.value);
    if (!v) return std::unexpected(v.error());
    values.push_back(std::move(*v));
  }
  for (std::size_t i = 0; i < found->size(); ++i)
    looks_set_slot(item_at(e.doc, (*found)[i]), o.slot, std::move(values[i]));
  return {};
}

Result run(Edit& e, const op::AnimateEach& o) {
  std::vector<std::uint64_t> ids;
  for (const auto& [id, value] : o.set) ids.push_back(id);
  auto found = looks_all_editable(e.doc, ids);
  if (!found) return std::unexpected(found.error());
  for (std::size_t i = 0; i < found->size(); ++i) {
    Item& item = item_at(e.doc, (*found)[i]);
    auto v = looks_checked_slot(e, item, o.slot, o.set[i].second);
    if (!v) return std::unexpected(v.error());
    looks_set_slot(item, o.slot, std::move(*v));
  }
  return {};
}

Result run(Edit& e, const op::SetAnimation& o) {
  auto found = looks_all_editable(e.doc, o.items);
  if (!found) return std::unexpected(found.error());
  for (const auto& w : *found) {
    Item& item = item_at(e.doc, w);
    std::optional<vx_animate::Animation> a = o.animation;
    if (a && e.catalogue.valid) a = e.catalogue.valid(*a, animation_class(item.kind));
    if (a && looks_empty(*a)) a.reset();
    item.animation = std::move(a);
  }
  return {};
}

Result run(Edit& e, const op::MainVolume& o) {
  e.doc.main.volume_db = looks_db(o.volume_db);
  e.doc.main.muted = o.muted;
  return {};
}

Result run(Edit& e, const op::ClipVolume& o) {
  if (!std::isfinite(o.volume_db)) return std::unexpected("a volume must be a number");
  auto keep = looks_keep_span(e.plan, o.a_in);
  if (!keep) return std::unexpected("that clip is gone");
  const std::int64_t a_out = o.a_out.value_or(keep->a_out);
  if (o.a_in >= a_out) return std::unexpected("a clip's end is before its start");
  clear_clip_volumes(e.doc, o.a_in, a_out);
  const double db = looks_db(o.volume_db);
  if (std::abs(db) > 1e-9 || o.muted)
    e.doc.clip_volumes.push_back(layers::ClipVolume{o.a_in, a_out, db, o.muted});
  sort_by_a_in(e.doc.clip_volumes);
  return {};
}

Result run(Edit& e, const op::ClipStyle& o) {
  // Without clips the edit hands every clip back to the video's own style:
  // that is what the interface's "reset all clips" sends.
  if (!o.clips) {
    e.doc.clip_styles.clear();
    return {};
  }
  for (auto pos : *o.clips) {
    auto keep = looks_keep_span(e.plan, pos);
    if (!keep) return std::unexpected("that clip is gone");
    const layers::ClipStyle* now = clip_style_of(e.doc, keep->a_in, keep->a_out);
    ClipStyleSpec style = now ? now->style : ClipStyleSpec{};
    if (o.style.look) style.look = o.style.look;
    if (o.style.accent) style.accent = o.style.accent;
    clear_clip_styles(e.doc, keep->a_in, keep->a_out);
    e.doc.clip_styles.push_back(layers::ClipStyle{keep->a_in, keep->a_out, std::move(style)});
  }
  sort_by_a_in(e.doc.clip_styles);
  return {};
}

// A mask the edit sets, checked before it is stored; none clears it.
std::expected<std::optional<vx_render::masks::Mask>, std::string> checked_mask(
    const std::optional<vx_render::masks::Mask>& given) {
  if (!given) return std::optional<vx_render::masks::Mask>{};
  auto m = vx_render::masks::check(*given);
  if (!m) return std::unexpected(m.error());
  return std::optional<vx_render::masks::Mask>(*m);
}

Result run(Edit& e, const op::SetMask& o) {
  auto mask = checked_mask(o.mask);
  if (!mask) return std::unexpected(mask.error());
  if (o.items.empty()) return std::unexpected("no item to mask");
  for (auto id : o.items) {
    auto w = editable_item(e.doc, id);
    if (!w) return std::unexpected(w.error());
    item_at(e.doc, *w).mask = *mask;
  }
  return {};
}

Result run(Edit& e, const op::SetClipMask& o) {
  auto mask = checked_mask(o.mask);
  if (!mask) return std::unexpected(mask.error());
  if (o.clips.empty()) return std::unexpected("no clip to mask");
  for (const auto& [a_in, a_out] : o.clips) {
    if (a_in >= a_out) return std::unexpected("a clip's end is before its start");
    std::erase_if(e.doc.clip_masks,
                  [&](const ClipMask& m) { return overlaps(m.a_in, m.a_out, a_in, a_out); });
    if (*mask) e.doc.clip_masks.push_back(ClipMask{a_in, a_out, **mask});
  }
  sort_by_a_in(e.doc.clip_masks);
  return {};
}

// ---------------------------------------------------------------------------
// Graphics and places

Result run(Edit& e, const op::RefillGraphic& o) {
  auto w = editable_item(e.doc, o.item);
  if (!w) return std::unexpected(w.error());
  Item& item = item_at(e.doc, *w);
  if (!item.graphic) return std::unexpected("that item isn't a graphic");
  item.graphic->hand.clear();
  item.graphic->hand_len = false;
  return {};
}

Result run(Edit& e, const op::SetGraphic& o) {
  auto w = editable_item(e.doc, o.item);
  if (!w) return std::unexpected(w.error());
  Item& item = item_at(e.doc, *w);
  if (!item.graphic) return std::unexpected("that item isn't a graphic");
  Graphic& g = *item.graphic;
  if (o.template_id) {
    if (!e.catalogue.template_len || !e.catalogue.template_len(*o.template_id))
      return std::unexpected(fmt::format("no graphic template {}", *o.template_id));
    g.template_id = *o.template_id;
  }
  for (const auto& [name, value] : o.slots) {
    if (name == "logo_colour" && !value.empty() && value != "full" && value != "white")
      return std::unexpected(fmt::format("a logo's color is \"full\" or \"white\", not {}", value));
    const auto now = g.slots.find(name);
    const std::string_view current = now == g.slots.end() ? std::string_view() : now->second;
    if (value != current && std::find(g.hand.begin(), g.hand.end(), name) == g.hand.end())
      g.hand.push_back(name);
    if (value.empty())
      g.slots.erase(name);
    else
      g.slots[name] = value;
  }
  if (o.accent) {
    if (o.accent->empty())
      g.accent.reset();
    else
      g.accent = *o.accent;
  }
  if (o.anchor) {
    if (o.anchor->empty() || *o.anchor == "auto") {
      g.anchor.reset();
    } else {
      const auto named = std::find(kLooksAnchors.begin(), kLooksAnchors.end(), *o.anchor);
      if (named == kLooksAnchors.end())
        return std::unexpected(fmt::format("no place {}", *o.anchor));
      g.anchor = static_cast<vx_motion::layout::Anchor>(named - kLooksAnchors.begin());
    }
    g.at.reset();
  }
  if (o.at.given) {
    if (o.at.value.is_null()) {
      g.at.reset();
    } else {
      auto at = vx_core::json::from_value<At>(o.at.value);
      if (!at)
        return std::unexpected("a place on the frame is {x, y}, shares of its width and height");
      auto ok = checked(*at);
      if (!ok) return std::unexpected(ok.error());
      g.at = *ok;
    }
  }
  mark_edited(item);
  return {};
}

Result run(Edit& e, const op::SetTransform& o) {
  auto element = transform::Element::parse(o.element);
  if (!element) return std::unexpected(element.error());
  using EK = transform::Element::Kind;
  auto place =
      transform::check(o.transform, element->kind == EK::MainClip ? transform::Target::main_clip
                                                                  : transform::Target::element);
  if (!place) return std::unexpected(place.error());
  switch (element->kind) {
    case EK::Item: {
      auto w = editable_item(e.doc, element->id);
      if (!w) return std::unexpected(w.error());
      Item& item = item_at(e.doc, *w);
      if (item.graphic)
        return std::unexpected(fmt::format("that's a graphic: graphic:{}", item.id));
      const Transform automatic = auto_transform(item);
      const double W = automatic.w, H = automatic.h;
      const auto divisor = [](double d) { return std::max(d, 1e-9); };
      double w_px = place->scale * W, h_px = place->scale * H;
      if (place->w && place->h) {
        w_px = *place->w * 1080;
        h_px = *place->h * 1080;
      } else if (place->w) {
        w_px = *place->w * 1080;
        h_px = w_px * H / divisor(W);
      } else if (place->h) {
        h_px = *place->h * 1080;
        w_px = h_px * W / divisor(H);
      }
      item.transform = Transform{place->x * 1080,     place->y * 1920,        w_px,        h_px,
                                 place->rotation_deg, item.transform.opacity, std::nullopt};
      return {};
    }
    case EK::Graphic: {
      auto w = locate(e.doc, element->id);
      if (!w) return std::unexpected("that graphic is gone");
      Item& item = item_at(e.doc, *w);
      if (!item.graphic) return std::unexpected("that item isn't a graphic");
      Graphic& g = *item.graphic;
      g.at = At{std::clamp(place->x, 0.0, 1.0), std::clamp(place->y, 0.0, 1.0)};
      g.anchor.reset();
      g.scale = std::abs(place->scale - 1) > 1e-9 ? std::optional(place->scale) : std::nullopt;
      g.rotation_deg = place->rotation_deg;
      g.edited = true;
      return {};
    }
    case EK::MainClip: {
      auto keep = looks_keep_span(e.plan, element->clip);
      if (!keep) return std::unexpected("that clip is gone");
      clear_clip_places(e.doc, keep->a_in, keep->a_out);
      e.doc.clip_places.push_back(ClipPlace{keep->a_in, keep->a_out, *place});
      sort_by_a_in(e.doc.clip_places);
      return {};
    }
    case EK::Named:
      e.doc.places[element->name] = *place;
      return {};
  }
  return {};
}

Result run(Edit& e, const op::ResetTransform& o) {
  auto element = transform::Element::parse(o.element);
  if (!element) return std::unexpected(element.error());
  using EK = transform::Element::Kind;
  switch (element->kind) {
    case EK::Item: {
      auto w = editable_item(e.doc, element->id);
      if (!w) return std::unexpected(w.error());
      Item& item = item_at(e.doc, *w);
      item.transform = auto_transform(item);
      return {};
    }
    case EK::Graphic: {
      auto w = locate(e.doc, element->id);
      if (!w) return std::unexpected("that graphic is gone");
      Item& item = item_at(e.doc, *w);
      if (!item.graphic) return std::unexpected("that item isn't a graphic");
      item.graphic->at.reset();
      item.graphic->anchor.reset();
      item.graphic->scale.reset();
      item.graphic->rotation_deg = 0;
      item.graphic->edited = false;
      return {};
    }
    case EK::MainClip: {
      auto keep = looks_keep_span(e.plan, element->clip);
      if (!keep) return std::unexpected("that clip is gone");
      if (clear_clip_places(e.doc, keep->a_in, keep->a_out) == 0)
        return std::unexpected("that clip already follows the video's place");
      return {};
    }
    case EK::Named:
      if (e.doc.places.erase(element->name) == 0)
        return std::unexpected("that's already in its automatic place");
      return {};
  }
  return {};
}

// ---------------------------------------------------------------------------
// Tracks

Result run(Edit& e, const op::SetTrack& o) {
  // The solo ends without giving back the flags it saved: the user is
  // setting flags by hand now.
  e.doc.solo.reset();
  return looks_set_flags(e.doc, o.track, o.hidden, o.muted);
}

Result run(Edit& e, const op::Solo& o) {
  if (o.kind != "sound" && o.kind != "picture")
    return std::unexpected("solo is for a track's picture or its sound");
  const auto candidates = solo_tracks(e.doc.layers, o.kind);
  if (std::find(candidates.begin(), candidates.end(), o.track) == candidates.end())
    return std::unexpected(fmt::format("{} has no {} to solo", o.track, o.kind));
  if (e.doc.solo) {
    const Solo old = std::move(*e.doc.solo);
    const bool picture = old.kind == "picture";
    for (const auto& [name, flags] : old.before)
      (void)looks_set_flags(e.doc, name, picture ? std::optional(flags.hidden) : std::nullopt,
                            picture ? std::nullopt : std::optional(flags.muted));
    e.doc.solo.reset();
  }
  if (!o.on) return {};
  Solo solo{o.track, o.kind, {}};
  for (const auto& name : candidates) solo.before[name] = track_flags(e.doc, name);
  const bool picture = o.kind == "picture";
  for (const auto& name : candidates) {
    const bool off = name != o.track;
    auto set = looks_set_flags(e.doc, name, picture ? std::optional(off) : std::nullopt,
                               picture ? std::nullopt : std::optional(off));
    if (!set) return set;
  }
  e.doc.solo = std::move(solo);
  return {};
}

// ---------------------------------------------------------------------------
// Transitions

Result run(Edit& e, const op::SetTransition& o) {
  std::optional<std::optional<std::string>> color;  // none: keep the colour there is
  if (o.color.given) {
    const auto& v = o.color.value;
    if (v.is_null())
      color.emplace();
    else if (v.is_string() && looks_rgb(v.as_string()))
      color.emplace(v.as_string());
    else
      return std::unexpected(fmt::format("{} isn't a colour (#RRGGBB)",
                                         vx_core::json::write(v, vx_core::json::Layout::Compact)));
  }
  const auto joins = item_joins(e.doc, e.plan);
  const auto join = std::find_if(joins.begin(), joins.end(), [&](const Join& j) {
    return (j.a == o.a && j.b == o.b) || (j.a == o.b && j.b == o.a);
  });
  if (join == joins.end()) {
    const auto wa = locate(e.doc, o.a), wb = locate(e.doc, o.b);
    if (!wa || !wb) return std::unexpected("that item is gone");
    if (o.a == o.b) return std::unexpected("A transition goes between two items.");
    if (looks_in_compound(e.doc, o.a) || looks_in_compound(e.doc, o.b))
      return std::unexpected(
          "That's inside a merged clip: a transition goes between items on a row (a merged clip "
          "itself can take one).");
    if (wa->row != wb->row || e.doc.layers[wa->row].kind != Kind::User)
      return std::unexpected("A transition goes between two items on the same row.");
    return std::unexpected(
        "Those items don't touch: a transition goes between two items on a row where one ends "
        "as the next starts (move one so they meet, with nothing between them).");
  }
  if (join->max_frames_a < 1 || join->max_frames_b < 1)
    return std::unexpected("Those items are too short for a transition (each needs a frame).");
  const auto first = find_item(e.doc, join->a);
  if (!first) return std::unexpected(first.error());
  if (auto ok = row_check(e.doc.layers[first->row]); !ok) return ok;
  const auto defaults = kLooksDefaultFrames[static_cast<std::size_t>(o.kind)];
  const auto frames = [](std::optional<std::uint32_t> given, std::uint32_t fallback,
                         std::uint32_t limit) -> std::uint32_t {
    const std::uint32_t v = given.value_or(fallback);
    return v == 0 ? 1 : std::min(v, std::max<std::uint32_t>(limit, 1));
  };
  const std::uint32_t fa = frames(o.frames_a, defaults.a, join->max_frames_a);
  const std::uint32_t fb = frames(o.frames_b, defaults.b, join->max_frames_b);
  for (auto& t : e.doc.item_transitions)
    if (t.a == join->a && t.b == join->b) {
      t.kind = o.kind;
      t.frames_a = fa;
      t.frames_b = fb;
      if (color) t.color = *color;
      return {};
    }
  e.doc.item_transitions.push_back(ItemTransition{take_id(e.doc), join->a, join->b, o.kind, fa, fb,
                                                  color ? *color : std::nullopt});
  return {};
}

Result run(Edit& e, const op::RemoveTransition& o) {
  auto& list = e.doc.item_transitions;
  const auto it = std::find_if(list.begin(), list.end(), [&](const ItemTransition& t) {
    return (t.a == o.a && t.b == o.b) || (t.a == o.b && t.b == o.a);
  });
  if (it == list.end()) return std::unexpected("there's no transition between those items");
  if (auto w = locate(e.doc, it->a))
    if (auto ok = row_check(e.doc.layers[w->row]); !ok) return ok;
  list.erase(it);
  return {};
}

}  // namespace vx_jobs::layers::applying
