// The review's plan patches as the core applies and records them.

#include <algorithm>
#include <cmath>
#include <mutex>

#include "vx_app/app_core.hpp"
#include "vx_app/edits/features_for.hpp"
#include "vx_app/edits/recorded_edit.hpp"
#include "vx_app/settings/settings.hpp"
#include "vx_app/edits/update_plan.hpp"
#include "vx_core/json.hpp"
#include "vx_layers/color.hpp"
#include "vx_jobs/corrections.hpp"
#include "vx_jobs/edits_json.hpp"
#include "vx_jobs/layers.hpp"
#include "vx_layers/layers_apply.hpp"
#include "vx_jobs/layers_json.hpp"
#include "vx_layers/motion_pieces.hpp"
#include "vx_pipeline/plan_stage.hpp"
#include "vx_pipeline/review.hpp"
#include "vx_retake/prompt.hpp"

namespace vx_app {

namespace fs = std::filesystem;
namespace edits = vx_jobs::edits;
namespace json = vx_core::json;
using json::Object;
using json::Value;

namespace {

AppError job_error(const vx_jobs::analyze::JobError& e) {
  return AppError::message(e.message());
}

template <class T>
Value or_null(const std::optional<T>& v) {
  return v ? Value(*v) : Value();
}

// The pause the job is planned at: the settings with its own options over them.
std::expected<std::uint32_t, AppError> pacing_of(AppCore& core, std::int64_t id) {
  auto s = view_settings(core, id);
  if (!s) return std::unexpected(s.error());
  return settings::pause_cap_ms(s->pacing);
}

edits::CorrectionSource correction_source(const vx_jobs::analyze::Analysis& job,
                                          const vx_core::profile::Profile& profile,
                                          edits::JobWords words) {
  edits::CorrectionSource s;
  s.media_blake3 = job.media.blake3;
  s.clip = job.media.path.filename().string();
  s.spans = std::move(words.spans);
  s.texts = std::move(words.texts);
  if (auto retake = vx_jobs::plan::retake_of(job)) {
    std::vector<edits::RetakeRange> ranges;
    for (const auto& r : retake->result.ranges)
      ranges.push_back({r.first, r.last, std::string(vx_retake::label_name(r.label))});
    s.retake = std::move(ranges);
    s.retake_source = retake->result.source == vx_retake::Source::Llm ? "llm" : "rules";
  }
  const bool rules = profile.retake.prompt == vx_core::profile::RetakePrompt::EditingRules;
  s.versions = vx_jobs::real_corpus::Versions::now(vx_retake::prompt::prompt_version_for(rules),
                                                   profile.retake.policy);
  return s;
}

// Plan edits of one core never run side by side: each reads and rewrites the
// same plan cache.
std::mutex& plan_edit_lock() {
  static std::mutex lock;
  return lock;
}

// One plan-edit step; `changed` tells a patch that did something from one
// the edit step turned down with a note.
struct Stepped {
  edits::PatchOutcome outcome;
  bool changed = false;
};
std::expected<Stepped, AppError> plan_step(const edits::EditJob& job,
                                           const vx_core::profile::Profile& profile,
                                           std::uint32_t pacing, const edits::PlanPatch& patch,
                                           const std::optional<fs::path>& log) {
  const auto before = edits::load_edits(job.review_dir);
  auto outcome = edits::update_plan(job, profile, pacing, patch, log);
  if (!outcome) return std::unexpected(job_error(outcome.error()));
  const bool changed = !(edits::load_edits(job.review_dir) == before);
  return Stepped{std::move(*outcome), changed};
}

bool same_file(const fs::path& a, const fs::path& b) {
  std::error_code ec;
  return fs::equivalent(a, b, ec) && !ec;
}

const vx_jobs::layers::Item* find_item(const vx_jobs::layers::Layers& doc, std::uint64_t id) {
  for (const auto& layer : doc.layers)
    for (const auto& item : layer.items)
      if (item.id == id) return &item;
  return nullptr;
}

// The patch that puts the stretch [s, e) of the source back: switching off
// the cut that is this stretch, else restoring the words inside it.
std::expected<edits::PlanPatch, AppError> restoring_patch(
    const vx_core::schema::plan::EditPlan& plan, std::span<const edits::WordSpan> words,
    std::int64_t s, std::int64_t e) {
  const vx_core::schema::plan::Cut* best = nullptr;
  std::int64_t best_overlap = 0;
  for (const auto& c : plan.cuts) {
    if (!c.enabled) continue;
    const auto overlap = std::min(e, c.a_out.value) - std::max(s, c.a_in.value);
    if (overlap > 0 && overlap >= best_overlap) {
      best = &c;
      best_overlap = overlap;
    }
  }
  const std::int64_t near = plan.source_rate.get() / 10;
  if (best && std::abs(best->a_in.value - s) <= near && std::abs(best->a_out.value - e) <= near)
    return edits::SetEnabled{best->a_in.value, best->a_out.value, false};
  std::optional<std::uint32_t> first, last;
  for (std::uint32_t k = 0; k < words.size(); ++k) {
    const auto mid = words[k].middle();
    if (mid < s || mid >= e) continue;
    if (!first) first = k;
    last = k;
  }
  if (!first)
    return std::unexpected(
        AppError::message("That clip has no words to put back on the main track."));
  return edits::RestoreWords{*first, *last};
}

// Saves the layers document after a plan step and ties its state before
// to that step, so that undoing the step puts the layers back too.
struct LayersKept {
  bool saved = false;  // the document on disk is the new one
  std::optional<AppError> failure;
};
LayersKept keep_layers(const fs::path& review, const vx_jobs::layers::Layers& doc,
                       std::optional<Value> before) {
  if (auto saved = vx_jobs::layers::save(review, doc); !saved)
    return {false, AppError::message(saved.error().text())};
  auto history = edits::load_history(review);
  history.attach_layers(std::move(before));
  if (auto saved = edits::save_history(review, history); !saved)
    return {true, AppError::message(saved.error().text())};
  return {true, std::nullopt};
}

std::optional<Value> snapshot_of(const vx_jobs::layers::Layers& doc) {
  auto v = json::to_value(vx_jobs::layers::snapshot(doc));
  if (!v) return std::nullopt;
  return std::move(*v);
}

std::expected<void, AppError> layer_to_main(const vx_jobs::analyze::Analysis& job,
                                            const vx_core::profile::Profile& profile,
                                            std::uint32_t pacing, const edits::LayerToMain& p,
                                            const std::optional<fs::path>& log,
                                            std::optional<edits::Planned>& planned_out) {
  namespace layers = vx_jobs::layers;
  const auto ej = edit_job(job, profile, pacing);
  auto doc = layers::load(ej.review_dir);
  const auto* item = find_item(doc, p.item);
  if (!item) return std::unexpected(AppError::message("that layer item is gone"));
  if (item->kind != layers::ItemKind::Video || !item->source ||
      !same_file(item->source->path, job.media.path))
    return std::unexpected(AppError::message(
        "Only a clip of this video can go on its main track: another file goes in with Add "
        "videos."));
  auto planned = vx_jobs::plan::plan_job(job, profile, pacing);
  if (!planned) return std::unexpected(job_error(planned.error()));
  const double rate = planned->plan.source_rate.get();
  const std::int64_t s = std::llround(item->src_in_s * rate);
  const std::int64_t e = s + item->len;
  const std::int64_t mid = s + (e - s) / 2;
  auto before_layers = snapshot_of(doc);
  const std::size_t undo_before = edits::load_history(ej.review_dir).undo.size();

  auto patch = restoring_patch(planned->plan, ej.words, s, e);
  if (!patch) return std::unexpected(patch.error());
  auto restored = plan_step(ej, profile, pacing, *patch, log);
  if (!restored) return std::unexpected(restored.error());
  if (!restored->changed)
    return std::unexpected(AppError::message(
        restored->outcome.message.value_or("That clip couldn't go back on the main track.")));
  const auto& keeps = restored->outcome.plan.plan.keeps;
  const auto keep = std::find_if(keeps.begin(), keeps.end(), [&](const auto& k) {
    return k.a_in.value <= mid && mid < k.a_out.value;
  });
  if (keep != keeps.end()) {
    auto moved =
        plan_step(ej, profile, pacing,
                  edits::MoveClip{keep->a_in.value, keep->a_out.value, p.at, p.magnet}, log);
    std::optional<std::string> refused;
    if (!moved)
      refused = moved.error().text();
    else if (!moved->changed && moved->outcome.message &&
             moved->outcome.message->find("already there") == std::string::npos)
      refused = *moved->outcome.message;
    if (refused) {
      (void)plan_step(ej, profile, pacing, edits::Undo{}, log);
      return std::unexpected(AppError::message(*refused));
    }
  }
  auto history = edits::load_history(ej.review_dir);
  if (history.undo.size() > undo_before + 1) {
    history.squash_last(history.undo.size() - undo_before);
    if (auto saved = edits::save_history(ej.review_dir, history); !saved)
      return std::unexpected(AppError::message(saved.error().text()));
  }
  planned = vx_jobs::plan::plan_job(job, profile, pacing);
  if (!planned) return std::unexpected(job_error(planned.error()));
  if (auto removed = layers::apply(doc, layers::op::Delete{p.item}, planned->plan, {}); !removed)
    return std::unexpected(AppError::message(removed.error()));
  if (auto kept = keep_layers(ej.review_dir, doc, std::move(before_layers)); kept.failure)
    return std::unexpected(std::move(*kept.failure));
  planned_out = std::move(*planned);
  return {};
}

// Where the clip of a keep starts in the source file: its first sample on
// the file's own clock, which starts where the sound does.
double source_in_s(const vx_jobs::analyze::Analysis& job,
                   const vx_core::schema::plan::EditPlan& plan,
                   const vx_core::schema::plan::Keep& keep) {
  const double rate = plan.source_rate.get();
  const double at = static_cast<double>(keep.a_in.value) / (rate > 0 ? rate : 1.0);
  return std::max(0.0, at + vx_jobs::review::audio_start_s(job));
}

// Puts the new clip on its layer: the one named, a new one on top, or a new
// one at the bottom; the item's id on success.
std::expected<std::uint64_t, std::string> add_clip_item(vx_jobs::layers::Layers& doc,
                                                        vx_jobs::layers::NewItem item,
                                                        const edits::ClipToLayer& p,
                                                        const vx_core::schema::plan::EditPlan& plan,
                                                        vx_jobs::layers::Features features) {
  namespace layers = vx_jobs::layers;
  const std::uint64_t taken = doc.next_id;
  const std::optional<std::uint64_t> row =
      p.new_layer == edits::NewLayer::None ? p.layer : std::nullopt;
  if (auto added =
          layers::apply(doc, layers::op::AddItem{std::move(item), p.at, row}, plan, features);
      !added)
    return std::unexpected(added.error());
  // Rows made on the way draw on the same numbers: the new item is the one
  // item numbered past what was taken before.
  std::uint64_t id = 0;
  for (const auto& layer : doc.layers)
    for (const auto& it : layer.items)
      if (it.id > taken) id = it.id;
  if (p.new_layer == edits::NewLayer::Bottom) {
    const auto undo = doc.undo.size();
    if (auto moved = layers::apply(doc, layers::op::Move{id, p.at, std::nullopt, p.new_layer}, plan,
                                   features);
        !moved) {
      (void)layers::apply(doc, layers::op::Undo{}, plan, features);
      return std::unexpected(moved.error());
    }
    // One step for the person: undoing the clip's arrival takes it away
    // whole, not first back to the top.
    if (doc.undo.size() > undo) doc.undo.pop_back();
  }
  return id;
}

struct Placed {
  Stepped step;
  std::optional<std::uint64_t> item;  // none: the plan refused the cut
};

std::expected<Placed, AppError> clip_to_layer(AppCore& core, std::int64_t id,
                                              const vx_jobs::analyze::Analysis& job,
                                              const vx_core::profile::Profile& profile,
                                              std::uint32_t pacing, const edits::ClipToLayer& p,
                                              const std::optional<fs::path>& log) {
  namespace layers = vx_jobs::layers;
  auto planned = vx_jobs::plan::plan_job(job, profile, pacing);
  if (!planned) return std::unexpected(job_error(planned.error()));
  const auto& plan = planned->plan;
  const auto keep = std::find_if(plan.keeps.begin(), plan.keeps.end(), [&](const auto& k) {
    return k.a_in.value == p.k_in && k.a_out.value == p.k_out;
  });
  if (keep == plan.keeps.end())
    return std::unexpected(AppError::message("that clip isn't in the edit any more"));
  if (!job.media.video)
    return std::unexpected(AppError::message("this file has no picture to put on a layer"));
  const auto& tools = core.config().tools;
  if (!tools) return std::unexpected(AppError::message("ffmpeg isn't available"));
  auto source = layers::probe_source(*tools, job.media.path, nullptr);
  if (!source) return std::unexpected(AppError::message(source.error()));
  const double in_s = source_in_s(job, plan, *keep);
  // The core keeps no motion state of its own yet, so a job has no zoom
  // moves to hand on and the clip carries none.
  const auto zoom =
      vx_jobs::motion::keep_zoom({}, {}, plan, static_cast<std::size_t>(keep - plan.keeps.begin()));

  const auto ej = edit_job(job, profile, pacing);
  const auto grades = vx_jobs::color::load(ej.review_dir);
  std::optional<vx_color::Params> graded;
  if (const auto* entry = vx_jobs::color::of_range(grades, p.k_in, p.k_out)) graded = entry->color;
  auto doc = layers::load(ej.review_dir);
  const auto original = doc;

  auto cut = plan_step(ej, profile, pacing, edits::AddCut{p.k_in, p.k_out, p.gap}, log);
  if (!cut) return std::unexpected(cut.error());
  if (!cut->changed) {
    if (!cut->outcome.message)
      cut->outcome.message = "That clip couldn't be taken off the main track.";
    return Placed{std::move(*cut), std::nullopt};
  }
  auto frame = features_for(core, id, source->width, source->height);
  auto undo_cut = [&](std::string why) -> std::unexpected<AppError> {
    (void)plan_step(ej, profile, pacing, edits::Undo{}, log);
    return std::unexpected(AppError::message(std::move(why)));
  };
  if (!frame) return undo_cut(frame.error().text());
  layers::NewItem item;
  item.kind = layers::ItemKind::Video;
  item.path = job.media.path;
  item.len = p.k_out - p.k_in;
  item.transform = p.transform ? *p.transform : frame->full_frame;
  item.src_in_s = in_s;
  item.source = std::move(*source);
  auto added = add_clip_item(doc, std::move(item), p, cut->outcome.plan.plan, frame->features);
  if (!added) return undo_cut(added.error());
  for (auto& layer : doc.layers)
    for (auto& it : layer.items)
      if (it.id == *added) {
        it.zoom = zoom;
        it.color = graded;
      }
  // A clip taken off the main track that did not reach its layer would be
  // gone from the edit: then the cut goes back too.
  if (auto kept = keep_layers(ej.review_dir, doc, snapshot_of(original)); kept.failure) {
    if (kept.saved) (void)layers::save(ej.review_dir, original);
    return undo_cut(kept.failure->text());
  }
  return Placed{std::move(*cut), *added};
}

Object edit_answer(const edits::PatchOutcome& outcome) {
  return Object{{"correction_id", outcome.correction ? Value(outcome.correction->id) : Value()},
                {"note", or_null(outcome.message)},
                {"clipped_word",
                 outcome.focus ? Value(static_cast<std::uint64_t>(*outcome.focus)) : Value()}};
}

}  // namespace

edits::EditJob edit_job(const vx_jobs::analyze::Analysis& job,
                        const vx_core::profile::Profile& profile, std::uint32_t pacing_ms) {
  edits::EditJob j;
  j.review_dir = job.dir.user_stage("review");
  j.plan_with_edits = [&job, &profile, pacing_ms](const edits::PlanEdits& e) {
    return vx_jobs::plan::plan_job_with(job, profile, pacing_ms, e);
  };
  j.plan_job = [&job, &profile, pacing_ms] {
    return vx_jobs::plan::plan_job(job, profile, pacing_ms);
  };
  j.media_len = [&job]() -> std::expected<std::int64_t, vx_jobs::analyze::JobError> {
    auto header = vx_jobs::review::read_header(job.dir.mono());
    if (!header) return std::unexpected(header.error());
    return static_cast<std::int64_t>(header->count);
  };
  j.level_track = [&job] { return edits::level_track(job.dir, job.track.envelope.hop_samples); };
  auto words = edits::job_words(job.dir);
  j.words = words.spans;
  j.texts = words.texts;
  j.lo_db = job.track.thresholds.lo_db;
  j.correction_source = [&job, &profile, words] { return correction_source(job, profile, words); };
  j.layers_now = [review = j.review_dir]() -> std::optional<Value> {
    auto v = json::to_value(vx_jobs::layers::snapshot(vx_jobs::layers::load(review)));
    if (!v) return std::nullopt;
    return std::move(*v);
  };
  j.restore_layers = [review = j.review_dir](const Value& v) {
    auto snap = json::from_value<vx_jobs::layers::Snapshot>(v);
    if (!snap) return;
    auto doc = vx_jobs::layers::load(review);
    vx_jobs::layers::restore(doc, std::move(*snap));
    (void)vx_jobs::layers::save(review, doc);
  };
  return j;
}

std::expected<Value, AppError> apply_plan_patch(AppCore& core, std::int64_t id,
                                                const edits::PlanPatch& patch) {
  auto job = core.load_job(id);
  if (!job) return std::unexpected(job.error());
  auto pacing = pacing_of(core, id);
  if (!pacing) return std::unexpected(pacing.error());
  const auto& profile = core.profile();
  std::optional<fs::path> log;
  if (!core.config().corpus_path.empty())
    log = vx_jobs::corrections::log_path(core.config().corpus_path);

  std::optional<edits::Planned> planned;
  Object extra;
  bool layers_changed = std::holds_alternative<edits::Undo>(patch) ||
                        std::holds_alternative<edits::Redo>(patch) ||
                        std::holds_alternative<edits::LayerToMain>(patch);
  if (const auto* to_main = std::get_if<edits::LayerToMain>(&patch)) {
    std::lock_guard lock(plan_edit_lock());
    if (auto moved = layer_to_main(*job, profile, *pacing, *to_main, log, planned); !moved)
      return std::unexpected(moved.error());
  } else if (const auto* to_layer = std::get_if<edits::ClipToLayer>(&patch)) {
    std::expected<Placed, AppError> placed;
    {
      std::lock_guard lock(plan_edit_lock());
      placed = clip_to_layer(core, id, *job, profile, *pacing, *to_layer, log);
    }
    if (!placed) return std::unexpected(placed.error());
    const auto& outcome = placed->step.outcome;
    if (placed->item) {
      extra = edit_answer(outcome);
      extra.erase("clipped_word");
      extra.insert_or_assign("layer_item", Value(*placed->item));
      layers_changed = true;
    } else {
      extra = Object{{"note", or_null(outcome.message)}};
    }
  } else {
    std::expected<Stepped, AppError> stepped;
    {
      std::lock_guard lock(plan_edit_lock());
      stepped = plan_step(edit_job(*job, profile, *pacing), profile, *pacing, patch, log);
    }
    if (!stepped) return std::unexpected(stepped.error());
    extra = edit_answer(stepped->outcome);
    planned = std::move(stepped->outcome.plan);
  }
  // Undo and redo may carry the layers document back too.
  if (layers_changed) core.emitter().emit("layers://state", Object{{"job_id", Value(id)}});

  // The answer is the job's review as the editor opens it, on the plan the
  // edit left behind.
  auto review = core.review(id);
  if (!review) return std::unexpected(review.error());
  if (review->is_object())
    for (auto& [key, value] : extra) review->as_object().insert_or_assign(key, std::move(value));
  return std::move(*review);
}

std::expected<Value, AppError> update_plan(AppCore& core, std::int64_t id,
                                           const edits::PlanPatch& patch) {
  auto op = json::to_value(patch);
  const Value op_value = op ? std::move(*op) : Value();
  // Without a job folder there is no history to keep; the edit says why.
  auto dir = core.job_dir(id);
  if (!dir) return apply_plan_patch(core, id, patch);
  const fs::path review = vx_jobs::cache::JobDir::at(*dir).user_stage("review");
  return history::recorded(core.emitter(), id, review, "plan", op_value,
                           [&] { return apply_plan_patch(core, id, patch); });
}

}  // namespace vx_app
