// The review session the editor opens for a job: its planned edit with the
// transcript's lines, kept words, long pauses, possible retakes, undo state,
// manual corrections, staleness and warnings; and the free re-analysis of a
// finished job whose analysis left the cache.

#include <fmt/format.h>

#include <vector>

#include "vx_app/answers.hpp"
#include "vx_app/app_core.hpp"
#include "vx_app/edits/approve.hpp"
#include "vx_app/settings/settings.hpp"
#include "vx_app/state_rows.hpp"
#include "vx_core/log.hpp"
#include "vx_captions/caption_fixes.hpp"
#include "vx_jobs/corrections.hpp"
#include "vx_jobs/edits.hpp"
#include "vx_pipeline/gold.hpp"
#include "vx_jobs/plan_patch.hpp"
#include "vx_pipeline/plan_stage.hpp"
#include "vx_jobs/real_corpus.hpp"
#include "vx_jobs/retake_cuts.hpp"
#include "vx_pipeline/retake_stage.hpp"
#include "vx_pipeline/review.hpp"
#include "vx_pipeline/update_plan.hpp"
#include "vx_jobs/user_state.hpp"
#include "vx_retake/prompt.hpp"

namespace vx_app {

namespace fs = std::filesystem;
using vx_core::json::Array;
using vx_core::json::Object;
using vx_core::json::Value;

namespace {

constexpr std::string_view kClipsProject =
    "This long video is a Clips project: it isn't edited itself. Open one of its clips, or its "
    "Clips screen.";
constexpr std::string_view kAnalysisMissing =
    "This video's analysis was missing, so it's being analyzed again. This is free, and your "
    "edits are kept.";
constexpr std::string_view kIncomplete =
    "This video's analysis is incomplete. Re-analyze it to show its edit.";

struct Reason {
  std::string_view id;
  std::string_view name;
};
constexpr Reason kReasons[] = {
    {"cut_too_much", "Cut too much"},
    {"missed_retake", "Missed retake"},
    {"wrong_retake", "Wrong retake"},
    {"pause_too_long", "Pause too long"},
    {"pause_too_short", "Pause too short"},
    {"clipped_word", "Cut too tight / clipped word"},
    {"other", "Other"},
};

Value review_reasons() {
  Array out;
  for (const auto& r : kReasons)
    out.emplace_back(
        Object{{"id", Value(std::string(r.id))}, {"name", Value(std::string(r.name))}});
  return Value(std::move(out));
}

Value retake_rows(std::span<const vx_jobs::retake::PossibleRetake> found) {
  Array out;
  for (const auto& p : found) {
    out.emplace_back(Object{{"first_word", Value(p.first)},
                            {"last_word", Value(p.last)},
                            {"a_in", Value(p.start)},
                            {"a_out", Value(p.end)},
                            {"text", Value(p.text)},
                            {"title", Value(p.kind)},
                            {"reason", Value(p.note)}});
  }
  return Value(std::move(out));
}

// The list values of the session, from the transcript as it is now.
struct Lists {
  Value lines;
  Value word_kept;
  Value pauses = Value(Array{});
  Value possible_retakes = Value(Array{});
};

Lists lists_of(const vx_jobs::analyze::Analysis& job, const vx_core::schema::plan::EditPlan& plan,
               std::uint32_t pause_cap_ms) {
  Lists out;
  auto transcript = vx_jobs::transcribe::load_transcript_in(job.dir.path());
  if (!transcript) return out;
  const auto& words = transcript->transcript.words;
  const auto views = vx_retake::prompt::views(transcript->transcript, job.track.source_rate.get());

  Array lines;
  for (const auto& line : vx_jobs::gold::lines(words, views))
    lines.emplace_back(Array{Value(line.front()), Value(line.back())});
  out.lines = Value(std::move(lines));

  std::vector<bool> kept;
  kept.reserve(words.size());
  Array flags;
  for (const auto& w : words) {
    kept.push_back(vx_jobs::real_corpus::word_kept(w, plan.keeps));
    flags.emplace_back(static_cast<bool>(kept.back()));
  }
  out.word_kept = Value(std::move(flags));

  const auto spans = vx_jobs::edits::word_spans(transcript->transcript);
  out.pauses = rows::pause_rows(vx_jobs::edits::long_pauses(plan, spans, pause_cap_ms));
  if (auto retake = vx_jobs::retake::load_retake(job))
    out.possible_retakes =
        retake_rows(vx_jobs::retake::possible_retakes(words, retake->result, kept));
  return out;
}

}  // namespace

std::expected<std::uint32_t, AppError> AppCore::caption_rows(
    std::int64_t /*id*/, const vx_jobs::analyze::Analysis& job) {
  // Rows beyond the first come only from lines the user moved, retimed,
  // detached or gave a row.
  if (!vx_jobs::caption_fixes::lines_moved_in(job.dir.user_stage("review"))) return 1;
  return std::unexpected(
      AppError::message("the caption line blocks of moved lines can't be laid out here"));
}

bool AppCore::reanalyse_if_missing(std::int64_t id) {
  auto row = db_.get(id);
  if (!row || !*row) return false;
  const db::JobRow& job = **row;
  if ((job.state != "done" && job.state != "ready_for_review") || !job.blake3 || job.part_of ||
      job.clip_of || job.kind)
    return false;
  std::error_code ec;
  const auto probe =
      vx_jobs::cache::JobDir::at(config_.cache_root / "jobs" / *job.blake3).stage("probe");
  if (fs::is_regular_file(probe / "media.json", ec)) return false;
  if (!fs::is_regular_file(fs::path(job.path), ec)) return false;
  answers::restore(*job.blake3);
  auto requeued = db_.requeue_reanalyse(id);
  if (!requeued || !*requeued) return false;
  vx_core::log::emit(vx_core::log::Level::Info, "vx_app",
                     "its analysis isn't in the cache: analysed again (answers replayed), its "
                     "edits kept",
                     {{"job", std::to_string(id)}});
  emit_job(id);
  wake_workers();
  return true;
}

std::expected<Value, AppError> AppCore::review(std::int64_t id) {
  if (auto row = db_.get(id); row && *row && (*row)->kind == "clips")
    return std::unexpected(AppError::message(std::string(kClipsProject)));
  auto folder = job_dir(id);
  if (!folder) return std::unexpected(folder.error());
  auto job = vx_jobs::review::load_cached(vx_jobs::cache::JobDir::at(*folder));
  if (!job) {
    if (reanalyse_if_missing(id))
      return std::unexpected(AppError::message(std::string(kAnalysisMissing)));
    return std::unexpected(AppError::job(job.error().message()));
  }
  Value stale;
  if (auto seen = get_job(id); seen && seen->stale) stale = *seen->stale;

  const bool current_retake =
      !vx_jobs::retake::stale_reason_in(job->dir.path(), vx_jobs::retake::versions_for(profile_));
  if (!current_retake || !vx_jobs::transcribe::load_transcript_in(job->dir.path()))
    return std::unexpected(AppError::message(std::string(kIncomplete)));

  auto s = settings_get();
  if (!s) return std::unexpected(s.error());
  const std::uint32_t cap = settings::pause_cap_ms(s->pacing);
  auto planned = vx_jobs::plan::plan_job(*job, profile_, cap);
  if (!planned) return std::unexpected(AppError::job(planned.error().message()));
  auto key = vx_jobs::plan::plan_key_now(*job, profile_, cap);
  if (!key) return std::unexpected(AppError::job(key.error().message()));
  cache::touch(job->dir.path());

  Lists lists = lists_of(*job, planned->plan, cap);
  std::uint32_t rows_needed = 1;
  if (auto counted = caption_rows(id, *job))
    rows_needed = *counted;
  else
    vx_core::log::emit(vx_core::log::Level::Warn, "vx_app",
                       "the Captions track's rows couldn't be counted; " + counted.error().text(),
                       {{"job", std::to_string(id)}});

  auto session =
      vx_jobs::review::session_json(*job, vx_jobs::review::PlanKeeps{*planned}, profile_);
  if (!session) return std::unexpected(AppError::job(session.error().message()));
  if (!session->is_object())
    return std::unexpected(AppError::job("the review session isn't an object"));
  Object& out = session->as_object();

  const fs::path review_dir = job->dir.user_stage("review");
  const auto history = vx_jobs::edits::history_state(review_dir);
  const std::string& blake3 = job->media.blake3;
  out["job_id"] = Value(id);
  out["caption_rows"] = Value(rows_needed);
  out["media_path"] = Value(job->media.path.string());
  out["pause_cap_ms"] = Value(cap);
  out["approved"] = Value(approve::is_approved(review_dir, *key));
  out["edited"] = Value(!vx_jobs::edits::load_edits(review_dir).empty());
  out["lines"] = std::move(lists.lines);
  out["word_kept"] = std::move(lists.word_kept);
  out["pauses"] = std::move(lists.pauses);
  out["possible_retakes"] = std::move(lists.possible_retakes);
  out["can_undo"] = Value(history.can_undo);
  out["can_redo"] = Value(history.can_redo);
  out["manual"] = rows::correction_rows(
      vx_jobs::corrections::load(vx_jobs::corrections::log_path(config_.db_path)), blake3);
  out["reasons"] = review_reasons();
  out["corpus_id"] = Value(approve::corpus_id(blake3));
  out["stale"] = std::move(stale);
  if (auto it = out.find("warnings"); it != out.end() && it->second.is_array()) {
    for (auto& note : vx_jobs::user_state::notes_for(job->dir.path()))
      it->second.as_array().emplace_back(std::move(note));
  }
  return std::move(*session);
}

}  // namespace vx_app
