#include "vx_pipeline/retake_stage.hpp"

#include <fmt/format.h>

#include <system_error>

#include "vx_acoustic/arrays.hpp"
#include "vx_acoustic/track.hpp"
#include "vx_core/digest.hpp"
#include "vx_core/json.hpp"
#include "vx_core/log.hpp"
#include "vx_core/timing.hpp"
#include "vx_pipeline/photos.hpp"
#include "vx_jobs/retake_json.hpp"
#include "vx_retake/detect.hpp"
#include "vx_retake/prompt.hpp"
#include "vx_retake/voice.hpp"

namespace vx_jobs::retake {

namespace fs = std::filesystem;
using analyze::JobError;
using vx_core::profile::Profile;
using vx_core::profile::RetakePrompt;

namespace {

constexpr std::string_view kRuleEngine = "rule-engine-v6";
constexpr std::string_view kLastTake = "last-take-v20";
constexpr std::string_view kSecondSign = "second-sign-v1";

bool editing_rules_of(const Profile& profile) {
  return profile.retake.prompt == RetakePrompt::EditingRules;
}

std::string_view policy_tag(const Profile& profile) {
  return profile.retake.policy ? "policy-v4" : "no-policy";
}

// Why no AI may look at this job's words, or none when it may.
struct AiChoice {
  bool use = false;
  std::optional<std::string> reason;
};

AiChoice choose_ai(const analyze::Analysis& analysis, const TranscriptFile& transcript,
                   const RetakeSetup& setup, bool photo) {
  AiChoice c;
  if (!vx_acoustic::track::has_speech(analysis.media, analysis.track) ||
      transcript.transcript.words.empty()) {
    c.reason = "no speech";
  } else {
    c.use = !photo && setup.ai != nullptr;
    c.reason = setup.no_ai_reason;
  }
  if (photo) c.reason = "a photo";
  return c;
}

void report(const RetakeSetup& setup, double fraction) {
  if (setup.progress) setup.progress("retake", fraction);
}

}  // namespace

fs::path retake_path(const analyze::Analysis& analysis) {
  return result_path(analysis.dir.path());
}

std::optional<RetakeFile> load_retake(const analyze::Analysis& analysis) {
  return load_retake_in(analysis.dir.path());
}

std::string versions_for(const Profile& profile) {
  return versions_text(vx_retake::prompt::prompt_version_for(editing_rules_of(profile)),
                       profile.retake.policy);
}

std::string result_key(std::string_view transcript_hash, std::string_view visual_hash,
                       const Profile& profile, const vx_retake::client::AiContext* ai) {
  const bool rules = editing_rules_of(profile);
  const auto [prompt_hash, schema_hash] = vx_retake::prompt::hashes_for(rules);
  const std::string_view parts[] = {transcript_hash,
                                    visual_hash,
                                    vx_retake::prompt::prompt_version_for(rules),
                                    prompt_hash,
                                    schema_hash,
                                    kRuleEngine,
                                    kLastTake,
                                    kSecondSign,
                                    policy_tag(profile),
                                    profile.retake.guard ? "guard" : "",
                                    profile.retake.trim_opening_okay ? "trim-opening" : "",
                                    ai ? std::string_view(ai->model) : "rules",
                                    ai ? std::string_view(ai->effort) : ""};
  // Each text ends with a zero byte so that no two lists run together alike.
  std::string text;
  for (auto p : parts) {
    text += p;
    text += '\0';
  }
  return vx_core::digest::blake3_hex({text});
}

void measure_voice(std::span<vx_retake::WordView> words,
                   const vx_core::schema::transcript::Transcript& transcript,
                   const cache::JobDir& dir) {
  auto rms = vx_acoustic::arrays::read(dir.acoustic("rms.vxf"));
  if (!rms) return;
  auto mono = vx_acoustic::arrays::read(dir.mono());
  vx_retake::voice::measure(words, transcript, &*rms, mono ? &*mono : nullptr);
}

std::expected<vx_retake::RetakeResult, JobError> retake_stage_with(
    const analyze::Analysis& analysis, const Profile& profile, const TranscriptFile& transcript,
    const RetakeSetup& setup) {
  report(setup, 0.0);
  const fs::path source = analysis.media.path;
  std::error_code ec;
  const bool photo = fs::exists(photos::marker_path(source), ec);
  const AiChoice choice = choose_ai(analysis, transcript, setup, photo);
  const vx_retake::client::AiContext* ai = choice.use ? setup.ai : nullptr;

  std::optional<visual::VisualFile> seen;
  if (setup.visual) {
    auto span = vx_core::timing::span("visual: Apple Vision (faces, events)");
    auto v = setup.visual();
    if (!v) return std::unexpected(v.error());
    seen = std::move(*v);
  }
  report(setup, 0.3);

  const std::string key =
      result_key(transcript.hash, seen ? std::string_view(seen->hash) : "", profile, ai);
  const std::string versions = versions_for(profile);
  if (auto stored = load_retake(analysis); stored && stored->hash == key) {
    if (stored->versions != versions) {
      stored->versions = versions;
      if (auto text = vx_core::json::to_json(*stored, vx_core::json::Layout::Compact))
        (void)vx_acoustic::arrays::write_atomic(retake_path(analysis), *text);
    }
    report(setup, 1.0);
    return std::move(stored->result);
  }

  const fs::path llm = analysis.dir.stage("retake") / "llm";
  if (fs::create_directories(llm, ec); ec) {
    return std::unexpected(JobError(JobError::Io{llm, "retake", "creating cache dir", ec}));
  }
  const std::uint32_t rate = analysis.track.source_rate.get();
  auto words = vx_retake::prompt::views(transcript.transcript, rate);
  {
    auto span = vx_core::timing::span("retake: word levels");
    measure_voice(words, transcript.transcript, analysis.dir);
  }
  if (seen) vx_retake::prompt::set_visual(words, transcript.transcript, seen->track);

  // A multi-part project composes its result from its parts' decisions; that
  // step joins here once projects keep per-part decisions.
  vx_retake::DetectOptions options;
  options.editing_rules = editing_rules_of(profile);
  options.guard = profile.retake.guard;
  if (profile.retake.policy) options.policy = profile.retake.trim_opening_okay;

  vx_retake::RetakeResult result;
  if (setup.relay && choice.use) {
    auto span = vx_core::timing::span("claude: cuts/retakes (AI worker)");
    auto cut = setup.relay->cut(words, profile.retake.trim_opening_okay);
    if (cut) {
      result = std::move(*cut);
    } else {
      result = vx_retake::detect(words, nullptr, llm, options);
      result.warnings.insert(
          result.warnings.begin(),
          "Retakes and fillers were found by the built-in rules: " + cut.error());
    }
  } else {
    auto span = vx_core::timing::span("claude: cuts/retakes");
    result = vx_retake::detect(words, ai, llm, options);
  }
  if (analysis.media.video && seen && !seen->track.available && seen->track.note)
    result.warnings.push_back(*seen->track.note);
  if (!choice.use) {
    result.warnings.insert(result.warnings.begin(),
                           "Retakes and fillers were found by the built-in rules (" +
                               choice.reason.value_or("the AI edit is off") + ").");
  }
  vx_core::log::emit(vx_core::log::Level::Info, "vx_jobs::retake", "retake pass",
                     {{"source", result.source == vx_retake::Source::Rules ? "rules" : "llm"},
                      {"ranges", std::to_string(result.ranges.size())},
                      {"calls", std::to_string(result.usage.calls)}});

  RetakeFile file{key, result, versions};
  auto text = vx_core::json::to_json(file, vx_core::json::Layout::Pretty);
  if (!text) std::abort();  // every field of the record writes
  if (auto w = vx_acoustic::arrays::write_atomic(retake_path(analysis), *text); !w)
    return std::unexpected(JobError(w.error()));
  report(setup, 1.0);
  return result;
}

std::optional<std::string> stale_reason_in(const fs::path& job_folder, const Profile& profile) {
  auto transcript = transcribe::load_transcript_in(job_folder);
  if (!transcript) return "no transcript";
  if (transcript->version != transcribe::kBuilderVersion) {
    return "transcript made by " +
           (transcript->version.empty() ? std::string("an older version") : transcript->version) +
           " (now " + std::string(transcribe::kBuilderVersion) + ")";
  }
  return stale_reason_in(job_folder, versions_for(profile));
}

}  // namespace vx_jobs::retake
