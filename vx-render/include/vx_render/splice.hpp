#pragma once
// Output frame numbering of an edit and rendering a range of its output
// frames into a piece that joins others by stream copy.

#include <cstdint>
#include <expected>
#include <filesystem>
#include <functional>
#include <map>
#include <optional>
#include <string>
#include <vector>

#include "vx_core/schema/media.hpp"
#include "vx_core/schema/plan.hpp"
#include "vx_media/concat.hpp"
#include "vx_media/sidecar.hpp"
#include "vx_render/error.hpp"
#include "vx_render/orientation.hpp"
#include "vx_render/packets.hpp"
#include "vx_render/transitions.hpp"

namespace vx_render::splice {

using transitions::Transition;
using vx_core::schema::media::MediaInfo;
using vx_core::schema::plan::EditPlan;

// Source frame time → output frame number, for the frames inside keeps.
std::map<std::int64_t, std::uint64_t> output_index(const EditPlan& plan,
                                                   const std::vector<std::int64_t>& frames);

// A transition as drawn: the output frames [start, end) it covers.
struct DrawnTransition {
  Transition transition;
  std::uint64_t start = 0;
  std::uint64_t end = 0;
  friend bool operator==(const DrawnTransition&, const DrawnTransition&) = default;
};

std::vector<DrawnTransition> drawn(const EditPlan& plan, const std::vector<std::int64_t>& frames,
                                   const std::vector<Transition>& transitions);

// A tick count as a concat list's time: seconds with exactly six decimals.
std::string concat_time(std::int64_t ticks, std::int64_t num, std::int64_t den);

// One entry of a join list; `outpoint` is already a concat time.
using ConcatEntry = vx_media::concat::Entry;

// The text of a join list (see vx_media/concat.hpp); the refusal of a path
// the list cannot carry names the entry.
std::expected<std::string, RenderError> concat_list(const std::vector<ConcatEntry>& entries);

// Draws the transitions that touch a range into the range's work folder and
// rewrites its colour chain to show them; `seek` is the input's start when
// the input is seeked.
using TransitionDrawer = std::function<std::expected<std::string, RenderError>(
    const std::vector<Transition>& touching, const std::string& chain,
    const std::string& matrix_hint, const std::filesystem::path& work, std::optional<double> seek)>;

struct RangeInputs {
  const vx_media::sidecar::Sidecar* runner = nullptr;
  MediaInfo media;
  EditPlan plan;
  std::vector<std::int64_t> frames;
  std::vector<Transition> transitions;
  const vx_media::sidecar::CancelToken* cancel = nullptr;
  video::ToneMapping tone;  // for HDR sources
  TransitionDrawer draw;    // needed when transitions touch a range
  // Threads of the range's encoder; 0 leaves the count to the encoder, which
  // sizes itself to the whole machine. Ranges rendered side by side share
  // the cores instead.
  int encoder_threads = 0;
};

// The graph file and the ffmpeg arguments of one range.
struct RangeRun {
  std::string graph;
  std::vector<std::string> args;
  std::optional<double> seek;
  std::vector<Transition> touching;
};

// The video encoder settings every range is written with, after
// "-frames:v": the preview's encoder, the source's time base kept and every
// frame time passed through. A plain whole-edit pass that uses them encodes
// exactly as the ranges do.
std::expected<std::vector<std::string>, RenderError> range_encoder_args(const MediaInfo& media,
                                                                        double seconds);

std::expected<RangeRun, RenderError> range_run(const RangeInputs& in,
                                               const std::vector<std::int64_t>& times,
                                               std::uint64_t start, std::uint64_t end,
                                               std::int64_t timescale,
                                               const std::filesystem::path& out,
                                               const std::filesystem::path& work);

// Renders output frames [start, end) of the edit into `out`: exactly that many
// frames, times from 0, the given track timescale and no audio.
std::expected<void, RenderError> render_range(const RangeInputs& in,
                                              const std::vector<std::int64_t>& times,
                                              std::uint64_t start, std::uint64_t end,
                                              std::int64_t timescale,
                                              const std::filesystem::path& out,
                                              const std::filesystem::path& work);

// Output frames [start, end).
using Span = std::pair<std::uint64_t, std::uint64_t>;

// The spans drawn differently by two transition lists of one plan: each
// drawn transition without an equal in the other list, sorted, not merged.
std::vector<Span> changed_frames(const EditPlan& plan, const std::vector<std::int64_t>& frames,
                                 const std::vector<Transition>& old_list,
                                 const std::vector<Transition>& new_list);

// The spans widened to whole GOPs of a preview (its key packet positions and
// packet count), sorted and merged where they touch.
std::vector<Span> segments(const std::vector<Span>& spans, const std::vector<std::uint64_t>& keys,
                           std::uint64_t total);

struct SpliceArgs {
  const vx_media::sidecar::Sidecar* runner = nullptr;
  MediaInfo media;
  EditPlan plan;  // unchanged since the base preview
  std::vector<std::int64_t> frames;
  std::vector<Transition> transitions;  // the new ones
  std::filesystem::path base;           // read only
  std::vector<Span> spans;
  std::filesystem::path output;  // must not exist
  std::filesystem::path work;
  std::function<void(float)> progress;
  const vx_media::sidecar::CancelToken* cancel = nullptr;
  video::ToneMapping tone;
  TransitionDrawer draw;
};

struct Spliced {
  std::vector<Span> spans;  // re-rendered, GOP-aligned
  std::uint64_t rendered = 0;
  std::uint64_t frames = 0;
};

// The join list of a splice: the base preview's untouched stretches and the
// re-rendered segments "segment_{i}.mp4" of `work`, in output order.
std::expected<std::string, RenderError> splice_list(const std::filesystem::path& base,
                                                    const Packets& base_packets,
                                                    const std::vector<Span>& spans,
                                                    const std::filesystem::path& work);

// A new preview made from an earlier one of the same plan by rendering only
// the GOPs whose frames changed and joining by stream copy; checked frame
// time by frame time and decoded in full before it takes the output's name.
std::expected<Spliced, RenderError> splice(const SpliceArgs& args);

// Why a joined file may not stand in for its base preview, if it may not.
std::expected<void, std::string> check_spliced(const vx_media::sidecar::Sidecar& runner,
                                               const std::filesystem::path& joined,
                                               const std::filesystem::path& base,
                                               const Packets& base_packets);

}  // namespace vx_render::splice
