#pragma once
// What a render asks of the layers document for each kept clip of the main
// video: its gain and volume keys, its place, its look, and the clips whose
// keys move the picture so that the application draws them itself.

#include <cstdint>
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <vector>

#include "vx_layers/layers_lists.hpp"
#include "vx_layers/layers_time.hpp"
#include "vx_jobs/transform.hpp"

namespace vx_jobs::layers {

// The main video's place over a source range: its clip's place, else the
// video's own ("main" of `places`); none when that is the natural place.
std::optional<transform::Place> main_place_of(const Layers& doc, std::int64_t start,
                                              std::int64_t end);
std::vector<std::optional<transform::Place>> keep_places(const Layers& doc,
                                                         std::span<const Keep> keeps);
std::vector<std::optional<transform::Place>> main_places(const Layers& doc, const EditPlan& plan);
std::vector<float> clip_gains(const Layers& doc, const EditPlan& plan);
std::vector<std::optional<std::pair<vx_animate::keyframes::Track, float>>> clip_keys(
    const Layers& doc, const EditPlan& plan);
std::vector<std::string> keep_looks(const Layers& doc, const EditPlan& plan,
                                    std::string_view default_look);

// Whether a clip's keys move, turn, mask, grade or crop its picture;
// opacity and volume alone do not.
bool clip_drawn(const Tracks& keyframes);

// One kept clip whose keys the application draws.
struct KeyedClip {
  std::size_t keep = 0;
  std::int64_t start = 0;  // on the output
  std::int64_t len = 0;
  std::int64_t a_in = 0;
  Tracks keyframes;
  std::optional<transform::Place> place;
  friend bool operator==(const KeyedClip&, const KeyedClip&) = default;
};
// The drawn clips in keep order, each with the index of its keep among all.
std::vector<KeyedClip> keyed_keeps(const Layers& doc, const EditPlan& plan);
struct KeyedMain {
  std::vector<KeyedClip> clips;
  std::uint32_t rate = 0;
  static KeyedMain of(const Layers& doc, const EditPlan& plan);
  friend bool operator==(const KeyedMain&, const KeyedMain&) = default;
};

}  // namespace vx_jobs::layers
