// The interface's commands that re-analyse, reorder, name and judge a job.

#include <fmt/format.h>

#include <cmath>
#include <filesystem>
#include <mutex>

#include "vx_app/answers.hpp"
#include "vx_app/app_core.hpp"
#include "vx_app/routines.hpp"
#include "vx_app/settings/settings.hpp"
#include "vx_core/error.hpp"
#include "vx_core/log.hpp"
#include "vx_core/utf8.hpp"
#include "vx_pipeline/analysis.hpp"
#include "vx_jobs/cache.hpp"
#include "vx_jobs/costs.hpp"
#include "vx_jobs/motion.hpp"
#include "vx_pipeline/plan_stage.hpp"
#include "vx_jobs/real_corpus.hpp"
#include "vx_pipeline/review.hpp"

namespace vx_app {
namespace {

namespace fs = std::filesystem;
using vx_core::json::Value;

constexpr std::size_t kTitleMax = 120;
constexpr std::size_t kNoteMax = 500;
// The rules version of the motion edits from which a re-analysis may seed
// keyframes again.
constexpr std::uint32_t kMotionRules = 2;

// Every operation that changes a job's motion edits takes this lock, so that
// a load-change-save never interleaves with another.
std::mutex& keyframes_lock() {
  static std::mutex lock;
  return lock;
}

AppError no_job(std::int64_t id) {
  return AppError::message(fmt::format("no job {}", id));
}

// Runs of Unicode white space become one space; none at either end.
std::string collapse_white_space(std::string_view text) {
  std::string out;
  bool pending_space = false;
  while (!text.empty()) {
    auto d = vx_core::utf8::decode(text);
    if (vx_core::utf8::is_white_space(d.c)) {
      pending_space = !out.empty();
    } else {
      if (pending_space) out += ' ';
      pending_space = false;
      out.append(text.substr(0, d.len));
    }
    text.remove_prefix(d.len);
  }
  return out;
}

}  // namespace

void AppCore::fresh_answers(std::int64_t id) {
  auto row = db_.get(id);
  if (!row || !*row || !(*row)->blake3) return;
  const auto& r = **row;
  // A clip's answers are kept under its own key: the hash, "-clip", its id.
  answers::fresh(r.clip_of ? fmt::format("{}-clip{}", *r.blake3, r.id) : *r.blake3);
}

std::expected<db::JobRow, AppError> AppCore::reanalyse(std::int64_t id) {
  fresh_answers(id);
  auto row = get_job(id);
  if (!row) return std::unexpected(row.error());
  if (row->kind == "clips") {
    return std::unexpected(
        AppError::message("A Clips long video isn't analyzed itself: re-analyze its clips."));
  }
  const Value* estimate = row->stale ? row->stale->find("estimate") : nullptr;
  const Value* free = estimate ? estimate->find("free") : nullptr;
  if (!(free && free->is_bool() && free->as_bool())) {
    auto today = vx_jobs::costs::Local::of(db::now_ms(), local_offset());
    if (auto ok = ledger_->may_spend(today); !ok)
      return std::unexpected(AppError::message(ok.error()));
  }
  if (row->blake3) {
    vx_jobs::cache::JobDir dir(config_.cache_root, *row->blake3);
    if (auto bundle = vx_jobs::review::load_cached(dir)) {
      vx_jobs::plan::unpin(*bundle);
      std::lock_guard lock(keyframes_lock());
      auto review = dir.user_stage("review");
      auto edits = vx_jobs::motion::load_edits(review);
      if (edits.rules && *edits.rules < kMotionRules) {
        edits.rules = kMotionRules;
        if (auto saved = vx_jobs::motion::save_edits(review, edits); !saved) {
          return std::unexpected(
              AppError::message(fmt::format("saving the keyframes: {}", saved.error().text())));
        }
      }
    }
  }
  if (auto options = video_options(id)) {
    if (!options->caption_digits && !options->caption_digits_set) {
      options->caption_digits = true;
      options->caption_digits_set = true;
      if (auto saved = save_video_options(id, *options); !saved)
        return std::unexpected(saved.error());
    }
  }
  auto changed = db_.requeue_reanalyse(id);
  if (!changed) return std::unexpected(AppError::database(changed.error()));
  if (!*changed) {
    return std::unexpected(AppError::message(
        fmt::format("only a finished video can be re-analyzed (this one is {})", row->state)));
  }
  vx_core::log::emit(vx_core::log::Level::Info, "vx_app", "re-analysing at the owner's request",
                     {{"job", std::to_string(id)}});
  emit_job(id);
  wake_workers();
  return get_job(id);
}

std::expected<void, AppError> AppCore::reorder_job(std::int64_t id,
                                                   std::optional<std::int64_t> before) {
  if (auto r = db_.reorder(id, before); !r) return std::unexpected(AppError::database(r.error()));
  emitter_->emit("job://reordered", Value(vx_core::json::Object{}));
  return {};
}

std::expected<db::JobRow, AppError> AppCore::set_title(std::int64_t id, std::string_view title) {
  fresh_answers(id);
  std::string collapsed = collapse_white_space(title);
  if (collapsed.empty()) return reset_title(id);
  if (vx_core::utf8::count(collapsed) > kTitleMax)
    return std::unexpected(AppError::message("a title can be at most 120 characters"));
  auto changed = db_.set_user_title(id, collapsed);
  if (!changed) return std::unexpected(AppError::database(changed.error()));
  if (!*changed) return std::unexpected(no_job(id));
  emit_job(id);
  return get_job(id);
}

std::expected<db::JobRow, AppError> AppCore::reset_title(std::int64_t id) {
  fresh_answers(id);
  auto changed = db_.reset_title(id);
  if (!changed) return std::unexpected(AppError::database(changed.error()));
  if (!*changed) return std::unexpected(no_job(id));
  emit_job(id);
  return get_job(id);
}

std::expected<db::JobRow, AppError> AppCore::set_verdict(std::int64_t id, std::string_view verdict,
                                                         std::optional<std::string_view> note,
                                                         std::optional<double> time) {
  if (verdict != "approved" && verdict != "not_right" && verdict != "none") {
    return std::unexpected(
        AppError::message(fmt::format("unknown verdict {}: use approved, not_right or none",
                                      vx_core::error::quoted(vx_core::error::clipped(verdict)))));
  }
  std::optional<std::string> kept_note;
  if (note) {
    auto trimmed = vx_core::utf8::trim(*note);
    if (vx_core::utf8::count(trimmed) > kNoteMax)
      return std::unexpected(AppError::message("a note can be at most 500 characters"));
    if (!trimmed.empty()) kept_note = std::string(trimmed);
  }
  std::optional<double> kept_time;
  if (time && std::isfinite(*time) && (*time > 0 || *time == 0)) kept_time = *time;
  const bool not_right = verdict == "not_right";
  if (!not_right) {
    kept_note.reset();
    kept_time.reset();
  }
  std::optional<std::string_view> stored;
  if (verdict != "none") stored = verdict;

  // The evaluation corpus hears of the verdict first: a job it cannot be
  // recorded for keeps its row unchanged.
  auto row = get_job(id);
  if (!row) return std::unexpected(row.error());
  if (auto recorded = verdict_to_corpus(*row, verdict, kept_note, kept_time); !recorded)
    return std::unexpected(recorded.error());

  auto changed = db_.set_verdict(id, stored, kept_note, kept_time);
  if (!changed) return std::unexpected(AppError::database(changed.error()));
  if (!*changed) return std::unexpected(no_job(id));
  emit_job(id);
  return get_job(id);
}

}  // namespace vx_app
