#include "vx_layers/layers_apply.hpp"

#include <fmt/format.h>
#include <algorithm>
#include <cmath>
#include <set>
#include <type_traits>
#include <variant>

#include "layers_apply_support.hpp"
#include "vx_core/utf8.hpp"
#include "vx_layers/layers_lists.hpp"

namespace vx_jobs::layers {

namespace applying {

// ---------------------------------------------------------------------------
// Shared steps

std::optional<Where> locate(const Layers& doc, std::uint64_t id) {
  for (std::size_t r = 0; r < doc.layers.size(); ++r)
    for (std::size_t i = 0; i < doc.layers[r].items.size(); ++i)
      if (doc.layers[r].items[i].id == id) return Where{r, i};
  return std::nullopt;
}

std::expected<Where, std::string> find_item(const Layers& doc, std::uint64_t id) {
  if (auto w = locate(doc, id)) return *w;
  return std::unexpected("that item is gone");
}

Result row_check(const Layer& row) {
  if (row.locked) return std::unexpected("That layer is locked.");
  if (row.kind != Kind::User)
    return std::unexpected("That row is a style's: its items are made by the style.");
  return {};
}

std::expected<Where, std::string> editable_item(const Layers& doc, std::uint64_t id) {
  auto w = find_item(doc, id);
  if (!w) return w;
  if (auto ok = row_check(doc.layers[w->row]); !ok) return std::unexpected(ok.error());
  return w;
}

std::int64_t clamp_out(const Edit& e, std::int64_t p) {
  return std::clamp<std::int64_t>(p, 0, std::max<std::int64_t>(e.out_len, 0));
}

void reanchor(const Edit& e, Item& item, std::int64_t p) {
  const auto anchor = anchor_at(e.plan, clamp_out(e, p));
  if (item.linked && anchor) {
    item.anchor_src = anchor->src;
    item.anchor_off = anchor->off;
    return;
  }
  item.anchor_src.reset();
  item.anchor_off = 0;
  item.linked = false;
}

void mark_edited(Item& item) {
  if (item.graphic && item.graphic->auto_key) item.graphic->edited = true;
}

std::optional<std::size_t> keep_named_by(const EditPlan& plan, std::int64_t pos) {
  for (std::size_t i = 0; i < plan.keeps.size(); ++i)
    if (plan.keeps[i].a_in.value == pos) return i;
  for (std::size_t i = 0; i < plan.keeps.size(); ++i)
    if (plan.keeps[i].a_in.value <= pos && pos < plan.keeps[i].a_out.value) return i;
  return std::nullopt;
}

bool overlaps(std::int64_t s1, std::int64_t e1, std::int64_t s2, std::int64_t e2) {
  return s1 < e2 && s2 < e1;
}

namespace {

std::optional<std::size_t> apply_row_index(const Layers& doc, std::uint64_t id) {
  for (std::size_t r = 0; r < doc.layers.size(); ++r)
    if (doc.layers[r].id == id) return r;
  return std::nullopt;
}

// A new user row: "Layer {n}" unless named, n one past the user rows there.
Layer apply_new_row(Layers& doc, std::optional<std::string> name) {
  Layer row;
  if (!name) {
    const auto users = std::count_if(doc.layers.begin(), doc.layers.end(),
                                     [](const Layer& l) { return l.kind == Kind::User; });
    name = fmt::format("Layer {}", users + 1);
  }
  row.id = take_id(doc);
  row.name = std::move(*name);
  return row;
}

void apply_drop_row_if_empty(Layers& doc, std::size_t row) {
  if (doc.layers[row].kind == Kind::User && doc.layers[row].items.empty())
    doc.layers.erase(doc.layers.begin() + static_cast<std::ptrdiff_t>(row));
}

bool apply_skips_watermark(const Item& item) {
  return item.graphic && item.graphic->template_id != "logo_watermark";
}

void apply_move_zoom(Item& item, std::int64_t by) {
  if (item.kind == ItemKind::Video && item.zoom) item.zoom->from += by;
}

}  // namespace

// ---------------------------------------------------------------------------
// Items and rows

Result run(Edit& e, const op::AddItem& o) {
  const NewItem& ni = o.item;
  switch (ni.kind) {
    case ItemKind::Graphic:
      if (!ni.graphic || ni.graphic->template_id.empty())
        return std::unexpected("a graphic needs its template");
      if (!e.catalogue.template_len || !e.catalogue.template_len(ni.graphic->template_id))
        return std::unexpected(fmt::format("no graphic template {}", ni.graphic->template_id));
      break;
    case ItemKind::Video:
    case ItemKind::Image:
    case ItemKind::Sticker:
      if (!ni.source) return std::unexpected("that item needs its file");
      break;
    case ItemKind::Text:
    case ItemKind::Compound:
      if (auto missing = missing_part(ni)) return std::unexpected(*missing);
      break;
  }
  const std::string template_id = ni.graphic ? ni.graphic->template_id : std::string();
  const std::int64_t len = new_item_len(ni, e.rate, graphic_len_s(e.catalogue, template_id));
  const std::int64_t start = clamp_out(e, o.at);
  const auto anchor = anchor_at(e.plan, start);
  const bool graphic = ni.kind == ItemKind::Graphic;
  if (graphic && graphic_clash(e.doc, e.plan, std::nullopt, start, start + len))
    return std::unexpected(
        fmt::format("Another graphic is on screen then: one at a time ({}).", template_id));
  Transform place{540, 960, 1080, 1920, 0, 1, std::nullopt};
  if (!graphic) {
    auto t = new_item_transform(ni);
    if (!t) return std::unexpected(t.error());
    place = *t;
  }
  Item item;
  item.id = take_id(e.doc);
  item.kind = ni.kind;
  item.source = ni.source;
  item.text = ni.text;
  if (graphic) {
    item.graphic.emplace();
    item.graphic->template_id = template_id;
    item.graphic->slots = ni.graphic->slots;
    if (ni.graphic->accent && !ni.graphic->accent->empty())
      item.graphic->accent = ni.graphic->accent;
  }
  item.at = start;
  item.len = len;
  item.src_in_s = std::max(ni.src_in_s.value_or(0.0), 0.0);
  item.linked = anchor.has_value();
  if (anchor) {
    item.anchor_src = anchor->src;
    item.anchor_off = anchor->off;
  }
  item.transform = place;
  std::size_t row = 0;
  if (o.layer) {
    auto r = apply_row_index(e.doc, *o.layer);
    if (!r) return std::unexpected("that layer is gone");
    row = *r;
  } else if (graphic) {
    const auto found = std::find_if(e.doc.layers.begin(), e.doc.layers.end(), [](const Layer& l) {
      return l.kind == Kind::User && l.name == "Graphics";
    });
    row = static_cast<std::size_t>(found - e.doc.layers.begin());
    if (found == e.doc.layers.end()) e.doc.layers.push_back(apply_new_row(e.doc, "Graphics"));
  } else {
    e.doc.layers.push_back(apply_new_row(e.doc, std::nullopt));
    row = e.doc.layers.size() - 1;
  }
  if (auto ok = row_check(e.doc.layers[row]); !ok) return ok;
  e.doc.layers[row].items.push_back(std::move(item));
  return {};
}

Result run(Edit& e, const op::AddLayer& o) {
  Layer row = apply_new_row(e.doc, o.name);
  const auto at =
      std::min<std::uint64_t>(o.index.value_or(e.doc.layers.size()), e.doc.layers.size());
  e.doc.layers.insert(e.doc.layers.begin() + static_cast<std::ptrdiff_t>(at), std::move(row));
  return {};
}

Result run(Edit& e, const op::Move& o) {
  auto w = editable_item(e.doc, o.item);
  if (!w) return std::unexpected(w.error());
  for (const auto& merged : e.doc.compounds) {
    if (merged.id != o.item) continue;
    const auto span = extent(e.doc, e.plan, merged);
    if (!span) break;
    const std::int64_t shift = clamp_out(e, o.at) - span->start;
    for (auto member : merged.items) {
      auto mw = locate(e.doc, member);
      if (!mw) continue;
      Item& m = item_at(e.doc, *mw);
      m.at = clamp_out(e, item_start(e.plan, m) + shift);
      reanchor(e, m, m.at);
    }
    break;
  }
  auto& from = e.doc.layers[w->row].items;
  Item item = std::move(from[w->index]);
  from.erase(from.begin() + static_cast<std::ptrdiff_t>(w->index));
  const auto put_back = [&](Item&& it) {
    from.insert(from.begin() + static_cast<std::ptrdiff_t>(w->index), std::move(it));
  };
  const std::int64_t start = clamp_out(e, o.at);
  if (apply_skips_watermark(item) &&
      graphic_clash(e.doc, e.plan, item.id, start, start + item.len)) {
    put_back(std::move(item));
    return std::unexpected("Another graphic is on screen then: one at a time.");
  }
  mark_edited(item);
  item.at = start;
  reanchor(e, item, start);
  std::size_t source = w->row, target = w->row;
  if (o.new_layer == edits::NewLayer::Top) {
    e.doc.layers.push_back(apply_new_row(e.doc, std::nullopt));
    target = e.doc.layers.size() - 1;
  } else if (o.new_layer == edits::NewLayer::Bottom) {
    e.doc.layers.insert(e.doc.layers.begin(), apply_new_row(e.doc, std::nullopt));
    target = 0;
    ++source;
  } else if (o.layer) {
    auto r = apply_row_index(e.doc, *o.layer);
    if (!r) return std::unexpected("that layer is gone");
    target = *r;
  }
  if (target == source) {
    e.doc.layers[target].items.push_back(std::move(item));
    return {};
  }
  if (auto ok = row_check(e.doc.layers[target]); !ok) {
    auto& back = e.doc.layers[source].items;
    back.insert(back.begin() + static_cast<std::ptrdiff_t>(w->index), std::move(item));
    return ok;
  }
  e.doc.layers[target].items.push_back(std::move(item));
  apply_drop_row_if_empty(e.doc, source);
  return {};
}

Result run(Edit& e, const op::Link& o) {
  auto w = editable_item(e.doc, o.item);
  if (!w) return std::unexpected(w.error());
  Item& item = item_at(e.doc, *w);
  mark_edited(item);
  const std::int64_t start = item_start(e.plan, item);
  item.linked = o.linked;
  item.at = start;
  reanchor(e, item, start);
  return {};
}

Result run(Edit& e, const op::Trim& o) {
  auto w = editable_item(e.doc, o.item);
  if (!w) return std::unexpected(w.error());
  if (o.end - o.start < e.min_len) return std::unexpected("too short");
  Item& item = item_at(e.doc, *w);
  if (apply_skips_watermark(item) && graphic_clash(e.doc, e.plan, item.id, o.start, o.end))
    return std::unexpected("Another graphic is on screen then: one at a time.");
  if (item.graphic) {
    mark_edited(item);
    item.graphic->hand_len = true;
  }
  const std::int64_t old = item_start(e.plan, item);
  if (item.kind == ItemKind::Video)
    item.src_in_s = std::max(item.src_in_s + static_cast<double>(o.start - old) / e.rate, 0.0);
  apply_move_zoom(item, o.start - old);
  item.at = clamp_out(e, o.start);
  reanchor(e, item, item.at);
  item.len = o.end - o.start;
  shift_keys(item.keyframes, old - o.start);
  return {};
}

Result run(Edit& e, const op::Split& o) {
  auto w = editable_item(e.doc, o.item);
  if (!w) return std::unexpected(w.error());
  Item& left = item_at(e.doc, *w);
  if (left.kind == ItemKind::Graphic || left.graphic)
    return std::unexpected("A graphic plays as one piece: trim it instead.");
  const std::int64_t start = item_start(e.plan, left);
  const std::int64_t cut = o.at - start;
  if (cut < e.min_len || start + left.len - o.at < e.min_len)
    return std::unexpected("split inside the item");
  Item right = left;
  right.id = take_id(e.doc);
  right.at = clamp_out(e, o.at);
  reanchor(e, right, right.at);
  right.len = left.len - cut;
  if (right.kind == ItemKind::Video) right.src_in_s += static_cast<double>(cut) / e.rate;
  apply_move_zoom(right, cut);
  left.len = cut;
  auto [before, after] = split_keys(left.keyframes, cut);
  left.keyframes = std::move(before);
  right.keyframes = std::move(after);
  for (auto& t : e.doc.item_transitions)
    if (t.a == left.id) t.a = right.id;
  auto& items = e.doc.layers[w->row].items;
  items.insert(items.begin() + static_cast<std::ptrdiff_t>(w->index + 1), std::move(right));
  return {};
}

Result run(Edit& e, const op::Delete& o) {
  auto w = editable_item(e.doc, o.item);
  if (!w) return std::unexpected(w.error());
  const auto merged = std::find_if(e.doc.compounds.begin(), e.doc.compounds.end(),
                                   [&](const Compound& c) { return c.id == o.item; });
  if (merged != e.doc.compounds.end()) {
    const auto members = merged->items;
    e.doc.compounds.erase(merged);
    for (auto id : members)
      if (auto mw = locate(e.doc, id))
        e.doc.layers[mw->row].items.erase(e.doc.layers[mw->row].items.begin() +
                                          static_cast<std::ptrdiff_t>(mw->index));
    w = find_item(e.doc, o.item);
    if (!w) return {};
  }
  auto& items = e.doc.layers[w->row].items;
  const Item& item = items[w->index];
  if (item.graphic && item.graphic->auto_key) e.doc.dismissed.insert(*item.graphic->auto_key);
  items.erase(items.begin() + static_cast<std::ptrdiff_t>(w->index));
  apply_drop_row_if_empty(e.doc, w->row);
  return {};
}

Result run(Edit& e, const op::DeleteLayer& o) {
  auto r = apply_row_index(e.doc, o.layer);
  if (!r) return std::unexpected("that layer is gone");
  if (e.doc.layers[*r].kind != Kind::User)
    return std::unexpected("A style's row goes with its style (Style or Captions tab).");
  e.doc.layers.erase(e.doc.layers.begin() + static_cast<std::ptrdiff_t>(*r));
  return {};
}

Result run(Edit& e, const op::Reorder& o) {
  auto r = apply_row_index(e.doc, o.layer);
  if (!r) return std::unexpected("that layer is gone");
  Layer row = std::move(e.doc.layers[*r]);
  e.doc.layers.erase(e.doc.layers.begin() + static_cast<std::ptrdiff_t>(*r));
  const auto at = std::min<std::uint64_t>(o.index, e.doc.layers.size());
  e.doc.layers.insert(e.doc.layers.begin() + static_cast<std::ptrdiff_t>(at), std::move(row));
  return {};
}

Result run(Edit& e, const op::Transform& o) {
  auto w = editable_item(e.doc, o.item);
  if (!w) return std::unexpected(w.error());
  auto t = checked(o.transform);
  if (!t) return std::unexpected(t.error());
  Item& item = item_at(e.doc, *w);
  if (item.graphic)
    return std::unexpected(
        "A graphic places itself (clear of the face and captions): pick its position instead.");
  item.transform = *t;
  return {};
}

Result run(Edit& e, const op::SetText& o) {
  auto w = editable_item(e.doc, o.item);
  if (!w) return std::unexpected(w.error());
  Item& item = item_at(e.doc, *w);
  if (item.kind != ItemKind::Text) return std::unexpected("that item isn't text");
  if (o.content && vx_core::utf8::trim(*o.content).empty())
    return std::unexpected("text needs something to say");
  std::optional<Transform> t;
  if (o.transform) {
    auto c = checked(*o.transform);
    if (!c) return std::unexpected(c.error());
    t = *c;
  }
  if (!item.text) item.text.emplace();
  if (o.content) item.text->content = *o.content;
  if (o.style) item.text->style = *o.style;
  if (o.color) item.text->color = *o.color;
  if (t) item.transform = *t;
  return {};
}

Result run(Edit& e, const op::Hide& o) {
  auto r = apply_row_index(e.doc, o.layer);
  if (!r) return std::unexpected("that layer is gone");
  e.doc.layers[*r].hidden = o.hidden;
  return {};
}

Result run(Edit& e, const op::Lock& o) {
  auto r = apply_row_index(e.doc, o.layer);
  if (!r) return std::unexpected("that layer is gone");
  e.doc.layers[*r].locked = o.locked;
  return {};
}

// ---------------------------------------------------------------------------
// Merged clips

Result run(Edit& e, const op::Merge& o) {
  std::vector<std::uint64_t> items = o.items;
  std::sort(items.begin(), items.end());
  items.erase(std::unique(items.begin(), items.end()), items.end());
  std::size_t lowest_row = e.doc.layers.size();
  for (auto id : items) {
    auto w = editable_item(e.doc, id);
    if (!w) return std::unexpected(w.error());
    if (item_at(e.doc, *w).kind == ItemKind::Compound)
      return std::unexpected(
          "That's already a merged clip: open it to add to it, or unmerge it first.");
    for (const auto& c : e.doc.compounds)
      if (std::find(c.items.begin(), c.items.end(), id) != c.items.end())
        return std::unexpected("That's already in a merged clip.");
    lowest_row = std::min(lowest_row, w->row);
  }
  auto indices = main_clip_indices(o.clips, e.plan.keeps);
  if (!indices) return std::unexpected(indices.error());
  std::sort(indices->begin(), indices->end());
  indices->erase(std::unique(indices->begin(), indices->end()), indices->end());
  for (std::size_t i = 1; i < indices->size(); ++i)
    if ((*indices)[i] != (*indices)[i - 1] + 1 || e.plan.gap_frames_before((*indices)[i]) != 0)
      return std::unexpected(
          "Merge clips that sit next to each other on the main track (no gap between them).");
  const auto clips = keep_ranges(*indices, e.plan.keeps);
  std::vector<std::string> sounds = o.sounds;
  std::sort(sounds.begin(), sounds.end());
  sounds.erase(std::unique(sounds.begin(), sounds.end()), sounds.end());
  std::vector<std::array<std::uint32_t, 2>> lines = o.lines;
  std::sort(lines.begin(), lines.end());
  lines.erase(std::unique(lines.begin(), lines.end()), lines.end());
  if (auto merged = already_merged(e.doc, clips, sounds, lines)) return std::unexpected(*merged);
  if (items.empty() && clips.empty())
    return std::unexpected(
        "Pick a clip, a video, a picture or a text to merge: sounds and captions go in with "
        "them.");
  if (items.size() + clips.size() + sounds.size() + lines.size() < 2)
    return std::unexpected("Pick two or more things to merge.");
  const std::uint64_t id = take_id(e.doc);
  std::vector<std::uint64_t> linked;
  if (!clips.empty()) {
    const auto starts = e.plan.output_starts();
    const std::int64_t first = starts[indices->front()];
    const std::int64_t last = starts[indices->back()] + (clips.back()[1] - clips.back()[0]);
    for (auto item_id : items) {
      const Item& item = item_at(e.doc, *locate(e.doc, item_id));
      const std::int64_t s = item_start(e.plan, item);
      if (s < first || s + item.len > last)
        return std::unexpected(
            "Everything merged with clips on the main track has to be within them: trim it to "
            "fit first.");
    }
    for (auto item_id : items) {
      Item& item = item_at(e.doc, *locate(e.doc, item_id));
      if (item.linked) continue;
      item.at = item_start(e.plan, item);
      item.linked = true;
      reanchor(e, item, item.at);
      if (item.linked) linked.push_back(item.id);
    }
  } else {
    Item shown;
    shown.id = id;
    shown.kind = ItemKind::Compound;
    shown.transform = Transform{540, 960, 1080, 1920, 0, 1, std::nullopt};
    e.doc.layers[lowest_row].items.push_back(std::move(shown));
  }
  e.doc.compounds.push_back(Compound{id, next_merged_name(e.doc), std::move(items), clips,
                                     std::move(sounds), std::move(lines), std::move(linked)});
  return {};
}

Result run(Edit& e, const op::Unmerge& o) {
  const auto merged = std::find_if(e.doc.compounds.begin(), e.doc.compounds.end(),
                                   [&](const Compound& c) { return c.id == o.id; });
  if (merged == e.doc.compounds.end()) return std::unexpected("that merged clip is gone");
  const Compound gone = std::move(*merged);
  e.doc.compounds.erase(merged);
  if (auto w = locate(e.doc, o.id)) {
    auto& items = e.doc.layers[w->row].items;
    items.erase(items.begin() + static_cast<std::ptrdiff_t>(w->index));
    apply_drop_row_if_empty(e.doc, w->row);
  }
  for (auto id : gone.linked) {
    auto w = locate(e.doc, id);
    if (!w) continue;
    Item& item = item_at(e.doc, *w);
    item.at = item_start(e.plan, item);
    item.anchor_src.reset();
    item.anchor_off = 0;
    item.linked = false;
  }
  return {};
}

Result run(Edit& e, const op::RenameMerged& o) {
  const std::string_view name = vx_core::utf8::trim(o.name);
  if (name.empty()) return std::unexpected("A merged clip needs a name.");
  if (vx_core::utf8::count(name) > 60)
    return std::unexpected("A merged clip's name is at most 60 characters.");
  for (auto& c : e.doc.compounds)
    if (c.id == o.id) {
      c.name = std::string(name);
      return {};
    }
  return std::unexpected("that merged clip is gone");
}

}  // namespace applying

// ---------------------------------------------------------------------------
// The frame of every edit

namespace {

// The item an operation changes inside, when it names one.
template <class Op>
std::optional<std::uint64_t> apply_guarded_item(const Op& o) {
  if constexpr (std::is_same_v<Op, op::Link> || std::is_same_v<Op, op::Trim> ||
                std::is_same_v<Op, op::Split> || std::is_same_v<Op, op::SetText> ||
                std::is_same_v<Op, op::Volume> || std::is_same_v<Op, op::SetGraphic>)
    return o.item;
  else if constexpr (std::is_same_v<Op, op::SetKeys> || std::is_same_v<Op, op::DeleteKeys> ||
                     std::is_same_v<Op, op::MoveKeys> || std::is_same_v<Op, op::SetKeyEase> ||
                     std::is_same_v<Op, op::PasteKeys> || std::is_same_v<Op, op::ClearKeys>)
    return o.item;
  else
    return std::nullopt;
}

void apply_fix_open(Layers& doc) {
  if (doc.open && std::none_of(doc.compounds.begin(), doc.compounds.end(),
                               [&](const Compound& c) { return c.id == *doc.open; }))
    doc.open.reset();
}

// A document that has only user rows takes the style rows of the features
// that are on, each given its own id.
void apply_style_rows(Layers& doc, Features features) {
  const bool styled = std::any_of(doc.layers.begin(), doc.layers.end(),
                                  [](const Layer& l) { return l.kind != Kind::User; });
  if (styled || features == Features{}) return;
  doc.layers = ordered(doc, features);
  for (auto& row : doc.layers)
    if (row.id == 0) row.id = take_id(doc);
}

// What goes when its contents went, and the merged clips of items fitted
// to their members.
void apply_tidy(applying::Edit& e) {
  Layers& doc = e.doc;
  const auto all = all_item_ids(doc.layers);
  const std::set<std::uint64_t> ids(all.begin(), all.end());
  prune_transitions(doc.item_transitions, ids);
  const auto live = [&](std::vector<std::uint64_t>& list) {
    std::erase_if(list, [&](std::uint64_t id) { return !ids.contains(id); });
  };
  for (auto& c : doc.compounds) {
    live(c.items);
    live(c.linked);
  }
  const auto gone = dissolved_compounds(doc.compounds, e.plan.keeps);
  drop_compounds(doc.compounds, gone);
  for (auto id : gone) {
    auto w = applying::locate(doc, id);
    if (!w) continue;
    auto& items = doc.layers[w->row].items;
    items.erase(items.begin() + static_cast<std::ptrdiff_t>(w->index));
    if (doc.layers[w->row].kind == Kind::User && items.empty())
      doc.layers.erase(doc.layers.begin() + static_cast<std::ptrdiff_t>(w->row));
  }
  for (const auto& [id, span] : item_compound_extents(doc.compounds, doc, e.plan)) {
    auto w = applying::locate(doc, id);
    if (!w) continue;
    Item& shown = applying::item_at(doc, *w);
    shown.at = span.start;
    shown.len = span.end - span.start;
    shown.linked = true;
    applying::reanchor(e, shown, span.start);
  }
  apply_fix_open(doc);
}

}  // namespace

char animation_class(ItemKind kind) {
  switch (kind) {
    case ItemKind::Image:
    case ItemKind::Sticker:
      return 'I';
    case ItemKind::Text:
      return 'T';
    case ItemKind::Graphic:
      return 'L';
    case ItemKind::Video:
    case ItemKind::Compound:
      break;
  }
  return 'O';
}

double graphic_len_s(const Catalogue& catalogue, std::string_view template_id) {
  double seconds = template_id == "list" ? 5.0 : 3.5;
  if (catalogue.template_len)
    if (auto bounds = catalogue.template_len(template_id))
      seconds = std::clamp(seconds, (*bounds)[0], std::max((*bounds)[0], (*bounds)[1]));
  return seconds;
}

std::expected<void, std::string> apply(Layers& doc, const EditOp& op, const EditPlan& plan,
                                       Features features, const Catalogue& catalogue) {
  if (const auto* open = std::get_if<op::Open>(&op)) {
    if (open->id && std::none_of(doc.compounds.begin(), doc.compounds.end(),
                                 [&](const Compound& c) { return c.id == *open->id; }))
      return std::unexpected("that merged clip is gone");
    doc.open = open->id;
    return {};
  }
  if (std::holds_alternative<op::Undo>(op) || std::holds_alternative<op::Redo>(op)) {
    auto stepped = std::holds_alternative<op::Undo>(op) ? undo(doc) : redo(doc);
    if (stepped) apply_fix_open(doc);
    return stepped;
  }
  // The edit works on a copy, so that a refusal part-way leaves nothing of
  // it behind.
  Layers edited = doc;
  apply_style_rows(edited, features);
  const auto guarded = std::visit([](const auto& o) { return apply_guarded_item(o); }, op);
  if (guarded && std::any_of(edited.compounds.begin(), edited.compounds.end(),
                             [&](const Compound& c) { return c.id == *guarded; }))
    return std::unexpected("That's a merged clip: open it to change what's inside.");
  const std::uint32_t rate = plan.source_rate.get();
  applying::Edit e{
      edited, plan, catalogue, plan.output_len(), rate, static_cast<std::int64_t>(rate * 0.1)};
  const auto done = std::visit(
      [&](const auto& o) -> applying::Result {
        using Op = std::decay_t<decltype(o)>;
        if constexpr (std::is_same_v<Op, op::Open> || std::is_same_v<Op, op::Undo> ||
                      std::is_same_v<Op, op::Redo>)
          return {};
        else
          return applying::run(e, o);
      },
      op);
  if (!done) return done;
  apply_tidy(e);
  return commit(doc, std::move(edited));
}

}  // namespace vx_jobs::layers
