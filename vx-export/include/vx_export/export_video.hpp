#pragma once
// The rendered videos of an export: what every kind shares (the edit's
// sound, the frame list, the burned-in captions), the render of one kind
// into the export folder, the smart render's refusals and its ProRes
// stand-in, and the outcome a verified render gives.

#include <cstdint>
#include <expected>
#include <filesystem>
#include <functional>
#include <memory>
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <vector>

#include "vx_export/export_audio.hpp"
#include "vx_export/export_cutout.hpp"
#include "vx_export/export_driver.hpp"
#include "vx_export/export_layers.hpp"
#include "vx_export/export_main_animation.hpp"
#include "vx_export/export_zoom.hpp"
#include "vx_render/request.hpp"

namespace vx_jobs::export_ {

// What rules out copying the source's pictures as they are.
struct SmartCheck {
  bool originals_timeline = false;  // combined from several recordings
  bool layers_drawn = false;
  bool merged_or_photos = false;
  bool colour_adjusted = false;
  bool portrait_blur = false;
  bool animated = false;
};
// The first reason a smart render is refused, or none.
std::optional<std::string> smart_refusal(const SmartCheck& check,
                                         std::span<const vx_core::schema::plan::Keep> keeps);

// "{prefix}{description} · {frames} frames, verified." with the render's
// notes as warnings and its file as the path.
ExportOutcome verified_outcome(ExportKind kind, vx_render::video::Rendered rendered,
                               std::string_view prefix, std::optional<ExportKind> fallback);

// The outcome of a corner render: its file with "{description} · Green
// Screen · {frames} frames, verified.", or its error.
ExportOutcome corner_outcome(
    const std::expected<vx_render::video::Rendered, std::string>& rendered, ExportKind kind);
// Whether the kind takes the corner render when the request has a layout.
bool takes_corner(ExportKind kind);

// The renderer's packed output choice for a video kind; the HEVC social
// file keeps HDR only when asked and no look is drawn over it.
std::uint32_t render_choice(ExportKind kind, const ExportRequest& request, bool look_drawn);

// The final path of one output in the export folder, never an existing file.
std::expected<std::filesystem::path, std::string> output_path(const ExportRequest& request,
                                                              const std::filesystem::path& source,
                                                              std::string_view mode,
                                                              std::string_view extension);

// A smart render of the edit into the given file, reporting its fraction.
using SmartRender = std::function<std::expected<vx_render::video::Rendered, std::string>(
    const vx_render::video::RenderRequest& request)>;

// What the rendered kinds of one export share.
struct VideoInputs {
  AudioInput audio;  // the source, the plan, the runner and the cancel token
  ExportRequest request;
  std::filesystem::path work;  // the export's work folder
  std::vector<vx_render::video::ClipColor> clip_colours;
  std::optional<vx_render::video::Subtitles> captions;
  std::optional<vx_render::video::Explainer> explainer;  // the slides beside the talking head
  SmartCheck smart;
  std::optional<std::string> look_name;  // the look or reel drawn over the picture
  // The source's frame timestamps, and the frame index a smart render reads.
  std::function<std::expected<std::vector<std::int64_t>, std::string>()> frames;
  std::function<std::expected<void, std::string>()> frame_index;
  SmartRender smart_render;  // none: there is no smart renderer here
  MakeLayers layers;         // what every kind draws over its picture
  // The portrait effect's masks, made with the shared inputs: none when the
  // effect is off; an error text is a social warning and the videos go
  // without the effect.
  std::function<std::expected<std::optional<vx_render::video::Portrait>, std::string>()> portrait;
  // How the main video moves, which the masks of the captions behind the
  // speaker follow (the zoom comes from the zoom plans made here).
  std::optional<Movement> behind_movement;
  std::vector<std::string> social_warnings;
  std::vector<std::string> general_warnings;
  // The job's animations may flash: each social file is checked for it.
  bool may_flash = false;
  MainStates main_states;  // the main clips' animation; none when nothing animates them
  ExportProgress progress;  // the sound's start is reported for every kind
};

// Renders the video kinds one by one; the shared inputs are made when the
// first kind asks for them.
class VideoExports {
 public:
  explicit VideoExports(VideoInputs inputs) : in_(std::move(inputs)) {}
  ExportOutcome make(ExportKind kind, const Fraction& progress);
  std::filesystem::path audio_path() const { return in_.work / "final_audio.wav"; }

 private:
  void prepare();
  std::expected<vx_render::video::Rendered, std::string> render(ExportKind as,
                                                                const std::filesystem::path& output,
                                                                const Fraction& progress) const;
  ExportOutcome smart(const std::filesystem::path& output, const Fraction& progress);
  // The speaker-in-corner render of a kind that takes it.
  ExportOutcome corner(ExportKind kind, const std::filesystem::path& output,
                       const Fraction& progress) const;
  vx_render::video::RenderRequest request_for(ExportKind as, const std::filesystem::path& output,
                                              const Fraction& progress) const;

  VideoInputs in_;
  bool prepared_ = false;
  std::optional<std::string> audio_error_;
  std::int64_t audio_frames_ = 0;
  vx_render::audio::SampleFormat format_ = vx_render::audio::SampleFormat::S24;
  std::vector<std::int64_t> frame_pts_;
  std::optional<vx_render::layers::Layers> layers_;
  std::optional<std::string> layers_error_;  // fails every kind before anything is written
  std::optional<vx_render::video::Portrait> portrait_;
  ZoomPlans zooms_;                          // made once, after the frame list
};

}  // namespace vx_jobs::export_
