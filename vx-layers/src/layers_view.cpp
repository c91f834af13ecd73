#include "vx_layers/layers_view.hpp"

#include <algorithm>

#include "vx_animate/keyframes_json.hpp"
#include "vx_core/json.hpp"

namespace vx_jobs::layers {

namespace json = vx_core::json;

namespace {
std::vector<std::string> view_names_where(const TrackMap& tracks, bool TrackFlags::*flag) {
  std::vector<std::string> out;
  for (const auto& [name, flags] : tracks)
    if (flags.*flag) out.push_back(name);
  return out;
}

json::Array view_texts(const std::vector<std::string>& names) {
  return json::Array(names.begin(), names.end());
}
}  // namespace

std::vector<std::string> builtin_tracks() {
  return {"main", "captions", "broll", "style", "main", "sfx", "music", "voiceover"};
}

void push_layer_tracks(std::vector<std::string>& names, std::span<const Layer> layers) {
  for (const Layer& l : layers)
    if (l.kind == Kind::User) names.push_back("layer:" + std::to_string(l.id));
}

std::vector<std::string> hidden_tracks(const TrackMap& tracks) {
  return view_names_where(tracks, &TrackFlags::hidden);
}
std::vector<std::string> muted_tracks(const TrackMap& tracks) {
  return view_names_where(tracks, &TrackFlags::muted);
}

json::Value track_summary(const Layers& doc) {
  std::vector<std::string> names = builtin_tracks();
  std::ranges::sort(names);
  names.erase(std::unique(names.begin(), names.end()), names.end());
  push_layer_tracks(names, doc.layers);
  TrackMap tracks;
  json::Object by_name;
  for (const NamedFlags& t : tracks_with_flags(names, doc)) {
    tracks[t.name] = {t.hidden, t.muted};
    by_name[t.name] = json::Object{{"hidden", t.hidden}, {"muted", t.muted}};
  }
  json::Value solo;
  if (doc.solo) solo = json::Object{{"track", doc.solo->track}, {"kind", doc.solo->kind}};
  return json::Object{{"tracks", std::move(by_name)},
                      {"hidden", view_texts(hidden_tracks(tracks))},
                      {"muted", view_texts(muted_tracks(tracks))},
                      {"solo", std::move(solo)}};
}

std::vector<DrawableTransition> drawable_transitions(std::span<const ItemTransition> transitions,
                                                     std::span<const Join> joins) {
  std::vector<DrawableTransition> out;
  for (const ItemTransition& t : transitions) {
    auto j = std::ranges::find_if(joins, [&](const Join& j) { return j.a == t.a && j.b == t.b; });
    if (j == joins.end() || j->max_frames_a == 0 || j->max_frames_b == 0) continue;
    auto limited = [](std::uint32_t frames, std::uint32_t most) {
      return frames == 0 ? 1 : std::min(frames, most);
    };
    out.push_back({t.color, t.id, t.a, t.b, t.kind, limited(t.frames_a, j->max_frames_a),
                   limited(t.frames_b, j->max_frames_b), *j});
  }
  return out;
}

json::Value main_clips_state(const Layers& doc, std::span<const Keep> keeps,
                             std::span<const std::int64_t> starts) {
  json::Array out;
  const std::size_t n = std::min(keeps.size(), starts.size());
  for (std::size_t i = 0; i < n; ++i) {
    const std::int64_t a_in = keeps[i].a_in.value, a_out = keeps[i].a_out.value;
    const ClipVolume* v = clip_volume_of(doc, a_in, a_out);
    const ClipKeyframes* k = clip_keyframes_of(doc, a_in, a_out);
    json::Object keys;
    if (k)
      for (const auto& [prop, track] : k->keyframes) keys[prop] = json::to_value(track).value();
    out.push_back(json::Object{{"a_in", a_in},
                               {"a_out", a_out},
                               {"start", starts[i]},
                               {"end", starts[i] + (a_out - a_in)},
                               {"volume_db", v ? v->volume_db : 0.0},
                               {"muted", v ? v->muted : false},
                               {"keyframes", std::move(keys)}});
  }
  return out;
}

json::Value joins_state(std::span<const Join> joins, std::span<const ItemTransition> transitions) {
  json::Array out;
  for (const Join& j : joins) {
    auto t = std::ranges::find_if(
        transitions, [&](const ItemTransition& t) { return t.a == j.a && t.b == j.b; });
    out.push_back(json::Object{{"row", j.row},
                               {"a", j.a},
                               {"b", j.b},
                               {"at", j.at},
                               {"max_frames_a", j.max_frames_a},
                               {"max_frames_b", j.max_frames_b},
                               {"transition", t == transitions.end() ? json::Value() : t->id}});
  }
  return out;
}

}  // namespace vx_jobs::layers
