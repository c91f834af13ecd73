#include "vx_pipeline/plan_stage.hpp"

#include <fmt/format.h>

#include <algorithm>
#include <array>
#include <fstream>
#include <sstream>

#include "vx_acoustic/arrays.hpp"
#include "vx_acoustic/track.hpp"
#include "vx_core/digest.hpp"
#include "vx_core/json.hpp"
#include "vx_core/log.hpp"
#include "vx_jobs/adapters.hpp"
#include "vx_jobs/inattention.hpp"
#include "vx_jobs/order.hpp"
#include "vx_pipeline/photos.hpp"
#include "vx_jobs/plan_json.hpp"
#include "vx_jobs/retake_cuts.hpp"
#include "vx_pipeline/review.hpp"
#include "vx_jobs/visual.hpp"
#include "vx_plan/verifier_json.hpp"
#include "vx_plan/words.hpp"
#include "vx_retake/prompt.hpp"

namespace vx_jobs::plan {

namespace fs = std::filesystem;
using vx_core::rational::Rational;

namespace {

JobError planning_failed(const Analysis& analysis, std::string message) {
  return JobError(JobError::Failed{analysis.media.path, std::move(message), "planning"});
}

fs::path user_plan_dir(const Analysis& analysis) {
  return analysis.dir.user_stage("plan");
}

// The stored hashes of everything a plan is made from, run together.
std::string input_text(const TranscriptFile& transcript, const retake::RetakeFile& retake,
                       const edits::PlanEdits& edits) {
  // Held photos join this text once photo holds are stored per job.
  return transcript.hash + retake.hash + edits.hash();
}

std::optional<std::string> pinned_key(const Analysis& analysis, const Profile& profile,
                                      std::uint32_t pacing_ms, std::string_view input) {
  auto pin = pin_of(analysis);
  if (!pin || *pin == current_pin(profile)) return std::nullopt;
  auto key = plan_key(*pin, pacing_ms, input);
  std::error_code ec;
  if (!fs::is_regular_file(plan_path(analysis, key), ec)) return std::nullopt;
  return key;
}

CachedPlan cached_of(const Planned& planned) {
  CachedPlan c;
  c.plan = planned.plan;
  auto reports = vx_core::json::to_value(planned.reports);
  c.reports = reports ? std::move(*reports) : vx_core::json::Value(vx_core::json::Array{});
  for (auto [a, b] : planned.planned_keeps) c.before_verifier.push_back({a, b});
  c.warnings = planned.warnings;
  return c;
}

Planned planned_of(const CachedPlan& cached) {
  Planned p;
  p.plan = cached.plan;
  p.reports = cached.keep_reports();
  for (auto [a, b] : cached.before_verifier) p.planned_keeps.emplace_back(a, b);
  p.warnings = cached.warnings;
  return p;
}

std::expected<void, JobError> store(const Analysis& analysis, std::string_view key,
                                    const Planned& planned) {
  const fs::path dir = analysis.dir.stage("plan");
  std::error_code ec;
  if (fs::create_directories(dir, ec); ec)
    return std::unexpected(JobError(JobError::Io{dir, "planning", "creating plan dir", ec}));
  auto text = vx_core::json::to_json(cached_of(planned), vx_core::json::Layout::Pretty);
  if (!text) std::abort();  // a cached plan always serializes
  if (auto w = vx_acoustic::arrays::write_atomic(plan_path(analysis, key), *text); !w)
    return std::unexpected(JobError(w.error()));
  return {};
}

std::expected<std::vector<float>, JobError> read_values(const fs::path& file) {
  auto a = vx_acoustic::arrays::read(file);
  if (!a) return std::unexpected(JobError(a.error()));
  return std::move(a->values);
}

}  // namespace

Pin current_pin(const Profile& profile) {
  return Pin{profile.params_hash(), std::string(kPlannerVersion)};
}

std::string plan_key(const Pin& pin, std::uint32_t pacing_ms, std::string_view input) {
  const char pacing[4] = {
      static_cast<char>(pacing_ms & 0xff), static_cast<char>((pacing_ms >> 8) & 0xff),
      static_cast<char>((pacing_ms >> 16) & 0xff), static_cast<char>((pacing_ms >> 24) & 0xff)};
  const std::string head =
      vx_core::digest::blake3_hex({pin.profile, std::string_view(pacing, 4), pin.planner});
  return vx_core::digest::blake3_hex({head, input});
}

fs::path plan_path(const Analysis& analysis, std::string_view key) {
  return cached_path(analysis.dir.stage("plan"), key);
}

std::expected<TranscriptFile, JobError> transcript_of(const Analysis& analysis) {
  auto t = transcribe::load_transcript_in(analysis.dir.path());
  if (!t)
    return std::unexpected(planning_failed(
        analysis, "this file hasn't been transcribed yet. Retry from \"Transcribe\"."));
  return std::move(*t);
}

std::expected<retake::RetakeFile, JobError> retake_of(const Analysis& analysis) {
  auto r = retake::load_retake_in(analysis.dir.path());
  if (!r)
    return std::unexpected(planning_failed(
        analysis, "retakes haven't been detected yet. Retry from \"Retake detection\"."));
  return std::move(*r);
}

std::optional<Pin> pin_of(const Analysis& analysis) {
  return pin_of(user_plan_dir(analysis));
}

void unpin(const Analysis& analysis) {
  unpin(user_plan_dir(analysis));
}

std::optional<std::string> planner_stale(const Analysis& analysis, const Profile& profile) {
  auto pin = pin_of(analysis);
  const Pin now = current_pin(profile);
  if (!pin || *pin == now) return std::nullopt;
  if (pin->planner != now.planner)
    return "the planner changed (" + pin->planner + " \u2192 " + now.planner + ")";
  return "the editing settings changed";
}

std::expected<Planned, JobError> plan_job(const Analysis& analysis, const Profile& profile,
                                          std::uint32_t pacing_ms) {
  return plan_job_with(analysis, profile, pacing_ms,
                       edits::load_edits(analysis.dir.user_stage("review")));
}

std::expected<Planned, JobError> plan_job_with(const Analysis& analysis, const Profile& profile,
                                               std::uint32_t pacing_ms,
                                               const edits::PlanEdits& edits) {
  auto transcript = transcript_of(analysis);
  if (!transcript) return std::unexpected(transcript.error());
  auto retake = retake_of(analysis);
  if (!retake) return std::unexpected(retake.error());
  const std::string input = input_text(*transcript, *retake, edits);

  std::optional<Planned> out;
  if (auto key = pinned_key(analysis, profile, pacing_ms, input)) {
    if (auto c = load_cached(analysis.dir.stage("plan"), *key)) out = planned_of(*c);
  }
  if (!out) {
    const Pin now = current_pin(profile);
    const std::string key = plan_key(now, pacing_ms, input);
    // The job is pinned to the versions current at its first miss, and again
    // whenever its pinned plan has gone; a pin that cannot be written only
    // loses that stability.
    if (pin_of(analysis) != now) (void)save_pin(user_plan_dir(analysis), now);
    if (auto c = load_cached(analysis.dir.stage("plan"), key)) {
      out = planned_of(*c);
    } else {
      auto fresh = plan_fresh(analysis, profile, pacing_ms, *transcript, *retake, edits);
      if (!fresh) return std::unexpected(fresh.error());
      if (auto s = store(analysis, key, *fresh); !s) return std::unexpected(s.error());
      out = std::move(*fresh);
    }
  }
  // The photos the user placed on the frame follow their layers document,
  // which changes without a new plan: laid over the stored plan every time.
  out->plan.stills = photos::stills(analysis);
  return std::move(*out);
}

std::expected<std::string, JobError> plan_key_now(const Analysis& analysis, const Profile& profile,
                                                  std::uint32_t pacing_ms) {
  auto transcript = transcript_of(analysis);
  if (!transcript) return std::unexpected(transcript.error());
  auto retake = retake_of(analysis);
  if (!retake) return std::unexpected(retake.error());
  const std::string input =
      input_text(*transcript, *retake, edits::load_edits(analysis.dir.user_stage("review")));
  if (auto key = pinned_key(analysis, profile, pacing_ms, input)) return *key;
  return plan_key(current_pin(profile), pacing_ms, input);
}

std::expected<Planned, JobError> approve_seam(const Analysis& analysis, const Profile& profile,
                                              std::uint32_t pacing_ms, std::size_t seam,
                                              bool approved) {
  auto planned = plan_job(analysis, profile, pacing_ms);
  if (!planned) return planned;
  auto& seams = planned->plan.seams;
  if (seam >= seams.size())
    return std::unexpected(planning_failed(
        analysis, fmt::format("seam {} doesn't exist (plan has {})", seam, seams.size())));
  seams[seam].approved = approved;
  auto key = plan_key_now(analysis, profile, pacing_ms);
  if (!key) return std::unexpected(key.error());
  auto text = vx_core::json::to_json(cached_of(*planned), vx_core::json::Layout::Pretty);
  if (!text) std::abort();  // a cached plan always serializes
  if (auto w = vx_acoustic::arrays::write_atomic(plan_path(analysis, *key), *text); !w)
    return std::unexpected(JobError(w.error()));
  return planned;
}

std::expected<vx_media::index::FrameIndex, JobError> frame_index(const Analysis& analysis) {
  const fs::path file = analysis.dir.frame_index();
  std::ifstream in(file, std::ios::binary);
  if (!in)
    return std::unexpected(JobError(JobError::Io{file, "rendering", "reading frame index",
                                                 std::make_error_code(std::errc::io_error)}));
  std::ostringstream bytes;
  bytes << in.rdbuf();
  auto index = vx_media::index::FrameIndex::from_bytes(bytes.str());
  if (!index) return std::unexpected(JobError(JobError::Failed{file, index.error(), "rendering"}));
  return std::move(*index);
}

std::expected<std::optional<FrameGrid>, JobError> video_frames(const Analysis& analysis) {
  const auto& video = analysis.media.video;
  if (!video) return std::optional<FrameGrid>();
  std::optional<Rational> rate =
      video->avg_frame_rate ? video->avg_frame_rate : video->r_frame_rate;
  if (!rate) return std::unexpected(planning_failed(analysis, "video has no frame rate"));
  auto index = frame_index(analysis);
  if (!index) {
    if (auto* io = index.error().get_if<JobError::Io>())
      return std::unexpected(JobError(JobError::Io{io->path, "planning", io->what, io->source}));
    return std::unexpected(index.error());
  }
  FrameGrid grid;
  grid.pts = index->pts();
  std::sort(grid.pts.begin(), grid.pts.end());
  if (grid.pts.empty()) return std::unexpected(planning_failed(analysis, "frame index is empty"));
  auto frame_rate = vx_core::time::FrameRate::make(*rate);
  if (!frame_rate) return std::unexpected(planning_failed(analysis, frame_rate.error().message()));
  auto ticks = frame_rate->frame_duration().div_round_by(video->time_base.get(),
                                                         vx_core::rational::Rounding::NearestEven);
  if (!ticks) return std::unexpected(planning_failed(analysis, ticks.error().message()));
  grid.end_pts = grid.pts.back() + std::max<std::int64_t>(*ticks, 1);
  grid.time_base = video->time_base.get();
  grid.fps = *rate;
  return std::optional<FrameGrid>(std::move(grid));
}

std::expected<Planned, JobError> plan_with_edits(const Analysis& analysis, const Profile& profile,
                                                 std::uint32_t pacing_ms, PlanRequest request) {
  auto rms = read_values(analysis.dir.acoustic("rms.vxf"));
  if (!rms) return std::unexpected(rms.error());
  auto hf = read_values(analysis.dir.acoustic("hf.vxf"));
  if (!hf) return std::unexpected(hf.error());
  auto header = review::read_header(analysis.dir.mono());
  if (!header) return std::unexpected(header.error());
  const auto total = static_cast<std::int64_t>(
      std::min<std::uint64_t>(header->count, std::numeric_limits<std::int64_t>::max()));

  std::vector<std::string> warnings;
  const bool sound_mode = profile.planner.cutting_mode == vx_core::profile::CuttingMode::Sound;
  const bool transcript_led = !request.words.empty() && !sound_mode;
  if (request.words.empty() && !sound_mode)
    warnings.push_back(
        "No words were transcribed, so this file was cut from the sound alone (sound-led).");

  const std::uint32_t rate = analysis.track.source_rate.get();
  const auto hop =
      static_cast<std::int64_t>(std::max<std::uint32_t>(1, analysis.track.envelope.hop_samples));
  vx_plan::planner::PlanInputs in;
  in.track = analysis.track;
  in.levels.rms = std::move(*rms);
  in.levels.hf = std::move(*hf);
  in.words = std::move(request.words);
  if (transcript_led) {
    // A multi-part project hands its part starts here once projects plan as one.
    auto prep = vx_plan::words::prepare_transcript_led_in(
        in.track, in.levels.rms, in.levels.hf, in.words, request.keep, profile, total, {});
    if (prep.unsnapped > 0)
      vx_core::log::emit(
          vx_core::log::Level::Info, "vx_jobs::plan",
          "kept words with no speech-track sound near them use the transcription's word times",
          {{"unsnapped", std::to_string(prep.unsnapped)}});
    in.track = std::move(prep.track);
    in.levels.rms = std::move(prep.rms);
    in.levels.hf = std::move(prep.hf);
    in.words = std::move(prep.words);
  } else if (request.protect_islands && profile.planner.protect_voiced_islands) {
    auto gate = read_values(analysis.dir.acoustic("vad_gate.vxf"));
    if (!gate) return std::unexpected(gate.error());
    const auto islands = vx_acoustic::track::voiced_islands(
        gate_mask(*gate), in.levels.rms, static_cast<std::size_t>(hop), rate,
        profile.planner.vad_protect_min_run_ms, profile.planner.vad_protect_min_loud_ms,
        analysis.track.noise_floor_db + profile.planner.vad_protect_above_floor_db);
    for (auto [a, b] :
         loud_islands(islands, in.levels.rms, hop, analysis.track.thresholds.speech_p50_db,
                      profile.planner.murmur_below_speech_db))
      in.words.push_back(vx_plan::planner::Word{std::nullopt, a, b, true});
    std::stable_sort(in.words.begin(), in.words.end(), [](const auto& x, const auto& y) {
      return std::pair(x.start, x.end) < std::pair(y.start, y.end);
    });
  }

  if (analysis.media.audio.empty())
    return std::unexpected(planning_failed(analysis, "no audio stream"));
  const auto& audio = analysis.media.audio.front();
  auto start = vx_core::time::Pts{audio.start_pts}.seconds(audio.time_base);
  if (!start) return std::unexpected(planning_failed(analysis, start.error().message()));
  auto grid = video_frames(analysis);
  if (!grid) return std::unexpected(grid.error());

  in.media_blake3 = analysis.media.blake3;
  in.levels.clicks = click_spans(analysis.track.regions);
  // The joins of a combined recording come from its manifest once combining
  // records them per job.
  in.levels.hop = hop;
  in.levels.rate = rate;
  in.requests = std::move(request.requests);
  in.keep_ranges.assign(request.keep.begin(), request.keep.end());
  in.pinned = std::move(request.pinned);
  in.exact = std::move(request.exact);
  in.total = total;
  in.video_start = *start;
  if (*grid) {
    in.frame_pts = std::move((*grid)->pts);
    in.end_pts = (*grid)->end_pts;
    in.time_base = (*grid)->time_base;
    in.fps = (*grid)->fps;
  }
  in.pause_cap_ms = pacing_ms;
  auto planned = vx_plan::planner::plan(in, profile);
  if (!planned) return std::unexpected(planning_failed(analysis, planned.error().text()));
  planned->warnings.insert(planned->warnings.end(), warnings.begin(), warnings.end());
  return std::move(*planned);
}

std::expected<Planned, JobError> plan_fresh(const Analysis& analysis, const Profile& profile,
                                            std::uint32_t pacing_ms,
                                            const TranscriptFile& transcript,
                                            const retake::RetakeFile& retake,
                                            const edits::PlanEdits& edits) {
  const auto& words = transcript.transcript.words;
  const auto& decision = retake.result;
  PlanRequest request;
  request.words = planner_words(words, analysis.track.regions, analysis.track.source_rate.get(),
                                decision.ranges, profile.planner.cutting_mode);
  request.requests = retake::requests(transcript.transcript, decision);
  if (!profile.retake.tiers)
    for (auto& r : request.requests) r.tier.reset();
  if (auto seen = visual::load_visual(analysis.dir.path()); seen && profile.vision.enabled)
    append_requests(request.requests,
                    visual::inattention_requests(words, decision.ranges, seen->track,
                                                 profile.vision, analysis.track.source_rate.get()));
  // Project joins and photo cuts are appended here once those stages store them.
  for (const auto& cut : edits.added) request.requests.push_back(cut.request());
  request.keep = keep_ranges(edits.disabled, {});
  request.pinned = pinned_edges(edits.disabled);
  request.exact = edits.exact;

  auto planned = plan_with_edits(analysis, profile, pacing_ms, std::move(request));
  if (!planned) return planned;
  auto& plan = planned->plan;
  edits::list_disabled(plan, edits);
  edits::add_gaps(plan, edits);
  const std::array<order::Listener, 2> follow = {
      [&](const std::vector<std::size_t>& perm) { reorder_records(planned->reports, perm); },
      [&](const std::vector<std::size_t>& perm) { reorder_spans(planned->planned_keeps, perm); }};
  order::apply(plan, edits.order, follow);
  if (!profile.retake.tiers)
    for (auto& c : plan.cuts) c.tier.reset();
  plan.provenance.llm_model = decision.llm_model;
  plan.provenance.prompt_version = decision.prompt_version;
  plan.provenance.fallback_used = decision.fallback_used;
  plan.provenance.rules_version = std::string(vx_retake::prompt::prompt_version_for(
      profile.retake.prompt == vx_core::profile::RetakePrompt::EditingRules));
  planned->warnings.insert(planned->warnings.end(), decision.warnings.begin(),
                           decision.warnings.end());
  return planned;
}

void reorder_records(std::vector<vx_plan::verifier::KeepReport>& list,
                     std::span<const std::size_t> order) {
  adapters::reorder(list, order);
}

void reorder_spans(std::vector<std::pair<std::int64_t, std::int64_t>>& list,
                   std::span<const std::size_t> order) {
  adapters::reorder(list, order);
}

}  // namespace vx_jobs::plan
