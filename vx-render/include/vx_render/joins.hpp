#pragma once
// The transitions at the joins of an edit: which source frames they draw
// with, their frames drawn ahead of the main render by one ffmpeg run into a
// lossless file that already carries the output times, and the overlay that
// shows that file during each transition's window.

#include <cstdint>
#include <expected>
#include <filesystem>
#include <optional>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "vx_core/schema/media.hpp"
#include "vx_core/schema/plan.hpp"
#include "vx_media/sidecar.hpp"
#include "vx_render/error.hpp"
#include "vx_render/request.hpp"
#include "vx_render/splice.hpp"
#include "vx_render/transitions.hpp"

namespace vx_render::transitions {

// One transition that can be drawn, with the frame counts it really uses.
struct SourceFrames {
  Transition transition;
  std::vector<std::int64_t> a;  // the last frames of keep `join`
  std::vector<std::int64_t> b;  // the first frames of keep `join` + 1
};

// The transitions that can be drawn, in list order: none across a gap, none
// past the last keep, and a keep shared by the joins at both its ends gives
// each half of its frames.
std::vector<SourceFrames> source_frames(const vx_core::schema::plan::EditPlan& plan,
                                        const std::vector<std::int64_t>& frames,
                                        const std::vector<Transition>& transitions);

// The drawn transitions of one render.
struct Prepared {
  std::filesystem::path file;                      // "transitions.nut" in the work folder
  std::vector<std::pair<double, double>> windows;  // output seconds each transition shows
  std::string_view matrix;                         // "bt601" or "bt709"
  std::string_view range;                          // "tv" or "pc"

  // Lays the drawn frames over the pad `input` into `output` (labels without
  // brackets); `file` is already escaped for a filter option.
  std::string overlay(const std::string& file, const std::string& input,
                      const std::string& output) const;
};

// The drawing run before it runs: its graph, the frames it writes and what
// the overlay needs.
struct Drawing {
  std::string graph;
  std::uint64_t frames = 0;
  std::vector<std::pair<double, double>> windows;
  std::string_view matrix;
  std::string_view range;
};

// `chain` is the render's colour chain from "[cat]"; "bt601" in
// `matrix_hint` marks a BT.601 source. Nothing when no transition can be
// drawn.
std::expected<std::optional<Drawing>, RenderError> drawing(
    const vx_core::schema::media::MediaInfo& media, const vx_core::schema::plan::EditPlan& plan,
    const std::vector<std::int64_t>& frames, const std::vector<Transition>& transitions,
    const std::string& chain, const std::string& matrix_hint);

// Draws the transitions into "transitions.nut" in `work`. With `seek` the
// source is opened at that second and only the drawn frames are decoded.
std::expected<std::optional<Prepared>, RenderError> prepare_in(
    const vx_media::sidecar::Sidecar& tools, const vx_core::schema::media::MediaInfo& media,
    const vx_core::schema::plan::EditPlan& plan, const std::vector<std::int64_t>& frames,
    const std::vector<Transition>& transitions, const std::string& chain,
    const std::string& matrix_hint, const std::filesystem::path& work,
    std::optional<double> seek = std::nullopt,
    const vx_media::sidecar::CancelToken* cancel = nullptr);

// Refuses more than three flashing transitions within any one second, for
// viewers sensitive to flashing light.
std::expected<void, std::string> flash_safe(std::vector<double> times);

// The drawing as the render graph's and the range render's hooks. The
// arguments are borrowed for as long as the hook is used.
video::DrawTransitions render_drawer(const vx_media::sidecar::Sidecar& tools,
                                     const vx_core::schema::media::MediaInfo& media,
                                     const vx_core::schema::plan::EditPlan& plan,
                                     const std::vector<std::int64_t>& frames,
                                     const std::vector<Transition>& transitions,
                                     const vx_media::sidecar::CancelToken* cancel);
splice::TransitionDrawer range_drawer(const vx_media::sidecar::Sidecar& tools,
                                      const vx_core::schema::media::MediaInfo& media,
                                      const vx_core::schema::plan::EditPlan& plan,
                                      const std::vector<std::int64_t>& frames,
                                      const vx_media::sidecar::CancelToken* cancel);

}  // namespace vx_render::transitions
