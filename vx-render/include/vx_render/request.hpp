#pragma once
// One render as its callers describe it, its kinds, the packed output choice
// and its result. The request borrows everything; nothing in it belongs to
// the driver.

#include <array>
#include <cstdint>
#include <expected>
#include <filesystem>
#include <functional>
#include <optional>
#include <string>
#include <vector>

#include "vx_core/schema/media.hpp"
#include "vx_core/schema/plan.hpp"
#include "vx_media/sidecar.hpp"
#include "vx_render/captions.hpp"
#include "vx_render/color_chain.hpp"
#include "vx_render/error.hpp"
#include "vx_render/filters.hpp"
#include "vx_render/framing.hpp"
#include "vx_render/kept_frames.hpp"
#include "vx_render/layers.hpp"
#include "vx_render/orientation.hpp"
#include "vx_render/placement.hpp"
#include "vx_render/portrait.hpp"
#include "vx_render/transitions.hpp"
#include "vx_render/zoom.hpp"

namespace vx_render::video {

using vx_core::schema::media::MediaInfo;
using vx_core::schema::media::VideoInfo;
using vx_core::schema::plan::EditPlan;

enum class RenderKind : std::uint8_t {
  Social = 0,
  SocialHdr = 1,  // social, keeping HDR
  ProRes = 2,
  SourceCodec = 3,
  Preview = 5,
};

bool is_social(RenderKind kind);
bool is_file_kind(RenderKind kind);

// The packed output choice: bits 0..15 the social crop in thousandths,
// bits 16..23 HEVC, bits 24..31 the kind.
struct Choice {
  std::uint16_t crop_permille = 0;  // clamped to 1000
  bool hevc = false;
  RenderKind kind = RenderKind::Social;
};
Choice unpack_choice(std::uint32_t choice);
std::uint32_t pack_choice(const Choice& choice);

enum class HdrClass { Sdr, Pq, Hlg };
// By the transfer's name first, then by the probed HDR kind.
HdrClass hdr_class(const VideoInfo& video);

// Transitions drawn into a file of the work folder by their own ffmpeg run,
// and how that file is laid over a stream.
struct DrawnTransitions {
  std::filesystem::path file;
  TransitionOverlay overlay;
};
// Given the colour chain from "[cat]", the scale options that tell the
// source's matrix and the work folder; nothing when no transition needed
// drawing.
using DrawTransitions = std::function<std::expected<std::optional<DrawnTransitions>, RenderError>(
    const std::string& colour_chain, const std::string& matrix_hint,
    const std::filesystem::path& work_dir)>;

// How the prepared layers are laid over the source as stored (file kinds).
struct LayerOnto {
  std::size_t first_input = 0;
  std::uint32_t width = 0;
  std::uint32_t height = 0;
  std::int32_t rotation = 0;
  std::string pix_fmt;
  std::string matrix;  // "bt601", "bt709" or "bt2020"
  double seconds = 0;
  std::string tags;                          // the source's colour tags as one setparams filter
  std::optional<std::filesystem::path> lut;  // SDR to the source's HDR transfer
};

// The layers of a render once prepared (drawn into group videos where there
// are many): their ffmpeg inputs and the chains that lay them over a stream.
// The groups are under the style, under the captions and on top.
struct PreparedLayers {
  std::vector<std::string> input_args;  // every group's inputs, in stacking order
  std::array<std::size_t, 3> inputs{};  // how many inputs each group takes
  // Lays every item over "[lyin]" into "[v]".
  std::function<std::string(const LayerOnto&)> onto_stored;
  // One group's chain in the social chain, its labels prefixed, in the
  // colour mode the driver chose for the output.
  std::function<std::string(std::size_t group, std::size_t first_input, const std::string& prefix,
                            const layers::GroupMode& mode)>
      group_on;
};
// Given the work folder, the source's frame rate and the render's length.
using PrepareLayers = std::function<std::expected<PreparedLayers, RenderError>(
    const std::filesystem::path& work_dir, std::int64_t rate_num, std::int64_t rate_den,
    double seconds)>;

// The explainer overlay: the slide layer (a video with alpha) and the place
// of the talking head beside it.
struct Explainer {
  std::filesystem::path video;
  ExplainerPlace place;
};

struct RenderRequest {
  std::vector<ClipColor> clip_colors;
  std::vector<std::int64_t> frame_pts;  // every source frame, ascending
  std::filesystem::path audio;          // the edit's audio, WAV at the plan's rate
  std::string audio_codec;              // what the file kinds must carry (copied)
  std::filesystem::path output;
  std::filesystem::path work_dir;
  std::function<void(float)> progress;
  std::int64_t audio_samples = 0;
  const vx_media::sidecar::CancelToken* cancel = nullptr;
  std::optional<Subtitles> subtitles;
  std::optional<Originals> originals;
  const vx_media::sidecar::Sidecar* sidecar = nullptr;
  MediaInfo media;
  EditPlan plan;
  std::uint32_t choice = 0;
  OutFrame frame;
  bool blank_picture = false;
  ToneMapping tone;  // for HDR sources rendered in SDR
  // SDR pictures and captions lifted into an HDR source's transfer.
  FromSdrLut from_sdr_lut;
  std::optional<Motion> motion;  // keyframe zooms
  std::optional<std::vector<BlurSample>> motion_blur;
  std::optional<Portrait> portrait;
  std::optional<Explainer> explainer;
  std::optional<std::vector<MainPlace>> main_place;
  std::vector<vx_render::transitions::Transition> transitions;
  DrawTransitions draw_transitions;  // draws `transitions`; unset: drawn at the joins
  PrepareLayers layers;              // set when a layer group has items
};

struct Rendered {
  std::filesystem::path path;
  std::string encoder_label;
  std::vector<std::string> notes;
  std::uint64_t frames = 0;
  std::int64_t audio_samples = 0;
};

}  // namespace vx_render::video
