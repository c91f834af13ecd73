#include <fmt/format.h>

#include <algorithm>
#include <cmath>

#include "vx_core/files.hpp"
#include "vx_export/export_editor_layers.hpp"
#include "vx_export/export_kinds.hpp"
#include "vx_export/export_timelines.hpp"
#include "vx_jobs/text.hpp"
#include "vx_nle/edl.hpp"
#include "vx_nle/fcpxml.hpp"
#include "vx_nle/otio.hpp"
#include "vx_nle/xmeml.hpp"
#include "vx_render/output.hpp"

namespace vx_jobs::export_ {

namespace {


std::expected<vx_nle::Written, vx_nle::NleError> written_by(
    ExportKind kind, const vx_core::schema::plan::EditPlan& plan,
    const vx_core::schema::media::MediaInfo& media, const vx_nle::TimelineInput& input) {
  switch (kind) {
    case ExportKind::Fcpxml:
      return vx_nle::fcpxml::fcpxml(plan, media, input);
    case ExportKind::Fcpxml113:
      return vx_nle::fcpxml::fcpxml_version(plan, media, input, true);
    case ExportKind::Otio:
      return vx_nle::otio::otio(plan, media, input);
    case ExportKind::Edl:
      return vx_nle::edl::edl(plan, media, input);
    default:
      return vx_nle::xmeml::xmeml(plan, media, input);
  }
}

}  // namespace

vx_core::schema::plan::EditPlan joined_plan(const vx_core::schema::plan::EditPlan& plan,
                                            const std::optional<combine::Built>& built,
                                            const vx_core::schema::media::MediaInfo& media) {
  if (!built || built->clips.size() < 2) return plan;
  return combine::split_at_joins(plan, *built, media);
}

bool takes_companions(ExportKind kind) {
  switch (kind) {
    case ExportKind::Fcpxml:
    case ExportKind::Fcpxml113:
    case ExportKind::PremiereXml:
    case ExportKind::ResolveXml:
    case ExportKind::Otio:
      return true;
    default:
      return false;
  }
}

void with_zoom_keys(const motion::NleZooms& zooms, vx_core::schema::plan::EditPlan& plan,
                    vx_nle::TimelineInput& input) {
  plan = zooms.plan;
  input.motion.clear();
  for (const auto& keys : zooms.keys) {
    auto& clip = input.motion.emplace_back();
    if (!keys) continue;
    clip.emplace();
    for (const auto& k : *keys) clip->keys.push_back({k.frame, k.z, k.dx, k.dy, 0.0, 1.0});
  }
}

std::string timeline_name(const Naming& naming, const std::filesystem::path& source) {
  const auto& given = naming.name ? naming.name : naming.title;
  std::string name = given ? std::string(text::trim(*given)) : std::string();
  if (!name.empty()) return name;
  return fmt::format("{} Vantrel", text::to_valid_utf8(source.stem().string()));
}

ExportOutcome write_timeline(ExportKind kind, const TimelineJob& job) {
  const bool edl = kind == ExportKind::Edl;
  const std::filesystem::path& source = job.media.path;
  auto path = vx_render::output::unique_named_path(
      job.folder, source, output_base(job.naming, source, mode_word(kind, 0, 0)),
      extension_of(kind));
  if (!path) return ExportOutcome::failed(kind, path.error().message());

  // Editors get the original files: a combined video is described by the
  // recordings it was made of, each keep cut at the joins before its zooms
  // and animation are laid on the pieces.
  const bool combined = job.built && job.built->clips.size() > 1;
  vx_core::schema::plan::EditPlan plan = joined_plan(job.plan, job.built, job.media);
  vx_core::schema::media::MediaInfo media = job.media;
  vx_nle::TimelineInput input;
  input.name = timeline_name(job.naming, source);
  input.media_url = source.string();
  if (job.zoom_pieces && !edl) with_zoom_keys(*job.zoom_pieces, plan, input);
  std::vector<std::string> animation_warnings;
  if (job.bake && !edl) {
    auto baked = job.bake(plan, std::move(input.motion));
    input.motion = std::move(baked.motion);
    animation_warnings = std::move(baked.warnings);
  }
  if (combined) {
    auto localized = combine::localize(plan, *job.built, job.media);
    plan = std::move(localized.plan);
    for (const auto& clip : job.built->clips) {
      auto original = clip.media;
      drop_silent_substitute(original.audio);
      input.sources.push_back({std::move(original), clip.path.string()});
    }
    for (std::size_t r : localized.recording)
      input.keep_sources.push_back(static_cast<std::uint32_t>(r));
    media = input.sources.front().media;
    input.media_url = input.sources.front().media_url;
  }
  drop_silent_substitute(media.audio);
  if (!edl) {
    input.sounds = job.sounds;
    input.sounds.insert(input.sounds.end(), job.voiceover.begin(), job.voiceover.end());
    if (job.companion_failure) return ExportOutcome::failed(kind, *job.companion_failure);
    input.overlays = job.overlays;
  }

  auto written = written_by(kind, plan, media, input);
  if (!written) return ExportOutcome::failed(kind, written.error().message());
  const std::filesystem::path part = vx_core::files::temporary_beside(*path);
  // A file for the user, readable as the editor needs it.
  if (auto saved =
          vx_core::files::write_atomic(part, written->text, vx_core::files::Reach::everyone);
      !saved)
    return ExportOutcome::failed(kind, saved.error().text());
  if (auto placed = vx_render::output::finish_no_clobber(part, *path); !placed)
    return ExportOutcome::failed(kind, placed.error().text);

  ExportOutcome o;
  o.kind = kind;
  o.ok = true;
  o.path = *path;
  o.message = fmt::format("{} timeline referencing the original file.", label(kind));
  auto& w = o.warnings;
  if (edl && job.voiceover_folder)
    w.push_back(fmt::format(
        "An EDL has one track: the sound effects and the voiceover aren't in it {}.", kUseOthers));
  else if (edl && job.sound_effects)
    w.push_back(
        fmt::format("An EDL has one track: the sound effects aren't in it {}.", kUseOthers));
  if (job.editor) {
    auto editor = editor_layer_warnings(kind, *job.editor);
    w.insert(w.end(), editor.begin(), editor.end());
  }
  if (edl && job.zooms)
    w.push_back(
        fmt::format("An EDL can't carry zooms: the keyframe push-ins and punches aren't in it {}.",
                    kUseOthers));
  w.insert(w.end(), animation_warnings.begin(), animation_warnings.end());
  if (job.bake && kind == ExportKind::Otio)
    w.emplace_back(
        "OTIO has no standard animation: each clip's is an Effect "
        "(Morvane.Animate.In/Out/Loop/Combo) with its settings, and its movement and fades are "
        "baked in the clip's metadata (morvane.zoom).");
  if (job.bake && edl)
    w.push_back(fmt::format("An EDL can't carry the clips' animation: it isn't in it {}.",
                            kUseOthers));
  if (job.colour_adjusted)
    w.emplace_back(
        "Editor timelines reference the original files: the colour adjustments aren't in them "
        "(the video exports have them).");
  if (kind == ExportKind::Otio && job.zooms)
    w.emplace_back(
        "OTIO has no standard zoom: the keyframe zooms are in each clip's metadata "
        "(morvane.zoom), not applied by the editor.");
  auto off_unity = [](double v) { return std::abs(v - 1.0) > 0.000001; };
  if (off_unity(job.main_level) ||
      std::any_of(job.clip_volumes.begin(), job.clip_volumes.end(), off_unity))
    w.emplace_back(
        "Editor timelines play the clips as recorded: the volumes (the main video's and each "
        "clip's) are in the video exports and CapCut drafts.");
  if (job.attenuated_breaths > 0)
    w.push_back(
        fmt::format("{} attenuated breaths play at full level in this timeline; renders apply the "
                    "attenuation.",
                    job.attenuated_breaths));
  return o;
}

}  // namespace vx_jobs::export_
