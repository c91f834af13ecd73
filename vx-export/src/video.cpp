#include <fmt/format.h>

#include <algorithm>

#include "vx_core/files.hpp"
#include "vx_core/timing.hpp"
#include "vx_export/export_flash.hpp"
#include "vx_export/export_kinds.hpp"
#include "vx_export/export_looks.hpp"
#include "vx_export/export_video.hpp"
#include "vx_render/driver.hpp"
#include "vx_render/layers_render.hpp"
#include "vx_render/output.hpp"

namespace vx_jobs::export_ {

namespace fs = std::filesystem;
namespace video = vx_render::video;

namespace {

bool is_social(ExportKind kind) {
  return kind == ExportKind::Social || kind == ExportKind::SocialHevc;
}

// Halves of one kind's fraction: a smart render fills the first, the ProRes
// file that stands in for it the second.
Fraction half(const Fraction& progress, double offset) {
  return [progress, offset](double p) {
    if (progress) progress(p * 0.5 + offset);
  };
}

constexpr std::string_view kNoSmartRenderer = "there's no smart renderer on this system";

}  // namespace

std::optional<std::string> smart_refusal(const SmartCheck& check,
                                         std::span<const vx_core::schema::plan::Keep> keeps) {
  if (check.originals_timeline)
    return "this project is made of several videos, so there's no single source to copy";
  if (check.layers_drawn)
    return "the timeline layers are drawn over the picture, so nothing can be copied";
  if (check.merged_or_photos)
    return "merged clips or photos are drawn on the picture, so the source can't be copied as it "
           "is";
  if (check.colour_adjusted)
    return "the clips have colour adjustments, so the source can't be copied as it is";
  if (check.portrait_blur)
    return "portrait blur is drawn on the picture, so the source can't be copied as it is";
  if (check.animated) return "the clips are animated, so the source can't be copied as it is";
  for (std::size_t i = 1; i < keeps.size(); ++i)
    if (keeps[i].a_in.value < keeps[i - 1].a_out.value)
      return "the clips are in a new order, so the source can't be copied straight through";
  return std::nullopt;
}

ExportOutcome verified_outcome(ExportKind kind, video::Rendered rendered, std::string_view prefix,
                               std::optional<ExportKind> fallback) {
  return ExportOutcome{kind,
                       true,
                       std::move(rendered.path),
                       fmt::format("{}{} \xC2\xB7 {} frames, verified.", prefix,
                                   rendered.encoder_label, rendered.frames),
                       std::move(rendered.notes),
                       fallback};
}

std::uint32_t render_choice(ExportKind kind, const ExportRequest& request, bool look_drawn) {
  video::Choice choice;
  choice.crop_permille = std::min<std::uint16_t>(request.social_crop_permille, 1000);
  switch (kind) {
    case ExportKind::Social:
      choice.kind = video::RenderKind::Social;
      break;
    case ExportKind::SocialHevc:
      choice.hevc = true;
      choice.kind = request.keep_hdr && !look_drawn ? video::RenderKind::SocialHdr
                                                    : video::RenderKind::Social;
      break;
    case ExportKind::SourceCodec:
      choice.kind = video::RenderKind::SourceCodec;
      break;
    default:
      choice.kind = video::RenderKind::ProRes;
      break;
  }
  return video::pack_choice(choice);
}

std::expected<fs::path, std::string> output_path(const ExportRequest& request,
                                                 const fs::path& source, std::string_view mode,
                                                 std::string_view extension) {
  auto path = vx_render::output::unique_named_path(
      request.folder, source, output_base(request.naming(), source, mode), extension);
  if (!path) return std::unexpected(path.error().message());
  return *path;
}

void VideoExports::prepare() {
  prepared_ = true;
  if (in_.layers) {
    auto drawn = in_.layers();
    if (!drawn) {
      layers_error_ = std::move(drawn.error());
      return;
    }
    // Layers left out still say so; with nothing left there are no layers.
    if (*drawn)
      in_.general_warnings.insert(in_.general_warnings.end(), (*drawn)->warnings.begin(),
                                  (*drawn)->warnings.end());
    if (*drawn && (*drawn)->captions_moved && in_.captions)
      in_.captions->placement = video::CaptionPlacement::NotDrawn;
    if (*drawn && (*drawn)->layers.all().empty()) drawn->reset();
    if (*drawn) {
      in_.smart.layers_drawn = true;
      in_.smart.merged_or_photos = in_.smart.merged_or_photos || (*drawn)->merged;
      layers_ = std::move((*drawn)->layers);
    }
  }
  if (auto made = vx_core::files::create_folders(in_.work); !made) {
    audio_error_ = made.error().detail;
    return;
  }
  format_ = source_sample_format(*in_.audio.runner, in_.audio.media);
  auto frames =
      export_audio(in_.audio, audio_path(), format_, in_.progress, video_kinds(in_.request.kinds));
  if (frames)
    audio_frames_ = *frames;
  else
    audio_error_ = frames.error();
  if (in_.frames)
    if (auto pts = in_.frames()) frame_pts_ = std::move(*pts);
  add_look(in_);
  if (in_.request.motion)
    zooms_ = zoom_plans(*in_.request.motion, in_.audio.plan, in_.audio.media, frame_pts_,
                        in_.request);
  if (in_.main_states) {
    zooms_.social =
        animated_social_zoom(zooms_.social, *in_.main_states, in_.audio.media, in_.request);
    in_.smart.animated = true;
  }
  const auto& kinds = in_.request.kinds;
  if (in_.look_name && in_.request.keep_hdr &&
      std::find(kinds.begin(), kinds.end(), ExportKind::SocialHevc) != kinds.end())
    in_.social_warnings.insert(
        in_.social_warnings.begin(),
        fmt::format("The {} look is made in SDR, so this HEVC export was converted to SDR instead "
                    "of keeping HDR.",
                    *in_.look_name));
  if (in_.portrait) {
    if (auto made = in_.portrait(); !made) {
      in_.social_warnings.push_back(fmt::format(
          "Portrait blur couldn't be made ({}), so this export doesn't have it.", made.error()));
    } else if (*made) {
      portrait_ = std::move(*made);
      in_.smart.portrait_blur = true;
    }
  }
  if (in_.captions && in_.behind_movement) {
    in_.behind_movement->zoom = zooms_.social;
    follow_behind(*in_.audio.runner, *in_.captions, *in_.behind_movement, in_.audio.plan,
                  in_.social_warnings);
  }
}

video::RenderRequest VideoExports::request_for(ExportKind as, const fs::path& output,
                                               const Fraction& progress) const {
  video::RenderRequest r;
  r.clip_colors = in_.clip_colours;
  r.frame_pts = frame_pts_;
  r.audio = audio_path();
  r.audio_codec = std::string(pcm_codec(format_));
  r.audio_samples = audio_frames_;
  r.output = output;
  r.work_dir = in_.work;
  r.progress = [progress](float f) {
    if (progress) progress(f);
  };
  r.cancel = in_.audio.cancel;
  r.subtitles = in_.captions;
  r.explainer = in_.explainer;
  r.sidecar = in_.audio.runner;
  r.media = in_.audio.media;
  r.plan = in_.audio.plan;
  r.choice = render_choice(as, in_.request, in_.look_name.has_value());
  r.frame = {in_.request.crop_y_permille, in_.request.width, in_.request.height};
  if (layers_) r.layers = vx_render::layers::prepare_layers(*layers_, *in_.audio.runner);
  r.portrait = portrait_;
  r.motion = is_social(as) ? zooms_.social : zooms_.full;
  return r;
}

std::expected<video::Rendered, std::string> VideoExports::render(ExportKind as,
                                                                 const fs::path& output,
                                                                 const Fraction& progress) const {
  auto rendered = video::render(request_for(as, output, progress));
  if (!rendered) return std::unexpected(rendered.error().message());
  return std::move(*rendered);
}

ExportOutcome VideoExports::smart(const fs::path& output, const Fraction& progress) {
  auto reason = smart_refusal(in_.smart, in_.audio.plan.keeps);
  if (!reason && in_.frame_index)
    if (auto index = in_.frame_index(); !index) reason = index.error();
  if (!reason) {
    auto rendered =
        in_.smart_render
            ? in_.smart_render(request_for(ExportKind::Smart, output, half(progress, 0.0)))
            : std::unexpected(std::string(kNoSmartRenderer));
    if (rendered)
      return verified_outcome(ExportKind::Smart, std::move(*rendered), "", std::nullopt);
    reason = rendered.error();
  }
  auto path = output_path(in_.request, in_.audio.media.path, "I", "mov");
  if (!path)
    return ExportOutcome::failed(
        ExportKind::Smart,
        fmt::format("Smart render didn't verify ({}), and {}", *reason, path.error()));
  auto prores = render(ExportKind::Prores, *path, half(progress, 0.5));
  if (!prores)
    return ExportOutcome::failed(ExportKind::Smart,
                                 fmt::format("Smart render didn't verify ({}); ProRes failed "
                                             "too: {}",
                                             *reason, prores.error()));
  return verified_outcome(
      ExportKind::Smart, std::move(*prores),
      fmt::format("Smart render didn't verify ({}). Exported ProRes instead: ", *reason),
      ExportKind::Smart);
}

ExportOutcome VideoExports::make(ExportKind kind, const Fraction& progress) {
  auto span = vx_core::timing::span("export: the video (render, verify)");
  if (!prepared_) prepare();
  if (layers_error_) return ExportOutcome::failed(kind, *layers_error_);
  const auto& request = in_.request;
  auto path = output_path(request, in_.audio.media.path,
                          mode_word(kind, request.width, request.height), extension_of(kind));
  if (!path) return ExportOutcome::failed(kind, path.error());
  if (audio_error_)
    return ExportOutcome::failed(kind, fmt::format("Couldn't build the audio: {}", *audio_error_));
  ExportOutcome made;
  if (kind == ExportKind::Smart) {
    made = smart(*path, progress);
  } else if (request.corner && takes_corner(kind)) {
    made = corner(kind, *path, progress);
  } else {
    auto rendered = render(kind, *path, progress);
    made = rendered ? verified_outcome(kind, std::move(*rendered), "", std::nullopt)
                    : ExportOutcome::failed(kind, rendered.error());
  }
  if (!made.ok) return made;
  if (is_social(kind))
    made.warnings.insert(made.warnings.end(), in_.social_warnings.begin(),
                         in_.social_warnings.end());
  made.warnings.insert(made.warnings.end(), in_.general_warnings.begin(),
                       in_.general_warnings.end());
  if (is_social(kind) && in_.may_flash) {
    auto flashes = flash_warnings(made, {in_.audio.runner, request.width, request.height,
                                         in_.audio.plan.fps, in_.audio.cancel});
    made.warnings.insert(made.warnings.end(), flashes.begin(), flashes.end());
  }
  if (in_.main_states && !is_social(kind)) made.warnings.emplace_back(kAnimatedFullFrame);
  return made;
}

}  // namespace vx_jobs::export_
