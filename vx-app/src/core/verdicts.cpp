// The owner's verdicts in the evaluation corpus: an approval with the
// snapshot of the edit it approved, a not-right report, or no verdict; and
// at start, the verdicts the job rows hold that the corpus lost.

#include <fmt/format.h>

#include "vx_app/app_core.hpp"
#include "vx_app/settings/settings.hpp"
#include "vx_core/log.hpp"
#include "vx_pipeline/plan_stage.hpp"
#include "vx_jobs/real_corpus.hpp"
#include "vx_pipeline/review.hpp"
#include "vx_retake/prompt.hpp"

namespace vx_app {

namespace {

using vx_jobs::real_corpus::Corpus;

vx_jobs::real_corpus::Versions versions_now(const vx_core::profile::Profile& profile) {
  const bool rules = profile.retake.prompt == vx_core::profile::RetakePrompt::EditingRules;
  return vx_jobs::real_corpus::Versions::now(vx_retake::prompt::prompt_version_for(rules),
                                             profile.retake.policy);
}

double duration_s(const vx_core::schema::media::MediaInfo& media) {
  if (!media.duration_pts) return 0;
  const auto tb = media.duration_time_base.get();
  return static_cast<double>(*media.duration_pts) * static_cast<double>(tb.num()) /
         static_cast<double>(tb.den());
}

// Whether the corpus already holds the row's verdict.
bool holds(const Corpus& corpus, const db::JobRow& row) {
  auto it = std::ranges::find(corpus.clips, *row.blake3, &vx_jobs::real_corpus::Clip::media_blake3);
  if (it == corpus.clips.end()) return false;
  if (*row.verdict == "approved") return it->approved.has_value();
  return std::ranges::any_of(it->not_right, [](const auto& i) { return i.status == "open"; });
}

}  // namespace

std::expected<void, AppError> AppCore::record_verdict(Corpus& corpus, const db::JobRow& row,
                                                      std::string_view verdict,
                                                      std::optional<std::string> note,
                                                      std::optional<double> time) {
  if (verdict == "not_right") {
    vx_jobs::real_corpus::not_right(corpus, *row.blake3, row.path, row.name, std::move(note), time,
                                    db::now_ms(), versions_now(profile_));
    return {};
  }
  if (verdict != "approved") {
    std::erase_if(corpus.clips, [&](const auto& c) { return c.media_blake3 == *row.blake3; });
    return {};
  }
  // The approval keeps the edit as the owner saw it: the plan at the
  // settings' pacing over the job's transcript.
  auto job = vx_jobs::review::load_cached(
      vx_jobs::cache::JobDir::at(config_.cache_root / "jobs" / *row.blake3));
  if (!job) return std::unexpected(AppError::job(job.error().message()));
  auto s = settings_get();
  if (!s) return std::unexpected(s.error());
  const std::uint32_t cap = settings::pause_cap_ms(s->pacing);
  auto planned = vx_jobs::plan::plan_job(*job, profile_, cap);
  if (!planned) return std::unexpected(AppError::job(planned.error().message()));
  auto transcript = vx_jobs::plan::transcript_of(*job);
  if (!transcript) return std::unexpected(AppError::job(transcript.error().message()));
  vx_jobs::real_corpus::approve(
      corpus, *row.blake3, row.path, row.name,
      vx_jobs::real_corpus::snapshot(planned->plan, transcript->transcript.words, cap,
                                     duration_s(job->media), versions_now(profile_), db::now_ms()));
  return {};
}

std::expected<void, AppError> AppCore::verdict_to_corpus(const db::JobRow& row,
                                                         std::string_view verdict,
                                                         std::optional<std::string> note,
                                                         std::optional<double> time) {
  if (!row.blake3)
    return std::unexpected(AppError::message("analyze the clip before giving a verdict"));
  if (config_.corpus_path.empty()) return {};
  std::lock_guard lock(cache_lock_);
  auto corpus = vx_jobs::real_corpus::load(config_.corpus_path);
  if (auto recorded = record_verdict(corpus, row, verdict, std::move(note), time); !recorded)
    return recorded;
  if (auto saved = vx_jobs::real_corpus::save(config_.corpus_path, corpus); !saved)
    return std::unexpected(AppError::message(
        fmt::format("{}: {}", config_.corpus_path.string(), saved.error().text())));
  return {};
}

void AppCore::sync_verdicts() {
  if (config_.corpus_path.empty()) return;
  auto rows = db_.list();
  if (!rows) return;
  std::lock_guard lock(cache_lock_);
  auto corpus = vx_jobs::real_corpus::load(config_.corpus_path);
  bool changed = false;
  for (const auto& row : *rows) {
    if (!row.verdict || !row.blake3 || holds(corpus, row)) continue;
    if (auto recorded =
            record_verdict(corpus, row, *row.verdict, row.verdict_note, row.verdict_time);
        !recorded) {
      vx_core::log::emit(vx_core::log::Level::Warn, "vx_app",
                         "a verdict couldn't be put back into the evaluation corpus",
                         {{"job", std::to_string(row.id)}, {"error", recorded.error().text()}});
      continue;
    }
    changed = true;
  }
  if (!changed) return;
  if (auto saved = vx_jobs::real_corpus::save(config_.corpus_path, corpus); !saved)
    vx_core::log::emit(vx_core::log::Level::Warn, "vx_app",
                       "the evaluation corpus couldn't be saved",
                       {{"file", config_.corpus_path.string()}, {"error", saved.error().text()}});
}

}  // namespace vx_app
