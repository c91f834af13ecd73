// The keyframe edits: keys of one item, one clip of the main video or the
// whole video, and the keys of an item that is trimmed or split.

#include <algorithm>
#include <map>

#include "layers_apply_support.hpp"
#include "vx_layers/layers_lists.hpp"

namespace vx_jobs::layers::applying {

namespace {

namespace kf = vx_animate::keyframes;

// The keys being edited, copied from their owner, and the times they may
// take, both ends included.
struct KeysTarget {
  KeyOwner owner = KeyOwner::Item;
  Where item;
  op::ClipPair clip{};
  Tracks tracks;
  std::int64_t lo = 0;
  std::int64_t hi = 0;
};

std::expected<KeysTarget, std::string> keys_resolve(const Edit& e,
                                                    std::optional<std::uint64_t> item,
                                                    std::optional<op::ClipPair> clip, bool video) {
  KeysTarget t;
  if (item) {
    if (video) return std::unexpected("keyframes go on one item, one clip or the whole video");
    if (clip) return std::unexpected("keyframes go on one item or one clip");
    auto w = editable_item(e.doc, *item);
    if (!w) return std::unexpected(w.error());
    const Item& it = item_at(e.doc, *w);
    if (it.graphic || it.kind == ItemKind::Graphic)
      return std::unexpected("A graphic places itself: its keyframes aren't offered.");
    t.owner = KeyOwner::Item;
    t.item = *w;
    t.tracks = it.keyframes;
    t.hi = it.len;
    return t;
  }
  if (clip) {
    if (video) return std::unexpected("keyframes go on one item, one clip or the whole video");
    if ((*clip)[0] >= (*clip)[1]) return std::unexpected("a clip's end is before its start");
    t.owner = KeyOwner::Clip;
    t.clip = *clip;
    if (const auto* now = clip_keyframes_of(e.doc, (*clip)[0], (*clip)[1]))
      t.tracks = now->keyframes;
    t.lo = (*clip)[0];
    t.hi = (*clip)[1];
    return t;
  }
  if (video) {
    t.owner = KeyOwner::Video;
    t.tracks = e.doc.video_keyframes;
    t.hi = e.out_len;
    return t;
  }
  return std::unexpected("keyframes go on one item or one clip");
}

void keys_write_back(Edit& e, KeysTarget t) {
  std::erase_if(t.tracks, [](const auto& entry) { return entry.second.keys.empty(); });
  if (t.owner == KeyOwner::Video) {
    e.doc.video_keyframes = std::move(t.tracks);
    return;
  }
  if (t.owner == KeyOwner::Item) {
    item_at(e.doc, t.item).keyframes = std::move(t.tracks);
    return;
  }
  auto& list = e.doc.clip_keyframes;
  const auto [a_in, a_out] = t.clip;
  std::optional<std::size_t> best;
  std::int64_t best_len = 0;
  for (std::size_t i = 0; i < list.size(); ++i) {
    if (!overlaps(list[i].a_in, list[i].a_out, a_in, a_out)) continue;
    const std::int64_t len = std::min(list[i].a_out, a_out) - std::max(list[i].a_in, a_in);
    if (!best || len > best_len) {
      best = i;
      best_len = len;
    }
  }
  if (best && t.tracks.empty()) {
    list.erase(list.begin() + static_cast<std::ptrdiff_t>(*best));
  } else if (best) {
    list[*best].a_in = std::min(list[*best].a_in, a_in);
    list[*best].a_out = std::max(list[*best].a_out, a_out);
    list[*best].keyframes = std::move(t.tracks);
  } else if (!t.tracks.empty()) {
    list.push_back(ClipKeyframes{a_in, a_out, std::move(t.tracks)});
  }
  sort_by_a_in(list);
}

Result keys_inside(const KeysTarget& t, std::int64_t at) {
  if (at < t.lo || at > t.hi) return std::unexpected("a key has to be inside the clip");
  return {};
}

// The track with `added` in place of the keys at their times.
kf::Track keys_merged(const kf::Track& track, const std::vector<kf::Key>& added) {
  std::vector<kf::Key> keys = keys_not_at(track.keys, added);
  keys.insert(keys.end(), added.begin(), added.end());
  return kf::normalized(std::move(keys));
}

const kf::Key* keys_at(const kf::Track& track, std::int64_t at) {
  for (const auto& k : track.keys)
    if (k.at == at) return &k;
  return nullptr;
}

}  // namespace

std::pair<Tracks, Tracks> split_keys(const Tracks& tracks, std::int64_t at) {
  Tracks left, right;
  for (const auto& [prop, track] : tracks) {
    const auto value = kf::value_at(track, at);
    if (!value) continue;
    kf::KeyEase ease = kf::KeyEase::EaseInOut;
    std::optional<std::int64_t> latest;
    for (const auto& k : track.keys)
      if (k.at <= at && (!latest || k.at >= *latest)) {
        latest = k.at;
        ease = k.ease;
      }
    auto before = keys_before(track.keys, at);
    before.push_back({at, *value, ease});
    std::vector<kf::Key> after{{0, *value, ease}};
    for (const auto& k : track.keys)
      if (k.at > at) after.push_back({k.at - at, k.value, k.ease});
    left[prop] = kf::normalized(std::move(before));
    right[prop] = kf::normalized(std::move(after));
  }
  return {std::move(left), std::move(right)};
}

void shift_keys(Tracks& tracks, std::int64_t by) {
  for (auto& [prop, track] : tracks)
    for (auto& k : track.keys) k.at += by;
}

Result run(Edit& e, const op::SetKeys& o) {
  auto t = keys_resolve(e, o.item, o.clip, o.video);
  if (!t) return std::unexpected(t.error());
  if (o.values.empty()) return std::unexpected("no value to key");
  for (const auto& [prop, raw] : o.values) {
    auto value = checked_key(t->owner, prop, raw);
    if (!value) return std::unexpected(value.error());
    kf::Track& track = t->tracks[prop];
    kf::KeyEase ease = kf::KeyEase::EaseInOut;
    if (o.ease)
      ease = *o.ease;
    else if (const auto* there = keys_at(track, o.at))
      ease = there->ease;
    track = keys_merged(track, {{o.at, *value, ease}});
  }
  if (auto in = keys_inside(*t, o.at); !in) return in;
  keys_write_back(e, std::move(*t));
  return {};
}

Result run(Edit& e, const op::DeleteKeys& o) {
  auto t = keys_resolve(e, o.item, o.clip, o.video);
  if (!t) return std::unexpected(t.error());
  for (const auto& ref : o.keys) {
    auto track = t->tracks.find(ref.prop);
    if (track == t->tracks.end()) continue;
    std::erase_if(track->second.keys, [&](const kf::Key& k) { return k.at == ref.at; });
  }
  keys_write_back(e, std::move(*t));
  return {};
}

Result run(Edit& e, const op::MoveKeys& o) {
  auto t = keys_resolve(e, o.item, o.clip, o.video);
  if (!t) return std::unexpected(t.error());
  std::map<std::string, std::vector<kf::Key>> moved;
  for (const auto& ref : o.keys) {
    auto track = t->tracks.find(ref.prop);
    if (track == t->tracks.end()) continue;
    auto& keys = track->second.keys;
    const auto key =
        std::find_if(keys.begin(), keys.end(), [&](const kf::Key& k) { return k.at == ref.at; });
    if (key == keys.end()) continue;
    kf::Key shifted = *key;
    keys.erase(key);
    shifted.at = ref.at + o.by;
    if (auto in = keys_inside(*t, shifted.at); !in) return in;
    moved[ref.prop].push_back(shifted);
  }
  for (auto& [prop, keys] : moved) t->tracks[prop] = keys_merged(t->tracks[prop], keys);
  keys_write_back(e, std::move(*t));
  return {};
}

Result run(Edit& e, const op::SetKeyEase& o) {
  auto t = keys_resolve(e, o.item, o.clip, o.video);
  if (!t) return std::unexpected(t.error());
  for (const auto& ref : o.keys) {
    auto track = t->tracks.find(ref.prop);
    if (track == t->tracks.end()) continue;
    for (auto& k : track->second.keys)
      if (k.at == ref.at) k.ease = o.ease;
  }
  keys_write_back(e, std::move(*t));
  return {};
}

Result run(Edit& e, const op::PutKeys& o) {
  auto t = keys_resolve(e, std::nullopt, o.clip, false);
  if (!t) return std::unexpected(t.error());
  for (const auto& [prop, track] : o.keyframes) {
    for (const auto& k : track.keys)
      if (auto in = keys_inside(*t, k.at); !in) return in;
    t->tracks[prop] = kf::normalized(track.keys);
  }
  keys_write_back(e, std::move(*t));
  return {};
}

Result run(Edit& e, const op::PasteKeys& o) {
  auto t = keys_resolve(e, o.item, o.clip, o.video);
  if (!t) return std::unexpected(t.error());
  std::optional<std::int64_t> earliest;
  for (const auto& [prop, track] : o.keyframes)
    for (const auto& k : track.keys)
      if (!earliest || k.at < *earliest) earliest = k.at;
  if (!earliest) return std::unexpected("nothing to paste");
  const std::int64_t offset = o.at - *earliest;
  std::map<std::string, std::vector<kf::Key>> pasted;
  for (const auto& [prop, track] : o.keyframes)
    for (const auto& k : track.keys) {
      auto value = checked_key(t->owner, prop, k.value);
      if (!value) return std::unexpected(value.error());
      const kf::Key moved{k.at + offset, *value, k.ease};
      if (auto in = keys_inside(*t, moved.at); !in) return in;
      pasted[prop].push_back(moved);
    }
  for (auto& [prop, keys] : pasted) t->tracks[prop] = keys_merged(t->tracks[prop], keys);
  keys_write_back(e, std::move(*t));
  return {};
}

Result run(Edit& e, const op::ClearKeys& o) {
  auto t = keys_resolve(e, o.item, o.clip, o.video);
  if (!t) return std::unexpected(t.error());
  if (o.props.empty()) t->tracks.clear();
  for (const auto& prop : o.props) t->tracks.erase(prop);
  keys_write_back(e, std::move(*t));
  return {};
}

}  // namespace vx_jobs::layers::applying
