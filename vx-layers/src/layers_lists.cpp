#include "vx_layers/layers_lists.hpp"

#include <algorithm>
#include <cmath>

#include "vx_core/int128.hpp"

namespace vx_jobs::layers {

namespace {

using vx_core::i128;

bool lists_overlap(std::int64_t s1, std::int64_t e1, std::int64_t s2, std::int64_t e2) {
  return s1 < e2 && s2 < e1;
}

// Compacts in place, so what stays keeps its order.
template <class Entry>
std::size_t lists_clear(std::vector<Entry>& list, std::int64_t start, std::int64_t end) {
  const auto kept = std::remove_if(list.begin(), list.end(), [&](const Entry& e) {
    return lists_overlap(e.a_in, e.a_out, start, end);
  });
  const auto removed = static_cast<std::size_t>(list.end() - kept);
  list.erase(kept, list.end());
  return removed;
}

// The overlap in 128 bits, so that ranges spanning most of the 64-bit
// positions cannot overflow it; held to the 64-bit range it is given in.
std::int64_t lists_overlap_len(std::int64_t a_in, std::int64_t a_out, std::int64_t start,
                               std::int64_t end) {
  const i128 o = static_cast<i128>(std::min(a_out, end)) - std::max(a_in, start);
  return static_cast<std::int64_t>(std::min(o, vx_core::kI64Max));
}

template <class Entry>
Overlaps<Entry> lists_overlaps(std::span<const Entry> list, std::int64_t start, std::int64_t end) {
  Overlaps<Entry> out;
  for (const Entry& e : list) {
    const std::int64_t o = lists_overlap_len(e.a_in, e.a_out, start, end);
    if (o > 0) out.emplace_back(o, &e);
  }
  return out;
}

template <class Entry>
const Entry* lists_pick(const Overlaps<Entry>& overlaps, std::int64_t start, std::int64_t end) {
  if (overlaps.empty()) return nullptr;
  i128 covered = 0;
  const std::pair<std::int64_t, const Entry*>* best = nullptr;
  for (const auto& o : overlaps) {
    covered += o.first;
    if (!best || o.first >= best->first) best = &o;
  }
  const i128 uncovered = static_cast<i128>(end) - start - covered;
  return best->first >= uncovered ? best->second : nullptr;
}

}  // namespace

float level_gain(double volume_db, bool muted) {
  if (muted) return 0.0f;
  return static_cast<float>(std::pow(10.0, std::clamp(volume_db, -60.0, 12.0) / 20.0));
}

std::size_t clear_clip_volumes(Layers& doc, std::int64_t start, std::int64_t end) {
  return lists_clear(doc.clip_volumes, start, end);
}
std::size_t clear_clip_places(Layers& doc, std::int64_t start, std::int64_t end) {
  return lists_clear(doc.clip_places, start, end);
}
std::size_t clear_clip_styles(Layers& doc, std::int64_t start, std::int64_t end) {
  return lists_clear(doc.clip_styles, start, end);
}

std::vector<std::uint64_t> all_item_ids(std::span<const Layer> layers) {
  std::vector<std::uint64_t> out;
  for (const Layer& l : layers)
    for (const Item& i : l.items) out.push_back(i.id);
  return out;
}

void prune_transitions(std::vector<ItemTransition>& transitions,
                       const std::set<std::uint64_t>& ids) {
  std::erase_if(transitions,
                [&](const ItemTransition& t) { return !ids.contains(t.a) || !ids.contains(t.b); });
}

std::vector<std::size_t> keeps_under_clips(const Compound& merged, std::span<const Keep> keeps,
                                           std::size_t first, std::size_t end) {
  std::vector<std::size_t> out;
  end = std::min(end, keeps.size());
  for (std::size_t i = first; i < end; ++i) {
    const Keep& k = keeps[i];
    if (std::ranges::any_of(merged.clips, [&](const SourceRange& c) {
          return lists_overlap(k.a_in.value, k.a_out.value, c[0], c[1]);
        }))
      out.push_back(i);
  }
  return out;
}

std::vector<std::uint64_t> dissolved_compounds(std::span<const Compound> compounds,
                                               std::span<const Keep> keeps) {
  std::vector<std::uint64_t> out;
  for (const Compound& c : compounds)
    if (c.items.empty() && keeps_under_clips(c, keeps, 0, keeps.size()).empty())
      out.push_back(c.id);
  return out;
}

void drop_compounds(std::vector<Compound>& compounds, std::span<const std::uint64_t> ids) {
  std::erase_if(compounds,
                [&](const Compound& c) { return std::ranges::find(ids, c.id) != ids.end(); });
}

std::expected<std::vector<std::size_t>, std::string> main_clip_indices(
    std::span<const SourceRange> chosen, std::span<const Keep> keeps) {
  std::vector<std::size_t> out;
  for (const SourceRange& r : chosen) {
    auto k = std::ranges::find_if(
        keeps, [&](const Keep& k) { return k.a_in.value == r[0] && k.a_out.value == r[1]; });
    if (k == keeps.end()) return std::unexpected("That clip isn't on the main track any more.");
    out.push_back(static_cast<std::size_t>(k - keeps.begin()));
  }
  return out;
}

std::vector<SourceRange> keep_ranges(std::span<const std::size_t> indices,
                                     std::span<const Keep> keeps) {
  std::vector<SourceRange> out;
  out.reserve(indices.size());
  for (std::size_t i : indices) out.push_back({keeps[i].a_in.value, keeps[i].a_out.value});
  return out;
}

std::vector<std::string> solo_tracks(std::span<const Layer> layers, std::string_view kind) {
  std::vector<std::string> out =
      kind == "picture" ? std::vector<std::string>{"main", "captions", "broll", "style"}
                        : std::vector<std::string>{"main", "sfx", "music", "voiceover"};
  for (const Layer& l : layers)
    if (l.kind == Kind::User) out.push_back("layer:" + std::to_string(l.id));
  return out;
}

std::vector<NamedFlags> tracks_with_flags(std::span<const std::string> names, const Layers& doc) {
  std::vector<NamedFlags> out;
  out.reserve(names.size());
  for (const std::string& n : names) {
    const TrackFlags f = track_flags(doc, n);
    out.push_back({n, f.hidden, f.muted});
  }
  return out;
}

std::expected<std::vector<vx_animate::keyframes::Key>, std::string> clamped_keys(
    std::span<const vx_animate::keyframes::Key> keys, std::string_view prop) {
  std::vector<vx_animate::keyframes::Key> out;
  out.reserve(keys.size());
  for (const auto& k : keys) {
    auto value = checked_key(KeyOwner::Clip, prop, k.value);
    if (!value) return std::unexpected(std::move(value.error()));
    out.push_back({k.at, *value, k.ease});
  }
  return out;
}

std::vector<vx_animate::keyframes::Key> keys_before(
    std::span<const vx_animate::keyframes::Key> keys, std::int64_t time) {
  std::vector<vx_animate::keyframes::Key> out;
  for (const auto& k : keys)
    if (k.at < time) out.push_back(k);
  return out;
}

Overlaps<ClipVolume> volume_overlaps(std::span<const ClipVolume> list, std::int64_t start,
                                     std::int64_t end) {
  return lists_overlaps(list, start, end);
}
Overlaps<ClipKeyframes> keyframes_overlaps(std::span<const ClipKeyframes> list, std::int64_t start,
                                           std::int64_t end) {
  return lists_overlaps(list, start, end);
}
Overlaps<ClipPlace> place_overlaps(std::span<const ClipPlace> list, std::int64_t start,
                                   std::int64_t end) {
  return lists_overlaps(list, start, end);
}
Overlaps<ClipStyle> style_overlaps(std::span<const ClipStyle> list, std::int64_t start,
                                   std::int64_t end) {
  return lists_overlaps(list, start, end);
}

const ClipVolume* clip_volume_of(const Layers& doc, std::int64_t start, std::int64_t end) {
  return lists_pick(volume_overlaps(doc.clip_volumes, start, end), start, end);
}
const ClipKeyframes* clip_keyframes_of(const Layers& doc, std::int64_t start, std::int64_t end) {
  return lists_pick(keyframes_overlaps(doc.clip_keyframes, start, end), start, end);
}
const ClipPlace* clip_place_of(const Layers& doc, std::int64_t start, std::int64_t end) {
  return lists_pick(place_overlaps(doc.clip_places, start, end), start, end);
}
const ClipStyle* clip_style_of(const Layers& doc, std::int64_t start, std::int64_t end) {
  return lists_pick(style_overlaps(doc.clip_styles, start, end), start, end);
}

std::vector<float> keep_gains(const Layers& doc, std::span<const Keep> keeps) {
  std::vector<float> out;
  out.reserve(keeps.size());
  for (const Keep& k : keeps) {
    const ClipVolume* v = clip_volume_of(doc, k.a_in.value, k.a_out.value);
    out.push_back(v ? level_gain(v->volume_db, v->muted) : level_gain(0, false));
  }
  return out;
}

float main_gain(const Layers& doc) {
  return level_gain(doc.main.volume_db, doc.main.muted);
}

std::vector<std::optional<std::pair<vx_animate::keyframes::Track, float>>> keep_volume_keys(
    const Layers& doc, std::span<const Keep> keeps, float main) {
  std::vector<std::optional<std::pair<vx_animate::keyframes::Track, float>>> out;
  out.reserve(keeps.size());
  for (const Keep& k : keeps) {
    const ClipKeyframes* kf = clip_keyframes_of(doc, k.a_in.value, k.a_out.value);
    const auto volume = kf ? kf->keyframes.find("volume") : Tracks::const_iterator{};
    if (!kf || volume == kf->keyframes.end() || volume->second.keys.empty()) {
      out.emplace_back();
      continue;
    }
    std::vector<vx_animate::keyframes::Key> keys = volume->second.keys;
    for (auto& key : keys) key.at -= k.a_in.value;
    out.emplace_back(std::pair{vx_animate::keyframes::normalized(std::move(keys)), main});
  }
  return out;
}

std::vector<std::string> keep_look_names(const Layers& doc, std::span<const Keep> keeps,
                                         std::string_view default_look) {
  std::vector<std::string> out;
  out.reserve(keeps.size());
  for (const Keep& k : keeps) {
    const ClipStyle* s = clip_style_of(doc, k.a_in.value, k.a_out.value);
    out.emplace_back(s && s->style.look ? std::string_view(*s->style.look) : default_look);
  }
  return out;
}

std::vector<float> remap_channels(std::span<const float> samples, std::size_t from,
                                  std::size_t to) {
  std::vector<float> out;
  out.reserve((samples.size() + from - 1) / from * to);
  for (std::size_t at = 0; at < samples.size(); at += from) {
    const auto frame = samples.subspan(at, std::min(from, samples.size() - at));
    if (from == 1) {
      out.insert(out.end(), to, frame[0]);
    } else if (to == 1) {
      float sum = 0;
      for (float s : frame) sum += s;
      out.push_back(sum / static_cast<float>(frame.size()));
    } else {
      for (std::size_t j = 0; j < to; ++j) out.push_back(j < frame.size() ? frame[j] : 0.0f);
    }
  }
  return out;
}

}  // namespace vx_jobs::layers
