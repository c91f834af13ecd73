#include <algorithm>
#include <cmath>

#include <fmt/format.h>

#include "values.hpp"
#include "vx_export/capcut.hpp"

namespace vx_jobs::capcut {

namespace {

namespace fs = std::filesystem;
using vx_core::json::Array;
using vx_core::json::Object;

// Three hours: how long CapCut lets a photo run.
constexpr std::int64_t kCapcutStillUs = 10'800'000'000;

Array& capcut_tracks(Value& document) {
  Value& tracks = member(document, "tracks");
  if (!tracks.is_array()) tracks = Array{};
  return tracks.as_array();
}

Array* capcut_main_segments(Value& document) {
  Array& tracks = capcut_tracks(document);
  if (tracks.empty()) return nullptr;
  Value& segments = member(tracks[0], "segments");
  if (!segments.is_array()) segments = Array{};
  return &segments.as_array();
}

Object& capcut_materials(Value& document) {
  Value& materials = member(document, "materials");
  if (!materials.is_object()) materials = Object{};
  return materials.as_object();
}

// The main track's first "hdr_settings", which the layers under and over
// the speaker repeat.
Value capcut_hdr(Value& document) {
  Array* main = capcut_main_segments(document);
  if (!main || main->empty()) return nullptr;
  const Value* hdr = (*main)[0].find("hdr_settings");
  return hdr ? *hdr : Value(nullptr);
}

// A muted video segment of a layer track with its material, companions first.
Value capcut_layer_segment(Value& document, DraftIds& ids, const fs::path& path,
                           std::uint32_t width, std::uint32_t height, std::int64_t material_us,
                           bool photo, std::int64_t source_start, std::int64_t duration,
                           std::int64_t target_start, std::uint64_t render_index) {
  Object& materials = capcut_materials(document);
  auto refs = add_companions(materials, ids);
  std::string material_id = ids.next();
  Value material = video_material(material_id, path, width, height, material_us, false);
  if (photo) material.as_object()["type"] = "photo";
  push_material(materials, "videos", std::move(material));
  Value segment =
      segment_record(ids.next(), material_id, source_start, duration, target_start, refs);
  Object& seg = segment.as_object();
  seg["render_index"] = Value(render_index);
  seg["track_render_index"] = Value(render_index);
  seg["volume"] = 0.0;
  return segment;
}

double capcut_speaker_scale(double p) {
  return p * (1.0 / 180) + (p * (-0.4) + 1.0);
}

}  // namespace

double shrink_at(const std::vector<std::pair<double, double>>& curve, double seconds) {
  return curve_at({seconds}, curve)[0];
}

void slides_track(Value& document, const Slides& slides, const fs::path& movie, DraftIds& ids,
                  bool shrink_main) {
  Value hdr = capcut_hdr(document);
  Array* main = capcut_main_segments(document);
  if (shrink_main && main) {
    struct Keyed {
      Value* segment;
      KeyPoints scale, x, y;
    };
    std::vector<Keyed> keyed;
    for (Value& segment : *main) {
      const Value* target = segment.find("target_timerange");
      std::int64_t S = int_or_zero(target ? target->find("start") : nullptr);
      std::int64_t D = int_or_zero(target ? target->find("duration") : nullptr);
      double s0 = S / 1e6, s1 = (S + D) / 1e6;
      std::vector<double> breaks{s0};
      for (auto [t, amount] : slides.shrink)
        if (s0 < t && t < s1) breaks.push_back(t);
      breaks.push_back(s1);
      std::vector<double> p = curve_at(breaks, slides.shrink);
      double k0 = capcut_speaker_scale(p[0]);
      Value& clip = member(segment, "clip");
      member(clip, "scale") = Object{{"x", k0}, {"y", k0}};
      member(clip, "transform") = Object{{"x", 0.0}, {"y", -0.7 * p[0]}};
      member(segment, "uniform_scale") = Object{{"on", true}, {"value", 1.0}};
      bool moves =
          std::any_of(p.begin(), p.end(), [&](double v) { return std::fabs(v - p[0]) > 1e-9; });
      if (!moves) continue;
      const Value* source = segment.find("source_timerange");
      std::int64_t from = int_or_zero(source ? source->find("start") : nullptr);
      Keyed k{&segment, {}, {}, {}};
      for (std::size_t i = 0; i < breaks.size(); ++i) {
        std::int64_t R = round_away(breaks[i] * 1e6);
        std::int64_t at = from + std::clamp<std::int64_t>(R - S, 0, D);
        k.scale.emplace_back(at, capcut_speaker_scale(p[i]));
        k.x.emplace_back(at, 0.0);
        k.y.emplace_back(at, -0.7 * p[i]);
      }
      keyed.push_back(std::move(k));
    }
    for (Keyed& k : keyed)
      member(*k.segment, "common_keyframes") = common_keyframes(ids, k.scale, k.x, k.y);
  }

  double fps = std::max<std::uint32_t>(slides.fps, 1);
  std::int64_t length =
      round_away(static_cast<double>(slides.last_frame - slides.first_frame + 1) / fps * 1e6);
  std::int64_t at = round_away(static_cast<double>(slides.first_frame) / fps * 1e6);
  Value segment =
      capcut_layer_segment(document, ids, movie, 1080, 1920, length, false, 0, length, at, 1);
  segment.as_object()["hdr_settings"] = hdr;
  Array& tracks = capcut_tracks(document);
  tracks.insert(tracks.begin() + std::min<std::size_t>(1, tracks.size()),
                track_record(ids.next(), "video", Array{std::move(segment)}, 2, "Slides"));

  // Captions that come in while the slides show make room for them.
  for (Value& track : tracks) {
    const Value* type = track.find("type");
    if (!type || !type->is_string() || type->as_string() != "text") continue;
    Value& segments = member(track, "segments");
    if (!segments.is_array()) continue;
    for (Value& seg : segments.as_array()) {
      const Value* target = seg.find("target_timerange");
      double start = int_or_zero(target ? target->find("start") : nullptr) / 1e6;
      if (!(start >= slides.shown_from - 0.001 && start < slides.shown_to)) continue;
      Value& clip = member(seg, "clip");
      const Value* scale = clip.find("scale");
      double c = 0.62 * number_or(scale ? scale->find("x") : nullptr, 1.0);
      member(clip, "scale") = Object{{"x", c}, {"y", c}};
      member(member(clip, "transform"), "y") = -0.008333333333333304;
      Value& entries = member(seg, "common_keyframes");
      if (!entries.is_array()) continue;
      for (Value& entry : entries.as_array()) {
        Value& list = member(entry, "keyframe_list");
        if (!list.is_array()) continue;
        for (Value& point : list.as_array()) {
          const Value* values = point.find("values");
          if (!values || !values->is_array() || values->as_array().empty() ||
              !values->as_array()[0].is_number())
            continue;
          double v = number_or(&values->as_array()[0], 0.0);
          member(point, "values") = Array{Value(0.62 * v)};
        }
      }
    }
  }
}

void corner_tracks(Value& document, const Corner& corner, const fs::path& cutout,
                   const std::vector<fs::path>& item_paths, std::uint32_t source_width,
                   std::uint32_t source_height, DraftIds& ids) {
  Value hdr = capcut_hdr(document);
  bool turned = corner_canvas(document, source_width, source_height, corner.crop_x_permille);
  double W = turned ? 1080.0 : source_width, H = turned ? 1920.0 : source_height;
  std::int64_t T = int_or_zero(document.find("duration"));

  Array items;
  for (std::size_t i = 0; i < corner.items.size() && i < item_paths.size(); ++i) {
    const CornerItem& item = corner.items[i];
    Value segment = capcut_layer_segment(
        document, ids, item_paths[i], item.width, item.height,
        item.still ? kCapcutStillUs : item.duration + item.source_start, item.still,
        item.still ? 0 : item.source_start, item.duration, item.start, 1);
    double w = std::max<double>(item.width, 1), h = std::max<double>(item.height, 1);
    double r = std::max(W / w, H / h) / std::min(W / w, H / h);
    Value& clip = member(segment, "clip");
    member(clip, "scale") = Object{{"x", r}, {"y", r}};
    member(member(clip, "transform"), "x") = 0.0;
    segment.as_object()["hdr_settings"] = hdr;
    items.push_back(std::move(segment));
  }
  Array& tracks = capcut_tracks(document);
  tracks.insert(tracks.begin() + std::min<std::size_t>(1, tracks.size()),
                track_record(ids.next(), "video", std::move(items), 2, "B-roll"));

  Value speaker = capcut_layer_segment(document, ids, cutout, 1080, 1920, T, false, 0, T, 0, 2);
  speaker.as_object()["hdr_settings"] = hdr;
  Array& again = capcut_tracks(document);
  again.insert(again.begin() + std::min<std::size_t>(2, again.size()),
               track_record(ids.next(), "video", Array{std::move(speaker)}, 2, "Speaker cut-out"));
}

std::expected<void, std::string> overlay_tracks(Value& document,
                                                const std::vector<Overlay>& overlays,
                                                const fs::path& resources, DraftIds& ids) {
  for (const Overlay& overlay : overlays) {
    fs::path copy = resources / overlay.file_name;
    std::error_code ec;
    fs::copy_file(overlay.path, copy, fs::copy_options::overwrite_existing, ec);
    if (ec)
      return std::unexpected(
          fmt::format("copying {} into the draft: {}", overlay.label, ec.message()));

    Value segment;
    if (overlay.keys) {
      const Value* canvas = document.find("canvas_config");
      Size2 size{number_or(canvas ? canvas->find("width") : nullptr, 1080.0),
                 number_or(canvas ? canvas->find("height") : nullptr, 1920.0)};
      std::int64_t s = overlay.still ? 0 : overlay.source_start;
      segment = capcut_layer_segment(
          document, ids, copy, overlay.width, overlay.height,
          overlay.still ? kCapcutStillUs : overlay.duration + overlay.source_start, overlay.still,
          s, overlay.duration, overlay.start, overlay.render_index);
      std::vector<ItemKey> keys;
      for (const OverlayKey& k : *overlay.keys)
        keys.push_back({k.time, k.cx, k.cy, k.w, k.h, k.rotation, k.opacity});
      if (keys.empty())
        keys.push_back({0, overlay.frame_width * 0.5, overlay.frame_height * 0.5,
                        overlay.frame_width, overlay.frame_height, 0.0, 1.0});
      auto placed = transform_keys(
          keys, overlay.scale, overlay.x, overlay.y, {overlay.frame_width, overlay.frame_height},
          {static_cast<double>(overlay.width), static_cast<double>(overlay.height)}, size, s,
          overlay.duration);
      const CapcutKey& first = placed.front();
      bool uniform = std::fabs(first.scale_x - first.scale_y) <=
                     std::max(std::fabs(first.scale_x), 1e-9) * 0.001;
      Value& clip = member(segment, "clip");
      member(clip, "scale") = Object{{"x", first.scale_x}, {"y", first.scale_y}};
      member(clip, "transform") = Object{{"x", first.x}, {"y", first.y}};
      member(clip, "rotation") = first.rotation;
      member(clip, "alpha") = first.alpha;
      member(segment, "uniform_scale") = Object{{"on", uniform}, {"value", 1.0}};
      if (placed.size() >= 2) {
        Array entries;
        entries.push_back(common_keyframe_entry(ids, "KFTypePositionX", key_component(placed, 2)));
        entries.push_back(common_keyframe_entry(ids, "KFTypePositionY", key_component(placed, 3)));
        entries.push_back(common_keyframe_entry(ids, "KFTypeScaleX", key_component(placed, 0)));
        if (!uniform)
          entries.push_back(common_keyframe_entry(ids, "KFTypeScaleY", key_component(placed, 1)));
        entries.push_back(common_keyframe_entry(ids, "KFTypeRotation", key_component(placed, 4)));
        entries.push_back(
            common_keyframe_entry(ids, "KFTypeGlobalAlpha", key_component(placed, 5)));
        member(segment, "common_keyframes") = std::move(entries);
      }
    } else {
      segment =
          capcut_layer_segment(document, ids, copy, overlay.width, overlay.height, overlay.length,
                               false, 0, overlay.length, 0, overlay.render_index);
      Value& clip = member(segment, "clip");
      member(clip, "scale") = Object{{"x", overlay.scale}, {"y", overlay.scale}};
      member(clip, "transform") = Object{{"x", overlay.x}, {"y", overlay.y}};
    }
    capcut_tracks(document).push_back(
        track_record(ids.next(), "video", Array{std::move(segment)}, 2, overlay.label));
  }
  return {};
}

}  // namespace vx_jobs::capcut
