#include <cmath>
#include <system_error>

#include <fmt/format.h>

#include "vx_core/time.hpp"

#include "vx_export/export_capcut.hpp"
#include "vx_export/export_inputs.hpp"
#include "vx_sound/sounds_render.hpp"
#include "vx_sound/voiceover_render.hpp"

namespace vx_jobs::export_ {

namespace {

vx_media::sidecar::RunOptions capcut_run(std::string_view stage, const std::filesystem::path& path,
                                         const vx_media::sidecar::CancelToken* cancel,
                                         int seconds) {
  vx_media::sidecar::RunOptions options;
  options.stage = stage;
  options.path = path;
  options.cancel = cancel;
  options.timeout = std::chrono::seconds(seconds);
  return options;
}

}  // namespace

std::expected<ExportOutcome, std::string> capcut_export(CapcutRequest request) {
  ExportOutcome outcome;
  outcome.kind = ExportKind::Capcut;
  if (request.captions_picture_failed) {
    // Not a case for ProRes: the user asked for a draft whose captions match.
    outcome.message =
        "The captions picture couldn't be drawn, so the CapCut draft wasn't made (its captions "
        "wouldn't match). Export again; if it fails again, send diagnostics.";
    outcome.warnings = std::move(request.editor_warnings);
    return outcome;
  }
  auto detected = capcut::detect(request.app, request.drafts, request.probes);
  if (!detected) return std::unexpected(detected.error());
  if (request.companions)
    if (auto made = request.companions(request); !made) return std::unexpected(made.error());
  request.draft.detected = &*detected;
  auto written = capcut::write_draft_full(request.draft);
  if (!written) return std::unexpected(written.error());

  outcome.ok = true;
  outcome.path = written->path;
  outcome.message = fmt::format(
      "Draft \"{}\" with {} clips is in CapCut {}. Open CapCut to edit it.{}", written->name,
      written->clips, detected->version,
      written->copied ? " The source was cloned into the draft because CapCut can only read files "
                        "under ~/Movies."
                      : "");
  outcome.warnings = std::move(request.editor_warnings);
  for (auto& w : request.overlay_warnings) outcome.warnings.push_back(std::move(w));
  if (request.draft.captions_picture)
    outcome.warnings.push_back(
        request.editable_captions
            ? "The captions are the picture track \"Captions\", exactly as in the MP4; CapCut's "
              "editable text is on the track \"Editable captions (approximate)\", marked hidden."
            : "The captions are the picture track \"Captions\", exactly as in the MP4 (CapCut's "
              "editable text isn't in the draft; the .srt has the words).");
  if (request.has_animations)
    outcome.warnings.push_back(
        "CapCut drafts don't carry the main clips' animation: it's left out (the video exports "
        "have it).");
  return outcome;
}

bool grab_frame(const vx_media::sidecar::Sidecar& tools, const std::filesystem::path& out,
                std::int64_t frame_pts, const vx_core::schema::media::MediaInfo& media,
                const vx_media::sidecar::CancelToken* cancel) {
  if (!media.video) return false;
  const auto& video = *media.video;
  double t = 0;
  if (auto s = vx_core::time::Pts{frame_pts - video.start_pts}.seconds(video.time_base))
    t = static_cast<double>(s->num()) / static_cast<double>(s->den());
  std::error_code ec;
  std::filesystem::remove(out, ec);
  auto options = capcut_run("rendering", media.path, cancel, 60);
  auto ran = tools.run(
      vx_media::sidecar::Tool::Ffmpeg,
      {"-v", "error", "-copyts", "-ss", fmt::format("{:.3f}", std::max(t - 2, 0.0)), "-i",
       media.path.string(), "-vf", fmt::format("select=gte(pts\\,{}),scale=480:-2", frame_pts),
       "-frames:v", "1", "-f", "image2", out.string()},
      options);
  return ran.has_value();
}

std::expected<std::vector<capcut::Sound>, std::string> capcut_layer_sounds(
    const vx_media::sidecar::Sidecar& tools, const std::vector<LayerSound>& sounds,
    std::uint32_t source_rate, const std::filesystem::path& folder,
    const vx_media::sidecar::CancelToken* cancel) {
  std::error_code ec;
  std::filesystem::remove_all(folder, ec);
  std::filesystem::create_directories(folder, ec);
  if (ec) return std::unexpected(fmt::format("the layer sounds' folder: {}", ec.message()));
  const std::int64_t rate = std::max<std::uint32_t>(source_rate, 1);
  auto us = [&](std::int64_t samples) { return keyframe_time_us(samples, source_rate); };
  std::vector<capcut::Sound> made;
  for (std::size_t i = 0; i < sounds.size(); ++i) {
    const LayerSound& s = sounds[i];
    auto out = folder / fmt::format("layer-sound-{:03}.wav", i);
    auto options = capcut_run("a layer video's sound for CapCut", s.source, cancel, 300);
    auto ran = tools.run(
        vx_media::sidecar::Tool::Ffmpeg,
        {"-v", "error", "-ss", fmt::format("{:.6f}", s.in_s), "-t",
         fmt::format("{:.6f}", static_cast<double>(s.length) / static_cast<double>(rate)), "-i",
         s.source.string(), "-map", "0:a:0", "-c:a", "pcm_s16le", "-ar", "48000", out.string()},
        options);
    if (!ran)
      return std::unexpected(
          fmt::format("A layer video's sound couldn't be read: {}", ran.error().message()));
    made.push_back({out, us(s.start), us(s.length), std::pow(10.0, s.volume_db / 20)});
  }
  return made;
}

std::expected<std::vector<capcut::Sound>, std::string> capcut_soundtrack(
    const vx_media::sidecar::Sidecar& tools, const audio_mix::MixOptions& chosen,
    std::uint32_t source_rate, const std::filesystem::path& folder,
    const vx_media::sidecar::CancelToken* cancel) {
  auto us = [&](std::int64_t samples) { return keyframe_time_us(samples, source_rate); };
  std::vector<capcut::Sound> made;
  std::error_code ec;
  if (chosen.sounds && !chosen.sounds->placed.empty()) {
    const auto place = folder / "capcut_sounds";
    // Left over from the last draft; the writer refuses a folder that is there.
    std::filesystem::remove_all(place, ec);
    auto files = sounds::write_files(tools, chosen.sounds->library, chosen.sounds->placed, 48000,
                                     place, cancel);
    if (!files) return std::unexpected(files.error());
    for (const auto& [file, placed] : *files) {
      // The sound's own level is in the file; the user's volume and mute
      // stay editable on the clip.
      const double volume = placed.muted ? 0.0 : std::pow(10.0, placed.volume_db / 20.0);
      made.push_back({file, us(std::max<std::int64_t>(placed.start, 0)), us(placed.len), volume});
    }
  }
  if (chosen.voiceover && !chosen.voiceover->takes.empty()) {
    const auto place = folder / "capcut_voiceover";
    std::filesystem::remove_all(place, ec);
    auto files = voiceover::write_files(tools, *chosen.voiceover, source_rate, place, cancel);
    if (!files) return std::unexpected(files.error());
    for (const auto& [file, at, len] : *files) made.push_back({file, us(at), us(len), 1.0});
  }
  return made;
}

std::vector<float> main_clip_volumes(float level, const std::vector<float>& factors,
                                     std::size_t keeps) {
  std::vector<float> volumes;
  for (std::size_t k = 0; k < keeps; ++k)
    volumes.push_back(k < factors.size() ? level * factors[k] : level);
  return volumes;
}

}  // namespace vx_jobs::export_
