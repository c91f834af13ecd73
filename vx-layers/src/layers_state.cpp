#include "vx_layers/layers_state.hpp"

#include <algorithm>

#include "vx_animate/keyframes_json.hpp"
#include "vx_core/json.hpp"
#include "vx_jobs/layers_json.hpp"
#include "vx_render/transitions_json.hpp"

namespace vx_jobs::layers {

namespace json = vx_core::json;

namespace {

json::Value state_span_or_null(const std::optional<Span>& span, bool end) {
  if (!span) return nullptr;
  return end ? span->end : span->start;
}

const Compound* state_compound(const Layers& doc, std::uint64_t id) {
  const auto it = std::find_if(doc.compounds.begin(), doc.compounds.end(),
                               [&](const Compound& c) { return c.id == id; });
  return it == doc.compounds.end() ? nullptr : &*it;
}

}  // namespace

json::Value items_state(const Layers& doc, const EditPlan& plan, std::span<const Item> items) {
  json::Array out;
  for (const Item& item : items) {
    json::Value v = json::to_value(item).value();
    json::Object& o = v.as_object();
    const std::int64_t start = item_start(plan, item);
    o["start"] = start;
    o["end"] = start + item.len;
    for (const auto& c : doc.compounds)
      if (std::find(c.items.begin(), c.items.end(), item.id) != c.items.end()) {
        o["merged"] = c.id;
        break;
      }
    if (const Compound* shown = state_compound(doc, item.id)) {
      o["name"] = shown->name;
      if (auto span = extent(doc, plan, *shown)) {
        o["start"] = span->start;
        o["end"] = span->end;
      }
    }
    out.push_back(std::move(v));
  }
  return out;
}

json::Value rows_state(const Layers& doc, const EditPlan& plan, std::span<const Layer> rows) {
  json::Array out;
  for (const Layer& row : rows)
    out.push_back(json::Object{{"id", row.id},
                               {"kind", json::to_value(row.kind).value()},
                               {"name", row.name},
                               {"hidden", row.hidden},
                               {"muted", row.muted},
                               {"locked", row.locked},
                               {"items", items_state(doc, plan, row.items)}});
  return out;
}

json::Value merged_state(const Layers& doc, const EditPlan& plan) {
  json::Array out;
  for (const Compound& c : doc.compounds) {
    const auto span = extent(doc, plan, c);
    json::Value whole = json::to_value(c).value();
    const auto list = [&](std::string_view key) {
      const json::Value* v = whole.find(key);
      return v ? *v : json::Value(json::Array{});
    };
    out.push_back(json::Object{{"id", c.id},
                               {"name", c.name},
                               {"on_main", !c.clips.empty()},
                               {"start", state_span_or_null(span, false)},
                               {"end", state_span_or_null(span, true)},
                               {"items", list("items")},
                               {"clips", list("clips")},
                               {"sounds", list("sounds")},
                               {"lines", list("lines")},
                               {"open", doc.open == c.id}});
  }
  return out;
}

json::Value transitions_state(const EditPlan& plan, std::span<const ItemTransition> transitions,
                              std::span<const DrawableTransition> drawn) {
  json::Array out;
  for (const ItemTransition& t : transitions) {
    const auto d = std::find_if(drawn.begin(), drawn.end(),
                                [&](const DrawableTransition& x) { return x.id == t.id; });
    const bool on = d != drawn.end();
    std::optional<Span> w;
    if (on) w = window(plan, d->join.at, d->frames_a, d->frames_b);
    out.push_back(json::Object{{"id", t.id},
                               {"a", t.a},
                               {"b", t.b},
                               {"kind", json::to_value(t.kind).value()},
                               {"frames_a", on ? d->frames_a : t.frames_a},
                               {"frames_b", on ? d->frames_b : t.frames_b},
                               {"color", t.color ? json::Value(*t.color) : json::Value()},
                               {"drawn", on},
                               {"row", on ? json::Value(d->join.row) : json::Value()},
                               {"at", on ? json::Value(d->join.at) : json::Value()},
                               {"start", state_span_or_null(w, false)},
                               {"end", state_span_or_null(w, true)}});
  }
  return out;
}

std::vector<DrawableTransition> transitions_drawn(const Layers& doc, const EditPlan& plan) {
  return drawable_transitions(doc.item_transitions, item_joins(doc, plan));
}

json::Value state(const Layers& doc, const EditPlan& plan, Features features) {
  json::Value summary = track_summary(doc);
  const auto field = [&](std::string_view key) {
    const json::Value* v = summary.find(key);
    return v ? *v : json::Value();
  };
  const auto starts = plan.output_starts();
  const auto joins = item_joins(doc, plan);
  const auto drawn = drawable_transitions(doc.item_transitions, joins);
  const auto rows = ordered(doc, features);
  json::Object video_keys;
  for (const auto& [prop, track] : doc.video_keyframes)
    video_keys[prop] = json::to_value(track).value();
  return json::Object{{"version", 1},
                      {"main", json::Object{{"volume_db", doc.main.volume_db},
                                            {"muted", doc.main.muted},
                                            {"clips", main_clips_state(doc, plan.keeps, starts)}}},
                      {"tracks", field("tracks")},
                      {"hidden_tracks", field("hidden")},
                      {"muted_tracks", field("muted")},
                      {"solo", field("solo")},
                      {"layers", rows_state(doc, plan, rows)},
                      {"merged", merged_state(doc, plan)},
                      {"open", doc.open ? json::Value(*doc.open) : json::Value()},
                      {"item_joins", joins_state(joins, doc.item_transitions)},
                      {"item_transitions", transitions_state(plan, doc.item_transitions, drawn)},
                      {"video_keyframes", std::move(video_keys)},
                      {"rate", plan.source_rate.get()},
                      {"can_undo", !doc.undo.empty()},
                      {"can_redo", !doc.redo.empty()}};
}

std::vector<LayerSound> export_sounds(std::span<const Layer> rows, const EditPlan& plan,
                                      std::int64_t output_len) {
  std::vector<LayerSound> out;
  for (const Layer& row : rows) {
    if (row.kind != Kind::User || row.hidden || row.muted) continue;
    for (const Item& item : row.items) {
      if (item.kind != ItemKind::Video || item.audio.muted || !item.source ||
          !item.source->has_audio || !(item.source->duration_s > 0))
        continue;
      const std::int64_t start = item_start(plan, item);
      const std::int64_t len = std::min(start + item.len, output_len) - start;
      if (len < 1) continue;
      std::optional<vx_animate::keyframes::Track> volume;
      if (auto keys = item.keyframes.find("volume");
          keys != item.keyframes.end() && !keys->second.keys.empty())
        volume = keys->second;
      out.push_back(LayerSound{item.source->path, std::move(volume), item.src_in_s, start, len,
                               item.audio.volume_db});
    }
  }
  return out;
}

std::vector<LayerSound> sounds_for_export(const Layers& doc, const EditPlan& plan,
                                          Features features) {
  return export_sounds(ordered(doc, features), plan, plan.output_len());
}

}  // namespace vx_jobs::layers
