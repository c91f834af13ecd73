#include "vx_pipeline/reanalyse.hpp"

#include <cmath>
#include <system_error>

#include "vx_core/log.hpp"
#include "vx_jobs/motion.hpp"
#include "vx_pipeline/project_compose.hpp"
#include "vx_jobs/retake.hpp"
#include "vx_pipeline/title_stage.hpp"
#include "vx_jobs/transcribe.hpp"
#include "vx_jobs/visual.hpp"
#include "vx_retake/client.hpp"
#include "vx_retake/detect.hpp"
#include "vx_retake/prompt.hpp"

namespace vx_jobs::reanalyse {

namespace fs = std::filesystem;

namespace {

constexpr std::uint64_t kRetakeOutputTokens = 1110;
constexpr std::uint64_t kTitleInputTokens = 930;
constexpr std::uint64_t kTitleOutputTokens = 30;

double stale_rounded(double value, double scale) {
  return std::round(value * scale) / scale;
}

bool kept_cloud_answer(const fs::path& folder) {
  std::error_code ec;
  fs::directory_iterator it(folder, ec);
  for (fs::directory_iterator end; !ec && it != end; it.increment(ec))
    if (it->path().filename().string().starts_with("deepgram_")) return true;
  return false;
}

double stale_video_minutes(const vx_core::schema::media::MediaInfo& media) {
  if (!media.duration_pts) return 0;
  const auto us = vx_core::rational::Rational::integer(*media.duration_pts)
                      .mul_round(*vx_core::rational::Rational::make(
                                     media.duration_time_base.get().num() * 1000000,
                                     media.duration_time_base.get().den()),
                                 vx_core::rational::Rounding::NearestEven);
  if (!us) return 0;
  return stale_rounded(static_cast<double>(*us) / 60'000'000.0, 100);
}

}  // namespace

std::optional<std::string> motion_stale(const analyze::Analysis& job) {
  const auto edits = motion::load_edits(job.dir.user_stage("review"));
  if (edits.enabled == true && edits.rules && *edits.rules < 2)
    return "the keyframe rules changed (punches only on short statements, smooth list steps)";
  return std::nullopt;
}

std::optional<StaleReport> stale(const analyze::Analysis& job,
                                 const vx_core::profile::RetakeParams& params,
                                 std::string_view model, bool has_title,
                                 const StageQuestions& questions) {
  const bool editing_rules = params.prompt == vx_core::profile::RetakePrompt::EditingRules;
  const fs::path folder = job.dir.path();
  const auto retake_reason = retake::stale_reason_in(
      folder,
      retake::versions_text(vx_retake::prompt::prompt_version_for(editing_rules), params.policy));
  const auto planner_reason =
      questions.planner_stale ? questions.planner_stale(job, params) : std::nullopt;
  const auto motion_reason = motion_stale(job);
  if (!retake_reason && !planner_reason && !motion_reason && has_title) return std::nullopt;

  StaleReport report;
  const auto transcript = transcribe::load_transcript_in(folder);
  const bool merge_changed =
      retake_reason && retake_reason->find("transcript") != std::string::npos;
  if (merge_changed) {
    report.stages.emplace_back("merging");
    if (!kept_cloud_answer(folder / "transcribe"))
      report.deepgram_minutes = stale_video_minutes(job.media);
  }

  std::optional<vx_retake::RetakeResult> kept;
  if (retake_reason) {
    report.stages.emplace_back("retake");
    if (transcript) {
      const std::uint32_t rate = job.track.source_rate.get();
      auto views = vx_retake::prompt::views(transcript->transcript, rate);
      if (questions.set_levels) questions.set_levels(job, views);
      if (auto track = visual::load_visual(folder))
        vx_retake::prompt::set_visual(views, transcript->transcript, track->track);
      auto composed = project::compose_retake(job, transcript->transcript);
      if (!(composed && *composed)) {
        vx_retake::client::Refuse refuse;
        vx_retake::client::AiContext ai;
        ai.api_key = "placeholder";
        ai.model = std::string(model);
        ai.effort = params.effort;
        ai.fallback = params.server_fallback;
        ai.url = std::string(vx_retake::client::kProviderBase) +
                 std::string(vx_retake::client::kMessagesPath);
        ai.transport = &refuse;
        ai.sleep = [](vx_retake::client::Duration) {};
        vx_retake::DetectOptions flags;
        flags.editing_rules = editing_rules;
        flags.guard = params.guard;
        if (params.policy) flags.policy = params.trim_opening_okay;
        auto result = vx_retake::detect(views, &ai, folder / "retake" / "llm", flags);
        const auto sizes = refuse.sizes();
        for (auto size : sizes)
          report.input_tokens += static_cast<std::uint64_t>(std::llround(size / 2.6));
        report.output_tokens += kRetakeOutputTokens * sizes.size();
        report.calls += static_cast<std::uint32_t>(sizes.size());
        report.transcript_changed = merge_changed;
        if (sizes.empty() && !merge_changed) kept = std::move(result);
      }
    }
  }

  bool title_counts = !has_title;
  if (has_title) {
    const auto chosen = model.empty() ? std::nullopt : std::optional<std::string_view>(model);
    title_counts = transcript && kept ? title::would_ask(job, *transcript, *kept, chosen)
                                      : retake_reason.has_value();
  }
  if (title_counts) {
    report.stages.emplace_back("title");
    report.calls += 1;
    report.input_tokens += kTitleInputTokens;
    report.output_tokens += kTitleOutputTokens;
  }

  const double dollars =
      0.0043 * report.deepgram_minutes + (2.0 * static_cast<double>(report.input_tokens) +
                                          10.0 * static_cast<double>(report.output_tokens)) /
                                             1'000'000.0;
  report.mz_tokens = std::round(dollars / 0.001 * 10) / 10;
  vx_core::log::emit(vx_core::log::Level::Debug, "vx_jobs::reanalyse", "re-analyse estimate",
                     {{"input_tokens", std::to_string(report.input_tokens)},
                      {"output_tokens", std::to_string(report.output_tokens)},
                      {"deepgram_minutes", std::to_string(report.deepgram_minutes)},
                      {"mz_tokens", std::to_string(report.mz_tokens)}});
  report.free = report.deepgram_minutes == 0 && report.calls == 0;
  if (retake_reason || planner_reason) report.stages.emplace_back("planning");
  if (motion_reason) report.stages.emplace_back("keyframes");

  std::optional<std::string> retake_said;
  if (retake_reason) {
    if (retake_reason->starts_with("transcript made by"))
      retake_said =
          "the transcript merge changed (" + std::string(transcribe::kBuilderVersion) + ")";
    else if (retake_reason->starts_with("retake decisions made by"))
      retake_said = "the retake rules changed (" + *retake_reason + ")";
    else
      retake_said = retake_reason;
  }
  const auto reasons = present_reasons(retake_said, planner_reason, motion_reason);
  for (std::size_t k = 0; k < reasons.size(); ++k) report.reason += (k ? "; " : "") + reasons[k];
  if (reasons.empty()) report.reason = "no title yet";
  return report;
}

std::vector<std::string> present_reasons(const std::optional<std::string>& retake,
                                         const std::optional<std::string>& plan,
                                         const std::optional<std::string>& motion) {
  std::vector<std::string> out;
  for (const auto* reason : {&retake, &plan, &motion})
    if (*reason) out.push_back(**reason);
  return out;
}

}  // namespace vx_jobs::reanalyse
