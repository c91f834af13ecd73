#include "vx_app/pipeline.hpp"

#include "core/threads.hpp"
#include "vx_app/estimate.hpp"

#include <fmt/format.h>

#include <algorithm>
#include <cmath>
#include <thread>

#include "vx_app/settings/settings.hpp"
#include "vx_core/log.hpp"
#include "vx_core/timing.hpp"
#include "vx_pipeline/photos.hpp"
#include "vx_pipeline/plan_stage.hpp"
#include "vx_pipeline/reanalyse.hpp"
#include "vx_pipeline/review.hpp"
#include "vx_pipeline/title_stage.hpp"
#include "vx_retake/voice.hpp"
#include "vx_pipeline/retake_stage.hpp"
#include "vx_transcribe/whisperx.hpp"

namespace vx_app::pipeline {
namespace {

namespace fs = std::filesystem;
using vx_core::json::Value;

run::JobError job_error(const vx_jobs::analyze::JobError& e) {
  return run::JobError{e.message()};
}

run::SeamStatus seam_status(vx_core::schema::plan::SeamStatus s) {
  switch (s) {
    case vx_core::schema::plan::SeamStatus::Flagged:
      return run::SeamStatus::Flagged;
    case vx_core::schema::plan::SeamStatus::Extended:
      return run::SeamStatus::Extended;
    case vx_core::schema::plan::SeamStatus::Ok:
      break;
  }
  return run::SeamStatus::Ok;
}

// The staleness object the job row carries: why, the stages to redo and the
// estimate; every figure in it is a guess made without asking anyone.
Value stale_value(const vx_jobs::reanalyse::StaleReport& report) {
  vx_core::json::Array steps;
  for (const auto& s : report.stages) steps.emplace_back(s);
  vx_core::json::Object estimate{
      {"claude_calls", Value(static_cast<std::uint64_t>(report.calls))},
      {"tokens", Value(static_cast<std::uint64_t>(std::ceil(std::max(0.0, report.mz_tokens))))},
      {"free", Value(report.free)},
      {"approximate", Value(true)}};
  return Value(vx_core::json::Object{{"reason", Value(report.reason)},
                                     {"steps", Value(std::move(steps))},
                                     {"estimate", Value(std::move(estimate))}});
}

// What the re-analysis estimate needs of a job: its transcript's size, its
// length and whether a cloud transcript is already kept.
estimate::JobFacts job_facts(const vx_jobs::analyze::Analysis& job) {
  estimate::JobFacts facts;
  if (auto t = vx_jobs::transcribe::load_transcript_in(job.dir.path())) {
    facts.words = t->transcript.words.size();
    for (const auto& w : t->transcript.words) facts.text_bytes += w.text.size();
  }
  std::error_code ec;
  for (const auto& entry : fs::directory_iterator(job.dir.stage("transcribe"), ec)) {
    const std::string name = entry.path().filename().string();
    if (name.size() > 8 && name.starts_with("deepgram_")) facts.cloud_transcript = true;
  }
  if (job.media.duration_pts) {
    const auto tb = job.media.duration_time_base.get();
    if (tb.den() != 0)
      facts.duration_s = static_cast<double>(*job.media.duration_pts) *
                         static_cast<double>(tb.num()) / static_cast<double>(tb.den());
  }
  return facts;
}

// Waits between retries in 50 ms steps, ending early once the job is
// cancelled.
auto cancellable_pause(const CancelToken& cancel) {
  return [cancel](auto wait) {
    const auto until = std::chrono::steady_clock::now() +
                       std::chrono::duration_cast<std::chrono::steady_clock::duration>(wait);
    while (!cancel.is_cancelled() && std::chrono::steady_clock::now() < until) {
      std::this_thread::sleep_for(std::min<std::chrono::steady_clock::duration>(
          std::chrono::milliseconds(50), until - std::chrono::steady_clock::now()));
    }
  };
}

class JobStages final : public run::Stages {
 public:
  explicit JobStages(Setup setup) : setup_(std::move(setup)) {
    if (setup_.ai) setup_.ai->context.transport = setup_.ai->transport.get();
  }

  std::expected<void, run::JobError> combine(const std::string&, const CancelToken&,
                                             StageHook&) override {
    // Recordings joined from several clips are made by the combining step
    // once it is wired here; a single file needs nothing.
    return {};
  }

  // A still gets its picture, thumbnail and video before it is analysed like
  // a recording; other media pass straight on.
  std::expected<void, run::JobError> photos(const std::string& path, StageHook& hook) override {
    auto made = vx_jobs::photos::ensure(
        setup_.tools, path, [&hook](std::string_view stage, float f) { hook(stage, f); });
    if (!made) return std::unexpected(job_error(made.error()));
    return {};
  }

  std::expected<run::Analysis, run::JobError> analyze(
      const std::string& path, const CancelToken& cancel, StageHook& hook,
      const run::EarlyTranscriptHook& early) override {
    auto progress = [&hook](std::string_view stage, double f) {
      hook(stage, static_cast<float>(f));
    };
    auto extracted = [&early](const vx_jobs::cache::JobDir& dir, std::uint32_t rate) {
      if (early) early(dir.path(), rate);
    };
    auto a =
        vx_jobs::analyze::analyze_with_hook(setup_.tools, path, setup_.cache_root, setup_.profile,
                                            setup_.vad_model, &cancel, progress, extracted);
    if (!a) return std::unexpected(job_error(a.error()));
    run::Analysis out;
    out.media_path = path;
    out.blake3 = a->media.blake3;
    out.job_dir = a->dir.path();
    out.warnings = a->warnings;
    out.is_still = vx_jobs::photos::is_still(path);
    out.bundle = std::make_shared<const vx_jobs::analyze::Analysis>(std::move(*a));
    return out;
  }

  std::expected<run::Transcription, run::JobError> transcribe(const run::Analysis& analysis,
                                                              const CancelToken& cancel,
                                                              StageHook& hook, bool clips_project,
                                                              std::int64_t) override {
    const auto& a = analysis_of(analysis);
    // A Clips project's long video keeps a finished transcript: its clips
    // are cut from those words.
    if (clips_project) {
      auto kept = vx_jobs::transcribe::load_transcript_in(a.dir.path());
      if (kept && kept->version == vx_jobs::transcribe::kBuilderVersion &&
          !kept->transcript.words.empty()) {
        hook("transcribing", 1.0f);
        return transcription_of(std::move(*kept));
      }
    }
    auto progress = [&hook](std::string_view stage, double f) {
      hook(stage, static_cast<float>(f));
    };
    auto profile = setup_.profile;
    if (clips_project) profile.transcribe.whisperx = false;
    auto t = vx_jobs::transcribe::transcribe_stage(setup_.tools, a, profile,
                                                   transcribe_setup(cancel), &cancel, progress);
    if (!t) return std::unexpected(job_error(t.error()));
    return transcription_of(std::move(*t));
  }

  std::expected<run::RetakeOutcome, run::JobError> retake(const run::Analysis& analysis,
                                                          const run::Transcription& transcription,
                                                          const CancelToken& cancel,
                                                          StageHook& hook, bool serial_import,
                                                          const run::PlanStep& plan_step) override {
    const auto& a = analysis_of(analysis);
    const auto& t = transcript_of(transcription);
    vx_retake::client::AiContext ai;
    bool with_ai = setup_.ai.has_value();
    if (setup_.ai) ai = setup_.ai->context;
    vx_jobs::retake::RetakeSetup rs;
    rs.relay = setup_.relay.get();
    rs.no_ai_reason = setup_.no_ai_reason;
    auto profile = setup_.profile;
    std::shared_ptr<vx_retake::client::JsonTransport> direct;
    if (setup_.access) {
      const auto acc = setup_.access();
      profile.retake = profile.retake.with_settings(acc.trim_opening_okay);
      with_ai = acc.ai.open();
      rs.no_ai_reason = acc.ai.message;
      if (acc.relay) rs.relay = acc.relay.get();
      if (with_ai) {
        if (!ai.transport) {
          direct = std::make_shared<vx_retake::client::DirectJson>();
          ai.transport = direct.get();
          ai.url = std::string(vx_retake::client::kProviderBase) +
                   std::string(vx_retake::client::kMessagesPath);
          ai.sleep = cancellable_pause(cancel);
        }
        ai.api_key = acc.ai.key;
        ai.model = acc.llm_model;
        ai.effort = profile.retake.effort;
        ai.fallback = profile.retake.server_fallback;
      }
    }
    ai.cancelled = [cancel] { return cancel.is_cancelled(); };
    rs.ai = with_ai ? &ai : nullptr;
    rs.visual = [&]() -> std::expected<vx_jobs::visual::VisualFile, vx_jobs::analyze::JobError> {
      auto track = vx_jobs::visual::visual_stage(
          a, setup_.profile, [&cancel] { return !cancel.is_cancelled(); }, setup_.visual);
      if (!track) return std::unexpected(std::move(track.error()));
      return vx_jobs::visual::VisualFile{
          vx_jobs::visual::analysis_key(a.media.blake3, setup_.profile.vision), std::move(*track)};
    };
    rs.progress = [&hook](std::string_view stage, double f) { hook(stage, static_cast<float>(f)); };
    auto decided = vx_jobs::retake::retake_stage_with(a, profile, t, rs);
    if (!decided) return std::unexpected(job_error(decided.error()));

    run::RetakeOutcome out;
    // The plan runs beside the title request unless the import is serial.
    std::optional<run::PlanResult> planned;
    {
      std::optional<std::jthread> beside;
      if (!serial_import && plan_step) {
        beside.emplace([&planned, &plan_step, &a, label = vx_core::timing::job()] {
          vx_core::timing::set_job(label);
          try {
            planned = plan_step();
          } catch (...) {
            // A planning that breaks fails this job, not the worker.
            vx_core::log::emit(vx_core::log::Level::Error, "vx_app",
                               "planning stopped: " + panic_text(std::current_exception()));
            planned = std::unexpected(job_error(
                vx_jobs::analyze::JobError::Failed{a.media.path, "planning panicked", "planning"}));
          }
        });
      }
      out.title = title_of(a, t, *decided, rs.ai).title;
    }
    out.plan = std::move(planned);
    return out;
  }

  run::PlanResult plan(const run::Analysis& analysis, std::uint32_t pause_ms) override {
    auto span = vx_core::timing::span("plan + seam verify");
    auto p = vx_jobs::plan::plan_job(analysis_of(analysis), setup_.profile, pause_ms);
    if (!p) return std::unexpected(job_error(p.error()));
    run::Planned out;
    out.warnings = p->warnings;
    for (const auto& s : p->plan.seams) out.seams.push_back(seam_status(s.status));
    out.plan = std::make_shared<const vx_plan::planner::Planned>(std::move(*p));
    return out;
  }

  void warm_recogniser() override {
    if (!setup_.profile.transcribe.whisperx) return;
    const bool turbo =
        setup_.profile.transcribe.whisperx_model == vx_core::profile::WhisperxModel::LargeV3Turbo;
    auto runtime = vx_transcribe::whisperx::Whisperx::locate(setup_.transcribe.whisperx_dir,
                                                             setup_.transcribe.models_dir, turbo);
    if (runtime) runtime->warm(setup_.cache_root);
  }

  void prefetch_transcript(const fs::path& job_dir, std::uint32_t rate, const CancelToken& cancel,
                           std::int64_t) override {
    // Through the same door as the transcription it stands in for.
    const auto ts = transcribe_setup(cancel);
    if (!ts.deepgram) return;
    (void)vx_jobs::transcribe::prefetch_deepgram(setup_.tools, vx_jobs::cache::JobDir::at(job_dir),
                                                 rate, setup_.profile.transcribe, *ts.deepgram,
                                                 ts.deepgram_params, &cancel);
  }

  Value summary(const run::RunOutput& output) override {
    vx_core::json::Array warnings;
    for (const auto& w : output.analysis.warnings) warnings.emplace_back(w);
    vx_core::json::Object out{{"warnings", Value(std::move(warnings))}};
    if (output.analysis.bundle) {
      const auto& a = analysis_of(output.analysis);
      const double rate = std::max<std::uint32_t>(1, a.track.source_rate.get());
      std::int64_t speech = 0;
      for (const auto& r : a.track.regions)
        if (r.kind == vx_core::schema::speech::RegionKind::Speech)
          speech += std::max<std::int64_t>(0, r.end.value - r.start.value);
      out.emplace("speech_s", Value(static_cast<double>(speech) / rate));
    }
    if (output.transcription.data)
      out.emplace("words", Value(static_cast<std::uint64_t>(
                               transcript_of(output.transcription).transcript.words.size())));
    return Value(std::move(out));
  }

  std::optional<std::string> run_clip(const db::JobRow&, const CancelToken&) override {
    return "Clips cut from a long video are not made by this pipeline yet.";
  }

  std::optional<Value> stale(const db::JobRow& row) override {
    if (!row.blake3 || row.kind == "clips") return std::nullopt;
    auto job = vx_jobs::review::load_cached(vx_jobs::cache::JobDir(setup_.cache_root, *row.blake3));
    if (!job) return std::nullopt;
    vx_jobs::reanalyse::StageQuestions questions;
    questions.planner_stale = [this](const vx_jobs::analyze::Analysis& a,
                                     const vx_core::profile::RetakeParams& params) {
      auto profile = setup_.profile;
      profile.retake = params;
      return vx_jobs::plan::planner_stale(a, profile);
    };
    questions.set_levels = [](const vx_jobs::analyze::Analysis& a,
                              std::span<vx_retake::WordView> words) {
      if (auto t = vx_jobs::transcribe::load_transcript_in(a.dir.path()))
        vx_jobs::retake::measure_voice(words, t->transcript, a.dir);
    };
    auto report = vx_jobs::reanalyse::stale(*job, setup_.profile.retake, estimate_model(),
                                            row.title.has_value(), questions);
    if (!report) return std::nullopt;
    Value value = stale_value(*report);
    estimate::complete(value, job_facts(*job));
    return value;
  }

 private:
  vx_jobs::title::TitleFile title_of(const vx_jobs::analyze::Analysis& a,
                                     const vx_jobs::transcribe::TranscriptFile& t,
                                     const vx_retake::RetakeResult& decided,
                                     const vx_retake::client::AiContext* ai) {
    if (setup_.title) return setup_.title(a, t, decided);
    return vx_jobs::title::title_stage_with(a, t, decided, ai, nullptr);
  }

  static run::Transcription transcription_of(vx_jobs::transcribe::TranscriptFile file) {
    run::Transcription out;
    out.warnings = file.warnings;
    out.data = std::make_shared<const vx_jobs::transcribe::TranscriptFile>(std::move(file));
    return out;
  }

  // The transcription set-up of one run: the cloud door the core chose and
  // the user's key terms.
  vx_jobs::transcribe::TranscribeSetup transcribe_setup(const CancelToken& cancel) const {
    auto ts = setup_.transcribe;
    if (!setup_.access) return ts;
    const auto acc = setup_.access();
    ts.deepgram_params.keyterms = acc.keyterms;
    if (!acc.transcription.open()) {
      ts.deepgram.reset();
      ts.deepgram_off_reason = acc.transcription.message;
      return ts;
    }
    vx_jobs::transcribe::DeepgramAccess d =
        ts.deepgram ? *ts.deepgram : vx_jobs::transcribe::DeepgramAccess{};
    if (!d.transport)
      d.transport = std::make_shared<const vx_transcribe::deepgram::DirectTransport>();
    if (!d.pause) d.pause = cancellable_pause(cancel);
    d.key = acc.transcription.key;
    ts.deepgram = std::move(d);
    ts.deepgram_off_reason.reset();
    return ts;
  }

  std::string estimate_model() const {
    if (setup_.estimate_model) return setup_.estimate_model();
    return setup_.ai ? setup_.ai->context.model : settings::default_llm_model();
  }

  Setup setup_;
};

}  // namespace

std::shared_ptr<run::Stages> make_stages(Setup setup) {
  return std::make_shared<JobStages>(std::move(setup));
}

const vx_jobs::analyze::Analysis& analysis_of(const run::Analysis& analysis) {
  return *static_cast<const vx_jobs::analyze::Analysis*>(analysis.bundle.get());
}

const vx_jobs::transcribe::TranscriptFile& transcript_of(const run::Transcription& transcription) {
  return *static_cast<const vx_jobs::transcribe::TranscriptFile*>(transcription.data.get());
}

}  // namespace vx_app::pipeline
