#pragma once
// Pictures that change from frame to frame in ways a filter graph does not
// express, drawn one frame at a time into alpha videos of the job's
// "animate" folder: keyframed and animated layer items, and the black cover
// that carries the main clip's fades and reveals. Each render becomes a
// full-frame layer item over the span it covers; a file whose inputs did not
// change is used again rather than drawn again.

#include <array>
#include <cstdint>
#include <expected>
#include <filesystem>
#include <functional>
#include <map>
#include <optional>
#include <span>
#include <string>
#include <utility>
#include <vector>

#include "vx_animate/animate.hpp"
#include "vx_animate/state.hpp"
#include "vx_color/params.hpp"
#include "vx_layers/animate.hpp"
#include "vx_media/sidecar.hpp"
#include "vx_motion/animate.hpp"
#include "vx_render/layers.hpp"
#include "vx_render/masks.hpp"

namespace vx_core::schema::plan {
struct EditPlan;
}
namespace vx_jobs::layers {
struct Layers;
}

namespace vx_jobs::animate {

// What every render of one export shares.
struct KeyedCtx {
  const vx_media::sidecar::Sidecar* sidecar = nullptr;
  std::filesystem::path dir;  // the job's folder; renders go into its "animate"
  std::uint32_t width = 0;
  std::uint32_t height = 0;
  std::array<std::int64_t, 2> fps{30, 1};
  std::uint32_t grid_rate = 1;  // positions a second of keyframes and item lengths
  const vx_media::sidecar::CancelToken* cancel = nullptr;
};

// The keyed look of a picture at one frame.
struct KeyedFrame {
  std::optional<vx_color::Params> grade;
  std::optional<vx_render::masks::Mask> mask;
  vx_motion::animate::ItemGeometry geometry;
  double crop_l = 0;  // fractions of the picture cut away at each side
  double crop_t = 0;
  double crop_r = 0;
  double crop_b = 0;
};
// A crop, a mask or a grade that changes colours.
bool has_effects(const KeyedFrame& frame);

// The keyed look of an item at a position counted in `grid_rate` units from
// its start.
using KeyedSource = std::function<KeyedFrame(std::int64_t)>;

// The 33-point tables of the grades a frame writer has baked, by grade.
using GradeCache = std::map<std::string, std::vector<float>>;

// The frame's grade, crop and mask applied to one RGBA picture in place.
void apply_style(std::span<std::uint8_t> pixels, std::uint32_t width, std::uint32_t height,
                 const KeyedFrame& frame, GradeCache& grades);

// The frame's bytes appended to a text that becomes a render's key.
void hash_keyed_frame(const KeyedFrame& frame, std::string& fed);

// The ffmpeg arguments that store raw RGBA frames of the canvas from
// standard input as an alpha ProRes file at `part`.
std::vector<std::string> encoder_args(const KeyedCtx& ctx, const std::filesystem::path& part);

// The layer item keyframed by `keyed` (sampled once an output frame) and
// animated by `animation`, drawn over the whole canvas; the item itself
// when nothing moves it.
std::expected<vx_render::layers::Item, std::string> layer_item_keyed(
    const KeyedCtx& ctx, const vx_animate::Animation& animation, const KeyedSource* keyed,
    const vx_render::layers::Item& item);

// The caption strip that `strip_args` make ffmpeg draw (raw RGBA frames of
// strip_width by strip_height on standard output) placed at one geometry per
// output frame, over [0, duration) seconds.
std::expected<vx_render::layers::Item, std::string> captions_keyed(
    const KeyedCtx& ctx, const std::vector<std::string>& strip_args, std::uint32_t strip_width,
    std::uint32_t strip_height, const std::vector<vx_motion::animate::ItemGeometry>& geometries,
    double duration);

// Main states whose opacity or reveal lets the cover show.
std::vector<TimedState> covering_states(const std::vector<TimedState>& states);

// The black covers over the main video where its states fade or reveal it,
// one per run of consecutive frames.
std::expected<std::vector<vx_render::layers::Item>, std::string> main_cover(
    const KeyedCtx& ctx, const std::vector<TimedState>& states);

// The main clips' opacity keyframes multiplied into the states, one output
// frame at a time: (position on the output grid, keep index).
void keyed_opacity(const layers::Layers& doc, const vx_core::schema::plan::EditPlan& plan,
                   const std::vector<std::pair<std::int64_t, std::size_t>>& frames,
                   std::vector<TimedState>& states);

}  // namespace vx_jobs::animate
