// The review's plan patches as the core applies and records them.

#include <mutex>

#include "vx_app/app_core.hpp"
#include "vx_app/recorded_edit.hpp"
#include "vx_app/settings.hpp"
#include "vx_app/update_plan.hpp"
#include "vx_core/json.hpp"
#include "vx_jobs/corrections.hpp"
#include "vx_jobs/edits_json.hpp"
#include "vx_jobs/layers.hpp"
#include "vx_jobs/layers_json.hpp"
#include "vx_jobs/plan_stage.hpp"
#include "vx_jobs/review.hpp"
#include "vx_retake/prompt.hpp"

namespace vx_app {

namespace fs = std::filesystem;
namespace edits = vx_jobs::edits;
namespace json = vx_core::json;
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
  auto s = core.settings_get();
  if (!s) return std::unexpected(s.error());
  auto options = core.video_options(id);
  if (!options) return std::unexpected(options.error());
  return settings::pause_cap_ms(settings::over(*options, std::move(*s)).pacing);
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
  if (std::holds_alternative<edits::ClipToLayer>(patch) ||
      std::holds_alternative<edits::LayerToMain>(patch))
    return std::unexpected(
        AppError::message("Moving clips between the main track and layers "
                          "isn't available in this version."));
  auto job = core.load_job(id);
  if (!job) return std::unexpected(job.error());
  auto pacing = pacing_of(core, id);
  if (!pacing) return std::unexpected(pacing.error());
  const auto& profile = core.profile();
  std::optional<fs::path> log;
  if (!core.config().corpus_path.empty())
    log = vx_jobs::corrections::log_path(core.config().corpus_path);

  std::expected<edits::PatchOutcome, vx_jobs::analyze::JobError> outcome;
  {
    std::lock_guard lock(plan_edit_lock());
    outcome = edits::update_plan(edit_job(*job, profile, *pacing), profile, *pacing, patch, log);
  }
  if (!outcome) return std::unexpected(job_error(outcome.error()));
  if (std::holds_alternative<edits::Undo>(patch) || std::holds_alternative<edits::Redo>(patch))
    core.emitter().emit("layers://state", json::Object{{"job_id", Value(id)}});

  auto review =
      vx_jobs::review::session_json(*job, vx_jobs::review::PlanKeeps{outcome->plan}, profile);
  if (!review) return std::unexpected(job_error(review.error()));
  if (review->is_object()) {
    auto& o = review->as_object();
    o.insert_or_assign("correction_id",
                       outcome->correction ? Value(outcome->correction->id) : Value());
    o.insert_or_assign("note", or_null(outcome->message));
    o.insert_or_assign("clipped_word", outcome->focus
                                           ? Value(static_cast<std::uint64_t>(*outcome->focus))
                                           : Value());
  }
  return std::move(*review);
}

std::expected<Value, AppError> update_plan(AppCore& core, std::int64_t id,
                                           const edits::PlanPatch& patch) {
  auto op = json::to_value(patch);
  const Value op_value = op ? std::move(*op) : Value();
  fs::path review;
  if (auto dir = core.job_dir(id)) review = vx_jobs::cache::JobDir::at(*dir).user_stage("review");
  return history::recorded(core.emitter(), id, review, "plan", op_value,
                           [&] { return apply_plan_patch(core, id, patch); });
}

}  // namespace vx_app
