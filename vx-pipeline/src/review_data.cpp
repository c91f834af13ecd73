#include <algorithm>
#include <array>
#include <limits>

#include "vx_acoustic/arrays.hpp"
#include "vx_core/json.hpp"
#include "vx_core/schema/media_json.hpp"
#include "vx_core/schema/plan_json.hpp"
#include "vx_core/schema/speech_json.hpp"
#include "vx_core/schema/visual_json.hpp"
#include "vx_core/utf8.hpp"
#include "vx_pipeline/combine.hpp"
#include "vx_jobs/plan_inputs.hpp"
#include "vx_pipeline/review.hpp"
#include "vx_jobs/transcribe.hpp"
#include "vx_jobs/visual.hpp"
#include "vx_plan/grid.hpp"
#include "vx_plan/verifier_json.hpp"

namespace vx_jobs::review {
namespace {

namespace fs = std::filesystem;
namespace speech = vx_core::schema::speech;
using analyze::JobError;
using vx_core::json::Array;
using vx_core::json::Object;
using vx_core::json::Value;
using vx_plan::verifier::AudioKeep;

constexpr std::array<std::string_view, 7> kSessionArrays = {"peaks",    "rms",  "hf",      "vad",
                                                            "vad_gate", "flux", "flatness"};

JobError review_failed(const fs::path& path, std::string message) {
  return JobError::Failed{path, std::move(message), "review"};
}

template <class T>
std::expected<Value, JobError> as_json(const T& record, const fs::path& job_folder) {
  auto v = vx_core::json::to_value(record);
  if (!v) return std::unexpected(review_failed(job_folder, v.error().text()));
  return std::move(*v);
}

std::expected<std::vector<float>, JobError> array_values(const fs::path& file) {
  auto a = vx_acoustic::arrays::read(file);
  if (!a) return std::unexpected(JobError(a.error()));
  return std::move(a->values);
}

// The file name as text; null for a path that ends without one ("..").
Value name_of(fs::path path) {
  while (path.has_filename() && path.filename() == ".") path = path.parent_path();
  if (!path.has_filename() || path.filename() == "..") return Value();
  return Value(vx_core::utf8::repaired(path.filename().native(), vx_core::utf8::Repair::EachPiece));
}

Array keeps_json(std::span<const AudioKeep> keeps) {
  Array out;
  for (const auto& k : keeps)
    out.push_back(Value(Object{{"a_in", Value(k.a_in.value)}, {"a_out", Value(k.a_out.value)}}));
  return out;
}

std::int64_t kept_samples(std::span<const AudioKeep> keeps) {
  std::int64_t sum = 0;
  for (const auto& k : keeps) sum += k.a_out.value - k.a_in.value;
  return sum;
}

std::uint64_t flagged(std::span<const vx_plan::verifier::KeepReport> reports) {
  return static_cast<std::uint64_t>(std::ranges::count_if(reports, [](const auto& r) {
    return r.status == vx_core::schema::plan::SeamStatus::Flagged;
  }));
}

std::expected<Value, JobError> plan_summary(const vx_plan::planner::Planned& planned,
                                            const fs::path& job_folder) {
  using vx_core::schema::plan::SeamStatus;
  const auto& plan = planned.plan;
  std::vector<AudioKeep> before;
  for (auto [a, b] : planned.planned_keeps) before.push_back({{a}, {b}});
  std::vector<AudioKeep> after;
  for (const auto& k : plan.keeps) after.push_back({k.a_in, k.a_out});
  std::uint64_t flagged_seams = 0;
  std::uint64_t unapproved = 0;
  for (const auto& s : plan.seams) {
    if (s.status != SeamStatus::Flagged) continue;
    ++flagged_seams;
    if (!s.approved) ++unapproved;
  }
  const bool rules = plan.provenance.fallback_used || !plan.provenance.llm_model;

  Object o;
  o["kind"] = Value("plan");
  o["before"] = Value(keeps_json(before));
  o["after"] = Value(keeps_json(after));
  o["flagged"] = Value(flagged_seams);
  o["unapproved"] = Value(unapproved);
  o["kept_samples"] = Value(kept_samples(after));
  o["engine"] = Value(rules ? "rules" : "ai");
  Array warnings;
  for (const auto& w : planned.warnings) warnings.push_back(Value(w));
  o["warnings"] = Value(std::move(warnings));
  auto put = [&](const char* key, const auto& record) -> std::expected<void, JobError> {
    auto v = as_json(record, job_folder);
    if (!v) return std::unexpected(v.error());
    o[key] = std::move(*v);
    return {};
  };
  for (auto r : {put("reports", planned.reports), put("seams", plan.seams), put("gaps", plan.gaps),
                 put("cuts", plan.cuts), put("considered", plan.considered)})
    if (!r) return std::unexpected(r.error());
  return Value(std::move(o));
}

// The keeps run through the seam verifier on the video's frame grid when it
// has a constant rate, on the samples otherwise.
std::expected<Value, JobError> verified_summary(std::string_view kind, std::vector<AudioKeep> keeps,
                                                const analyze::Analysis& analysis,
                                                std::int64_t total, std::vector<float> rms,
                                                std::vector<float> hf,
                                                const vx_core::profile::Profile& profile) {
  if (keeps.empty()) return Value();
  const auto& track = analysis.track;
  const std::uint32_t rate = track.source_rate.get();
  std::optional<vx_plan::grid::CfrGrid> cfr;
  const auto& video = analysis.media.video;
  if (video && !video->is_vfr && video->avg_frame_rate &&
      *video->avg_frame_rate > vx_core::rational::Rational() && rate > 0) {
    if (auto origin = av_origin_samples(analysis))
      cfr = vx_plan::grid::CfrGrid::make(rate, *video->avg_frame_rate, *origin);
  }
  const vx_plan::grid::PlanGrid samples(vx_plan::grid::SamplesGrid{total});
  const vx_plan::grid::FrameGrid& grid =
      cfr ? static_cast<const vx_plan::grid::FrameGrid&>(*cfr)
          : static_cast<const vx_plan::grid::FrameGrid&>(samples);

  vx_plan::verifier::AudioLevels levels;
  levels.rms = std::move(rms);
  levels.hf = std::move(hf);
  levels.clicks = plan::click_spans(track.regions);
  levels.joins = combine::joins(analysis.media.path);
  levels.hop = track.envelope.hop_samples;
  levels.rate = rate;
  auto verified = vx_plan::verifier::verify(keeps, levels, {}, {}, grid, track.thresholds.lo_db,
                                            track.thresholds.hf_lo_db, total, profile.verifier);
  auto reports = as_json(verified.reports, analysis.dir.path());
  if (!reports) return std::unexpected(reports.error());
  Object o;
  o["kind"] = Value(kind);
  o["before"] = Value(keeps_json(keeps));
  o["after"] = Value(keeps_json(verified.keeps));
  o["reports"] = std::move(*reports);
  o["flagged"] = Value(flagged(verified.reports));
  o["kept_samples"] = Value(kept_samples(verified.keeps));
  return Value(std::move(o));
}

std::expected<Value, JobError> verifier_summary(const KeepSource& source,
                                                const analyze::Analysis& analysis,
                                                std::int64_t total, std::vector<float> rms,
                                                std::vector<float> hf,
                                                const vx_core::profile::Profile& profile) {
  const fs::path& folder = analysis.dir.path();
  if (std::holds_alternative<NoKeeps>(source)) return Value();
  if (const auto* p = std::get_if<PlanKeeps>(&source)) return plan_summary(p->planned, folder);
  std::vector<AudioKeep> keeps;
  if (const auto* g = std::get_if<GivenKeeps>(&source)) {
    if (auto ok = check_keeps(g->keeps, total, folder); !ok) return std::unexpected(ok.error());
    keeps = g->keeps;
  } else {
    keeps = naive_keeps(analysis.track.regions, analysis.track.source_rate.get(),
                        std::get<NaiveKeeps>(source).pause_ms, total);
  }
  return verified_summary(label(source), std::move(keeps), analysis, total, std::move(rms),
                          std::move(hf), profile);
}

}  // namespace

std::string_view label(const KeepSource& source) {
  static constexpr std::array<std::string_view, 4> kLabels = {"none", "given", "naive", "plan"};
  return kLabels[source.index()];
}

std::expected<void, JobError> check_keeps(std::span<const AudioKeep> keeps, std::int64_t total,
                                          const fs::path& job_folder) {
  for (std::size_t i = 1; i < keeps.size(); ++i)
    if (keeps[i].a_in < keeps[i - 1].a_out)
      return std::unexpected(review_failed(job_folder, "keeps must be sorted and non-overlapping"));
  for (const auto& k : keeps)
    if (k.a_out.value > total || k.a_in.value < 0 || k.a_in >= k.a_out)
      return std::unexpected(review_failed(
          job_folder, "every keep needs 0 <= a_in < a_out <= " + std::to_string(total)));
  return {};
}

std::vector<AudioKeep> naive_keeps(std::span<const speech::Region> regions,
                                   std::uint32_t source_rate, std::uint32_t pause_ms,
                                   std::int64_t total) {
  const auto speech_only = speech_regions(regions);
  const auto threshold = static_cast<std::int64_t>(std::uint64_t{source_rate} * pause_ms / 1000);
  std::vector<AudioKeep> out;
  std::int64_t start = 0;
  for (std::size_t i = 1; i < speech_only.size(); ++i) {
    const auto& previous = speech_only[i - 1].get();
    const auto& next = speech_only[i].get();
    if (next.start.value - previous.end.value >= threshold) {
      out.push_back({{start}, previous.end});
      start = next.start.value;
    }
  }
  out.push_back({{start}, {total}});
  std::erase_if(out, [](const AudioKeep& k) { return k.a_in >= k.a_out; });
  return out;
}

std::expected<Value, JobError> session_json(const analyze::Analysis& analysis,
                                            const KeepSource& source,
                                            const vx_core::profile::Profile& profile) {
  const auto& dir = analysis.dir;
  auto rms = array_values(dir.acoustic("rms.vxf"));
  if (!rms) return std::unexpected(rms.error());
  auto hf = array_values(dir.acoustic("hf.vxf"));
  if (!hf) return std::unexpected(hf.error());
  auto mono = read_header(dir.mono());
  if (!mono) return std::unexpected(mono.error());
  if (mono->count > static_cast<std::uint64_t>(std::numeric_limits<std::int64_t>::max()))
    return std::unexpected(review_failed(dir.mono(), "number too large to fit in target type"));
  const auto total = static_cast<std::int64_t>(mono->count);

  auto verifier =
      verifier_summary(source, analysis, total, std::move(*rms), std::move(*hf), profile);
  if (!verifier) return std::unexpected(verifier.error());

  Object arrays;
  for (std::string_view name : kSessionArrays) {
    auto h = read_header(dir.acoustic(std::string(name) + ".vxf"));
    if (!h) return std::unexpected(h.error());
    arrays[std::string(name)] =
        Value(Object{{"count", Value(h->count)},
                     {"channels", Value(h->channels)},
                     {"period", Value(Array{Value(h->period_num), Value(h->period_den)})}});
  }

  auto media = as_json(analysis.media, dir.path());
  if (!media) return std::unexpected(media.error());
  auto track = as_json(analysis.track, dir.path());
  if (!track) return std::unexpected(track.error());
  Value visual;
  if (auto stored = visual::load_visual(dir.path())) {
    auto v = as_json(stored->track, dir.path());
    if (!v) return std::unexpected(v.error());
    visual = std::move(*v);
  }
  Value words;
  if (auto transcript = transcribe::load_transcript_in(dir.path()))
    words = words_json(transcript->transcript.words);
  Array warnings;
  for (const auto& w : analysis.warnings) warnings.push_back(Value(w));

  Object out;
  out["name"] = name_of(analysis.media.path);
  out["media"] = std::move(*media);
  out["timeline"] = Value(Object{{"audio_start_s", Value(audio_start_s(analysis))}});
  out["track"] = std::move(*track);
  out["total_samples"] = Value(total);
  out["arrays"] = Value(std::move(arrays));
  out["verifier"] = std::move(*verifier);
  out["warnings"] = Value(std::move(warnings));
  out["words"] = std::move(words);
  out["visual"] = std::move(visual);
  return Value(std::move(out));
}

}  // namespace vx_jobs::review
