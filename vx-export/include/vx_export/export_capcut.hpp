#pragma once
// The CapCut draft of an export: CapCut found, the draft written into its
// drafts folder, and the outcome the user reads. A failure comes back as its
// reason so that the driver can make ProRes in its place.

#include <expected>
#include <filesystem>
#include <functional>
#include <string>
#include <vector>

#include "vx_sound/audio_mix_render.hpp"
#include "vx_export/capcut.hpp"
#include "vx_export/export.hpp"
#include "vx_media/sidecar.hpp"

namespace vx_jobs::export_ {

struct CapcutRequest {
  std::filesystem::path app = "/Applications/CapCut.app";
  std::filesystem::path drafts;
  capcut::Probes probes;
  capcut::DraftInput draft;  // everything but the detection
  // The captions were wanted in editor outputs but their picture could not
  // be drawn: the draft would not match the video.
  bool captions_picture_failed = false;
  bool editable_captions = false;
  bool has_animations = false;
  std::vector<std::string> editor_warnings;
  std::vector<std::string> overlay_warnings;
  // Makes the draft's companion files once CapCut was found, so that no
  // work is done for a draft that cannot be written; its failure is the
  // draft's.
  std::function<std::expected<void, std::string>(CapcutRequest&)> companions;
};

std::expected<ExportOutcome, std::string> capcut_export(CapcutRequest request);

// The draft's cover: the frame at `frame_pts` of the source, 480 wide.
bool grab_frame(const vx_media::sidecar::Sidecar& tools, const std::filesystem::path& out,
                std::int64_t frame_pts, const vx_core::schema::media::MediaInfo& media,
                const vx_media::sidecar::CancelToken* cancel);

// The sound of a layer video that goes into the draft; times in samples of
// the plan's source rate.
struct LayerSound {
  std::filesystem::path source;
  double in_s = 0;
  std::int64_t start = 0;
  std::int64_t length = 0;
  double volume_db = 0;
};

// Each layer sound as a WAV of its own in `folder`, as draft sounds; the
// first failure drops them all.
std::expected<std::vector<capcut::Sound>, std::string> capcut_layer_sounds(
    const vx_media::sidecar::Sidecar& tools, const std::vector<LayerSound>& sounds,
    std::uint32_t source_rate, const std::filesystem::path& folder,
    const vx_media::sidecar::CancelToken* cancel);

// The export's placed sound effects and voice-over takes written afresh
// into "capcut_sounds" and "capcut_voiceover" under `folder`, as draft
// sounds (times from samples of the plan's source rate); the first writer
// that fails ends it with its message.
std::expected<std::vector<capcut::Sound>, std::string> capcut_soundtrack(
    const vx_media::sidecar::Sidecar& tools, const audio_mix::MixOptions& chosen,
    std::uint32_t source_rate, const std::filesystem::path& folder,
    const vx_media::sidecar::CancelToken* cancel);

// One volume per keep: the main level times the keep's own factor where the
// list reaches it.
std::vector<float> main_clip_volumes(float level, const std::vector<float>& factors,
                                     std::size_t keeps);

}  // namespace vx_jobs::export_
