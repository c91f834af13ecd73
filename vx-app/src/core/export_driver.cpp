// The export of one job on a render worker: the job's analysis and a fresh
// plan at the pacing of its view, the naming and output choices of its
// settings, then the job modules' export and its outcomes as the job row
// keeps them.

#include "vx_app/export_driver.hpp"

#include <fmt/format.h>

#include <algorithm>
#include <optional>

#include "export_motion.hpp"
#include "export_soundtrack.hpp"
#include "vx_app/app_core.hpp"
#include "vx_app/settings/settings_choices_json.hpp"
#include "vx_app/settings/settings_json.hpp"
#include "vx_app/settings/settings_store.hpp"
#include "vx_core/json.hpp"
#include "vx_core/log.hpp"
#include "vx_core/timing.hpp"
#include "vx_captions/caption_bank.hpp"
#include "vx_layers/color.hpp"
#include "vx_export/export_job.hpp"
#include "vx_export/export_json.hpp"
#include "vx_jobs/layers.hpp"
#include "vx_pipeline/plan_stage.hpp"

namespace vx_app {
namespace {

using vx_core::json::Value;
namespace ex = vx_jobs::export_;

constexpr std::string_view kNoTools =
    "The media tools (ffmpeg and ffprobe) weren't found, so nothing can be exported.";

// The settings with the job's own options laid over them.
std::expected<settings::Settings, AppError> settings_for_view(db::Db& db, std::int64_t id) {
  auto loaded = settings::load(db);
  if (!loaded) return std::unexpected(loaded.error());
  auto text = db.options(id);
  if (!text) return std::unexpected(AppError::database(text.error()));
  if (!*text || (*text)->empty()) return std::move(*loaded);
  auto tree = vx_core::json::parse(**text);
  if (!tree) {
    return std::unexpected(
        AppError::message("this video's options couldn't be read: " + tree.error().text()));
  }
  auto options = vx_core::json::from_value<settings::VideoOptions>(*tree);
  if (!options) {
    return std::unexpected(
        AppError::message("this video's options couldn't be read: " + options.error().text()));
  }
  return settings::over(*options, std::move(*loaded));
}

// The style burned in as captions: none when captions are off or their
// track is hidden in the editor.
std::optional<std::string> caption_style(const settings::Settings& s,
                                         const vx_jobs::analyze::Analysis& job) {
  if (!s.captions) return std::nullopt;
  const auto doc = vx_jobs::layers::load(job.dir.user_stage("review"));
  if (vx_jobs::layers::track_flags(doc, "captions").hidden) return std::nullopt;
  return s.caption_style;
}

// The clips' colour grades as the renders draw them; none when the person
// switched colour adjustments off.
std::expected<std::vector<vx_render::video::ClipColor>, AppError> clip_colours(
    const settings::Settings& s, const vx_jobs::analyze::Analysis& job,
    const vx_core::schema::plan::EditPlan& plan, const std::filesystem::path& cache_root) {
  if (!settings::feature_on(s, "color_adjust")) return {};
  auto colours = vx_jobs::color::for_export(vx_jobs::color::load(job.dir.user_stage("review")),
                                            plan, cache_root);
  if (!colours)
    return std::unexpected(AppError::message("baking the clips' color: " + colours.error().text()));
  return std::move(*colours);
}

// The soundtrack's sources: the person's libraries beside the database and
// the job's records. Takes that cannot be read are no takes, as the
// voice-over panel shows them.
std::expected<export_sound::Sources, AppError> sound_sources(
    AppCore& core, std::int64_t id, const vx_jobs::analyze::Analysis& job) {
  export_sound::Sources from;
  from.db_path = core.config().db_path;
  from.review_dir = job.dir.user_stage("review");
  from.mix_dir = job.dir.path() / "mix";
  from.speech = &job.track;
  from.job_dir = job.dir.path();
  if (core.config().tools) from.runner = &*core.config().tools;
  auto takes = core.db().project_json(id, db::ProjectColumn::Voiceover);
  if (!takes) return std::unexpected(AppError::database(takes.error()));
  if (*takes)
    from.voiceover = vx_jobs::voiceover::from_stored(
        **takes, vx_jobs::voiceover::take_dir(from.db_path.parent_path(), id));
  return from;
}

// An outcome as the job row keeps it. A path that cannot be written as JSON
// text loses only its path, so the outcome's result still reaches the row.
Value outcome_value(const ex::ExportOutcome& outcome) {
  if (auto v = vx_core::json::to_value(outcome)) return std::move(*v);
  ex::ExportOutcome pathless = outcome;
  pathless.path.reset();
  return *vx_core::json::to_value(pathless);
}

}  // namespace

settings::Settings effective(settings::Settings s) {
  auto off = [&](std::string_view feature) { return !settings::feature_on(s, feature); };
  if (off("numbers_as_digits")) s.caption_digits = false;
  if (off("caption_spacing")) {
    s.caption_letter_em = 0.0;
    s.caption_line_height.reset();
  }
  if (off("aspect_ratios")) s.aspect = vx_core::aspect::Aspect::Portrait9x16;
  if (off("motion_graphics")) s.motion_graphics = false;
  if (off("exact_captions")) s.export_editor_captions = "editable";
  return s;
}

FrameSize frame_size(vx_core::aspect::Aspect aspect) {
  using vx_core::aspect::Aspect;
  switch (aspect) {
    case Aspect::Portrait9x16:
      return {1080, 1920};
    case Aspect::Portrait4x5:
      return {1080, 1350};
    case Aspect::Square:
      return {1080, 1080};
    case Aspect::Landscape4x3:
      return {1440, 1080};
  }
  return {};
}

std::expected<std::vector<Value>, AppError> JobExporter::run(AppCore& core, const ExportTask& task,
                                                             const CancelToken& cancel,
                                                             const ExportProgress& progress) {
  std::optional<vx_core::timing::Guard> getting_ready(
      vx_core::timing::span("export: getting ready (looks, sounds, music, keyframes, layers)"));
  const auto& tools = core.config().tools;
  if (!tools) return std::unexpected(AppError::message(std::string(kNoTools)));

  auto job = core.load_job(task.id);
  if (!job) return std::unexpected(job.error());
  cache::touch(job->dir.path());

  auto view = settings_for_view(core.db(), task.id);
  if (!view) return std::unexpected(view.error());
  const settings::Settings s = effective(std::move(*view));

  auto planned = vx_jobs::plan::plan_job(*job, profile_, settings::pause_cap_ms(s.pacing));
  if (!planned) return std::unexpected(AppError::job(planned.error().message()));
  auto plan = std::move(planned->plan);
  if (!settings::feature_on(s, "photos")) plan.stills.clear();
  auto colours = clip_colours(s, *job, plan, core.config().cache_root);
  if (!colours) return std::unexpected(colours.error());

  // A row that cannot be read only costs the export its title.
  std::optional<std::string> title;
  if (auto row = core.db().get(task.id); row && *row) title = (*row)->title;

  if (!task.without.empty()) {
    vx_core::log::emit(
        vx_core::log::Level::Info, "vx_app", "exported without these parts (the person's choice)",
        {{"job", std::to_string(task.id)},
         {"without", *vx_core::json::to_json(task.without, vx_core::json::Layout::Compact)}});
  }

  ex::ExportRequest request;
  request.title = std::move(title);
  request.name = task.name;
  request.caption_style = caption_style(s, *job);
  request.kinds = task.kinds;
  request.folder = task.dest;
  request.name_template = s.name_template;
  request.preset = std::string(vx_core::record::name_of(s.pacing.preset));
  const FrameSize frame = frame_size(s.aspect);
  request.width = frame.width;
  request.height = frame.height;
  request.social_crop_permille = std::min<std::uint16_t>(s.social_crop_permille, 1000);
  if (s.crop_y_permille)
    request.crop_y_permille = std::min<std::uint16_t>(*s.crop_y_permille, 1000);
  request.keep_hdr = s.export_keep_hdr;
  request.clip_colours = std::move(*colours);
  request.caption_bank =
      vx_jobs::caption_bank::load(vx_jobs::caption_bank::path(core.config().db_path));
  request.caption_digits = s.caption_digits;
  request.caption_options = export_caption_options(s);
  request.accent = export_caption_accent(s);
  request.editor_captions = s.export_editor_captions != "editable";
  auto sources = sound_sources(core, task.id, *job);
  if (!sources) return std::unexpected(sources.error());
  request.soundtrack = export_sound::soundtrack(*sources, plan, s, task.without);
  // Options that can't be read were refused above; a row without any has
  // the defaults, which start with keyframes on.
  const auto options = core.video_options(task.id);
  request.motion =
      export_motion::zooms(*job, plan, task.without, !options || options->start_keyframes);
  getting_ready.reset();

  ex::ExportSteps steps;
  ex::EditorPlaces editors = editors_;
  editors.capcut_editable_captions = s.export_capcut_editable_captions;
  ex::editor_steps(steps, *tools, *job, plan, request, editors, &cancel);
  auto outcomes = ex::export_job(
      *tools, *job, plan, request, profile_, core.config().cache_root, &cancel,
      [&](ExportKind kind, double fraction) { progress(kind, static_cast<float>(fraction)); },
      std::move(steps));
  std::vector<Value> values;
  values.reserve(outcomes.size());
  for (const auto& outcome : outcomes) values.push_back(outcome_value(outcome));
  return values;
}

}  // namespace vx_app
