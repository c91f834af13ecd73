#include "vx_jobs/layers.hpp"

#include <algorithm>
#include <charconv>
#include <cmath>
#include <utility>

#include <fmt/format.h>

#include "vx_jobs/folder.hpp"
#include "vx_core/utf8.hpp"
#include "vx_jobs/layers_json.hpp"
#include "vx_jobs/loaders.hpp"

namespace vx_jobs::layers {

namespace fs = std::filesystem;

namespace {
bool layers_finite(std::initializer_list<double> values) {
  return std::all_of(values.begin(), values.end(), [](double v) { return std::isfinite(v); });
}

// Copies or moves the content keys from one holder to another; the document
// and its snapshots name them alike.
template <class To, class From>
void layers_take_content(To& to, From&& from) {
  to.main = std::forward<From>(from).main;
  to.layers = std::forward<From>(from).layers;
  to.places = std::forward<From>(from).places;
  to.tracks = std::forward<From>(from).tracks;
  to.solo = std::forward<From>(from).solo;
  to.compounds = std::forward<From>(from).compounds;
  to.item_transitions = std::forward<From>(from).item_transitions;
  to.clip_masks = std::forward<From>(from).clip_masks;
  to.clip_volumes = std::forward<From>(from).clip_volumes;
  to.clip_places = std::forward<From>(from).clip_places;
  to.clip_styles = std::forward<From>(from).clip_styles;
  to.clip_keyframes = std::forward<From>(from).clip_keyframes;
  to.video_keyframes = std::forward<From>(from).video_keyframes;
}

// One step through the history: the last state of `from` comes back and the
// current content goes onto `to`.
std::expected<void, std::string> layers_step(Layers& doc, std::vector<Snapshot>& from,
                                             std::vector<Snapshot>& to, const char* none) {
  if (from.empty()) return std::unexpected(none);
  Snapshot back = std::move(from.back());
  from.pop_back();
  Snapshot now;
  layers_take_content(now, doc);
  to.push_back(std::move(now));
  layers_take_content(doc, std::move(back));
  return {};
}

struct LayersKeyRange {
  std::string_view name;
  double lo;
  double hi;  // lo > hi: any finite value
};
constexpr double kLayersAnyValue = -1;  // with hi below lo, marks a range without bounds

constexpr LayersKeyRange kLayersPictureKeys[] = {
    {"scale", 0.01, 20},
    {"rotation", 0, kLayersAnyValue},
    {"opacity", 0, 1},
    {"volume", -60, 12},
    {"mask_x", -1, 2},
    {"mask_y", -1, 2},
    {"mask_w", 0.01, 4},
    {"mask_h", 0.01, 4},
    {"mask_rotation", 0, kLayersAnyValue},
    {"mask_feather", 0, 1},
    {"mask_corner", 0, 1},
    {"crop_l", 0, 0.45},
    {"crop_t", 0, 0.45},
    {"crop_r", 0, 0.45},
    {"crop_b", 0, 0.45},
    {"exposure", -5, 5},
    {"contrast", -100, 100},
    {"saturation", -100, 100},
    {"temperature", -100, 100},
};
constexpr LayersKeyRange kLayersVideoKeys[] = {
    {"portrait", 0, 1},
    {"captions_x", -1, 2},
    {"captions_y", -1, 2},
    {"captions_scale", 0.1, 10},
    {"captions_rotation", 0, kLayersAnyValue},
};

std::optional<LayersKeyRange> layers_key_range(KeyOwner owner, std::string_view name) {
  if (owner == KeyOwner::Video) {
    for (const auto& r : kLayersVideoKeys)
      if (r.name == name) return r;
    return std::nullopt;
  }
  // A clip's place is in fractions of the frame, an item's transform in
  // canvas units.
  if (name == "x" || name == "y")
    return owner == KeyOwner::Clip ? LayersKeyRange{name, -1, 2}
                                   : LayersKeyRange{name, -1920, 3840};
  for (const auto& r : kLayersPictureKeys)
    if (r.name == name) return r;
  return std::nullopt;
}
}  // namespace

// ---------------------------------------------------------------------------
// The stored document

fs::path layers_path(const fs::path& review_dir) {
  return review_dir / "layers.json";
}

Layers load(const fs::path& review_dir) {
  return loaders::load_or_empty<Layers>(loaders::rows::layers, layers_path(review_dir));
}

std::expected<void, vx_core::files::FileError> save(const fs::path& review_dir, const Layers& doc) {
  if (auto made = detail::make_folder(review_dir, "creating review dir"); !made) return made;
  return vx_core::files::save_json(layers_path(review_dir), doc);
}

Snapshot snapshot(const Layers& doc) {
  Snapshot out;
  layers_take_content(out, doc);
  return out;
}

void restore(Layers& doc, Snapshot content) {
  layers_take_content(doc, std::move(content));
}

std::expected<void, std::string> commit(Layers& doc, Layers edited) {
  const std::string bad =
      vx_core::record::erased::unreadable_float(vx_core::record::kind_of<Layers>(), &edited);
  if (!bad.empty())
    return std::unexpected(
        fmt::format("That edit holds a value that isn't a number (`{}`), so it wasn't made.", bad));
  // The document's only paths are its sources'; one that is not UTF-8 would
  // make every later save of the document fail.
  for (const auto& row : edited.layers)
    for (const auto& item : row.items)
      if (item.source && !vx_core::utf8::valid(item.source->path.native()))
        return std::unexpected("path contains invalid UTF-8 characters");
  edited.version = 1;
  edited.undo.push_back(snapshot(doc));
  if (edited.undo.size() > kUndoLimit)
    edited.undo.erase(
        edited.undo.begin(),
        edited.undo.begin() + static_cast<std::ptrdiff_t>(edited.undo.size() - kUndoLimit));
  edited.redo.clear();
  doc = std::move(edited);
  return {};
}

std::expected<void, std::string> undo(Layers& doc) {
  return layers_step(doc, doc.undo, doc.redo, "nothing to undo");
}

std::expected<void, std::string> redo(Layers& doc) {
  return layers_step(doc, doc.redo, doc.undo, "nothing to redo");
}

std::uint64_t take_id(Layers& doc) {
  return ++doc.next_id;
}

std::string next_merged_name(Layers& doc) {
  return fmt::format("Merged {}", ++doc.merged_names);
}

TrackFlags track_flags(const Layers& doc, std::string_view track) {
  constexpr std::string_view kRow = "layer:";
  if (track.starts_with(kRow)) {
    const std::string_view digits = track.substr(kRow.size());
    std::uint64_t id = 0;
    auto [end, ec] = std::from_chars(digits.data(), digits.data() + digits.size(), id);
    if (!digits.empty() && ec == std::errc() && end == digits.data() + digits.size()) {
      for (const auto& row : doc.layers)
        if (row.id == id) return {row.hidden, row.muted};
      return {};
    }
  }
  TrackFlags out;
  if (auto it = doc.tracks.find(std::string(track)); it != doc.tracks.end()) out = it->second;
  if (track == "main") out.muted = doc.main.muted;
  return out;
}

std::optional<std::string> already_merged(const Layers& doc,
                                          std::span<const std::array<std::int64_t, 2>> clips,
                                          std::span<const std::string> sounds,
                                          std::span<const std::array<std::uint32_t, 2>> lines) {
  for (const auto& clip : clips)
    for (const auto& c : doc.compounds)
      for (const auto& pair : c.clips)
        if (pair[0] < clip[1] && clip[0] < pair[1]) return "That clip is already in a merged clip.";
  for (const auto& sound : sounds)
    for (const auto& c : doc.compounds)
      if (std::find(c.sounds.begin(), c.sounds.end(), sound) != c.sounds.end())
        return "That sound is already in a merged clip.";
  std::vector<std::array<std::uint32_t, 2>> picked(lines.begin(), lines.end());
  std::sort(picked.begin(), picked.end());
  picked.erase(std::unique(picked.begin(), picked.end()), picked.end());
  for (const auto& line : picked) {
    // A pair given last line first names no lines at all: selected, it is a
    // faulty selection, not one that something merged already holds; stored,
    // it holds nothing.
    if (line[0] > line[1])
      return "Those caption lines are out of order: pick the first line, then the last.";
    for (const auto& c : doc.compounds)
      for (const auto& pair : c.lines)
        if (pair[0] <= pair[1] && pair[0] <= line[1] && line[0] <= pair[1])
          return "That caption line is already in a merged clip.";
  }
  return std::nullopt;
}

// ---------------------------------------------------------------------------
// Checks before an edit stores a value

std::expected<Transform, std::string> checked(const Transform& t) {
  const bool cover_ok = !t.cover || layers_finite({(*t.cover)[0], (*t.cover)[1]});
  if (!layers_finite({t.x, t.y, t.w, t.h, t.rotation_deg, t.opacity}) || !cover_ok || t.w <= 0 ||
      t.h <= 0)
    return std::unexpected("not a place on the canvas");
  Transform out = t;
  out.x = std::clamp(t.x, -1920.0, 3840.0);
  out.y = std::clamp(t.y, -1920.0, 3840.0);
  out.opacity = std::clamp(t.opacity, 0.0, 1.0);
  return out;
}

std::expected<At, std::string> checked(const At& at) {
  if (!layers_finite({at.x, at.y})) return std::unexpected("not a place on the frame");
  return At{std::clamp(at.x, 0.0, 1.0), std::clamp(at.y, 0.0, 1.0)};
}

Transform full_frame(double width, double height, double cx, double cy) {
  // A focus that is not a number centres the picture, so that the transform
  // made here always passes `checked`.
  cx = std::isfinite(cx) ? std::clamp(cx, 0.0, 1.0) : 0.5;
  cy = std::isfinite(cy) ? std::clamp(cy, 0.0, 1.0) : 0.5;
  width = std::isfinite(width) ? std::max(width, 1.0) : 1.0;
  height = std::isfinite(height) ? std::max(height, 1.0) : 1.0;
  const double s = std::max(1080.0 / width, 1920.0 / height);
  const double w = width * s, h = height * s;
  return Transform{w / 2 - (w - 1080) * cx, h / 2 - (h - 1920) * cy, w, h, 0, 1,
                   std::array{cx, cy}};
}

std::expected<double, std::string> checked_key(KeyOwner owner, std::string_view name,
                                               double value) {
  auto range = layers_key_range(owner, name);
  if (!range)
    return std::unexpected(owner == KeyOwner::Video
                               ? fmt::format("{} isn't one of the whole video's keyframes", name)
                               : fmt::format("{} can't be keyframed", name));
  if (!std::isfinite(value)) return std::unexpected(fmt::format("{}: not a number", name));
  if (range->lo > range->hi) return value;
  return std::clamp(value, range->lo, range->hi);
}

// ---------------------------------------------------------------------------
// Items the interface adds

std::optional<std::string> missing_part(const NewItem& item) {
  switch (item.kind) {
    case ItemKind::Video:
    case ItemKind::Image:
    case ItemKind::Sticker:
      if (!item.path) return "that item needs its file";
      break;
    case ItemKind::Text:
      if (!item.text || vx_core::utf8::trim(item.text->content).empty())
        return "text needs something to say";
      break;
    case ItemKind::Graphic:
      if (!item.graphic) return "a graphic needs its template";
      break;
    case ItemKind::Compound:
      break;
  }
  return std::nullopt;
}

std::int64_t new_item_len(const NewItem& item, std::uint32_t rate, double graphic_s) {
  const std::int64_t shortest = rate / 10;
  if (item.len) return std::max(*item.len, shortest);
  double seconds = item.kind == ItemKind::Graphic ? graphic_s : 3.0;
  if (item.source && std::isfinite(item.source->duration_s) && item.source->duration_s > 0)
    seconds = item.source->duration_s;
  return std::max(static_cast<std::int64_t>(std::llround(seconds * rate)), shortest);
}

std::expected<Transform, std::string> new_item_transform(const NewItem& item) {
  if (item.transform) return checked(*item.transform);
  Transform t{540, 960, 864, 192, 0, 1, std::nullopt};
  if (item.kind == ItemKind::Graphic) {
    t.w = 1080;
    t.h = 1920;
  } else if (item.source && item.source->width > 0 && item.source->height > 0) {
    const double w = item.source->width, h = item.source->height;
    const double s = std::min(1080 / w, 1920 / h);
    t.w = w * s;
    t.h = h * s;
  }
  return t;
}

// ---------------------------------------------------------------------------
// Layer animations

fs::path anim_dir(const fs::path& review_dir, std::string_view name) {
  return review_dir / "layer_anim" / name;
}

std::optional<Manifest> load_manifest(const fs::path& anim_folder) {
  auto got = loaders::load<Manifest>(loaders::rows::layer_manifest, anim_folder / "manifest.json");
  return got ? *got : std::nullopt;
}

std::expected<void, vx_core::files::FileError> save_manifest(const fs::path& anim_folder,
                                                             const Manifest& manifest) {
  return vx_core::files::save_json(anim_folder / "manifest.json", manifest);
}

std::optional<std::string> check(const Manifest& m, std::uint32_t uploaded) {
  if (!std::isfinite(m.fps) || m.fps <= 0 || m.fps > 120)
    return "an animation needs a frame rate (1-120)";
  if (m.frames && uploaded < *m.frames)
    return fmt::format("the animation has {} of its {} frames", uploaded, *m.frames);
  const std::uint64_t have = uploaded;
  const bool states_ok = std::all_of(m.states.begin(), m.states.end(), [&](const State& s) {
    return std::isfinite(s.at_s) && s.index < have;
  });
  const bool fits = have >= 1 && have >= m.in_frames &&
                    (m.out_frames == 0 ||
                     have >= std::uint64_t{m.out_frames} + std::uint64_t{m.hold.value_or(0)}) &&
                    (!m.out_start || *m.out_start < have) && states_ok;
  if (!fits)
    return fmt::format("the animation names frames it doesn't have ({} uploaded)", uploaded);
  return std::nullopt;
}

}  // namespace vx_jobs::layers
