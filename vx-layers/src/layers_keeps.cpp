#include "vx_layers/layers_keeps.hpp"

#include <algorithm>
#include <array>
#include <cmath>

namespace vx_jobs::layers {

namespace {

bool keeps_natural(const transform::Place& p) {
  const double turn = std::fmod(p.rotation_deg, 360.0);
  return std::abs(p.x - 0.5) <= 1e-9 && std::abs(p.y - 0.5) <= 1e-9 &&
         std::abs(p.scale - 1) <= 1e-9 &&
         (std::abs(turn) <= 1e-9 || std::abs(std::abs(turn) - 360) <= 1e-9);
}

// The keys that change the picture itself: place, mask, grade and crop.
constexpr std::array<std::string_view, 19> kKeepsDrawnProps = {
    "x",           "y",        "scale",    "rotation",      "mask_x",
    "mask_y",      "mask_w",   "mask_h",   "mask_rotation", "mask_feather",
    "mask_corner", "exposure", "contrast", "saturation",    "temperature",
    "crop_l",      "crop_t",   "crop_r",   "crop_b"};

}  // namespace

std::optional<transform::Place> main_place_of(const Layers& doc, std::int64_t start,
                                              std::int64_t end) {
  std::optional<transform::Place> place;
  if (const ClipPlace* clip = clip_place_of(doc, start, end))
    place = clip->place;
  else if (auto own = doc.places.find("main"); own != doc.places.end())
    place = own->second;
  if (place && keeps_natural(*place)) place.reset();
  return place;
}

std::vector<std::optional<transform::Place>> keep_places(const Layers& doc,
                                                         std::span<const Keep> keeps) {
  std::vector<std::optional<transform::Place>> out;
  for (const Keep& k : keeps) out.push_back(main_place_of(doc, k.a_in.value, k.a_out.value));
  return out;
}

std::vector<std::optional<transform::Place>> main_places(const Layers& doc, const EditPlan& plan) {
  return keep_places(doc, plan.keeps);
}

std::vector<float> clip_gains(const Layers& doc, const EditPlan& plan) {
  return keep_gains(doc, plan.keeps);
}

std::vector<std::optional<std::pair<vx_animate::keyframes::Track, float>>> clip_keys(
    const Layers& doc, const EditPlan& plan) {
  return keep_volume_keys(doc, plan.keeps, main_gain(doc));
}

std::vector<std::string> keep_looks(const Layers& doc, const EditPlan& plan,
                                    std::string_view default_look) {
  return keep_look_names(doc, plan.keeps, default_look);
}

bool clip_drawn(const Tracks& keyframes) {
  for (const auto& [prop, track] : keyframes) {
    if (track.keys.empty()) continue;
    if (std::find(kKeepsDrawnProps.begin(), kKeepsDrawnProps.end(), prop) != kKeepsDrawnProps.end())
      return true;
  }
  return false;
}

std::vector<KeyedClip> keyed_keeps(const Layers& doc, const EditPlan& plan) {
  const auto starts = plan.output_starts();
  std::vector<KeyedClip> out;
  for (std::size_t i = 0; i < plan.keeps.size() && i < starts.size(); ++i) {
    const std::int64_t a = plan.keeps[i].a_in.value, b = plan.keeps[i].a_out.value;
    const ClipKeyframes* keys = clip_keyframes_of(doc, a, b);
    if (!keys || !clip_drawn(keys->keyframes)) continue;
    out.push_back(KeyedClip{i, starts[i], b - a, a, keys->keyframes, main_place_of(doc, a, b)});
  }
  return out;
}

KeyedMain KeyedMain::of(const Layers& doc, const EditPlan& plan) {
  return KeyedMain{keyed_keeps(doc, plan), plan.source_rate.get()};
}

}  // namespace vx_jobs::layers
