#include "vx_jobs/plan_inputs.hpp"

#include <algorithm>
#include <cmath>
#include <limits>

namespace vx_jobs::plan {

namespace speech = vx_core::schema::speech;
namespace transcript = vx_core::schema::transcript;

namespace {

std::optional<vx_plan::planner::Range> aligned_span_of(const transcript::Word& w) {
  if (!w.aligned_start || !w.aligned_end || w.aligned_start->value >= w.aligned_end->value)
    return std::nullopt;
  return vx_plan::planner::Range{w.aligned_start->value, w.aligned_end->value};
}

// A single recogniser's word is trusted only near detected speech: the margin
// forgives alignment that drifted a little off the region's edge.
bool near_speech(const transcript::Word& w, const std::optional<vx_plan::planner::Range>& aligned,
                 std::span<const speech::Region> regions, std::uint32_t rate) {
  std::int64_t lo = w.start.value;
  std::int64_t hi = w.end.value;
  if (aligned) {
    lo = std::min(lo, aligned->first);
    hi = std::max(hi, aligned->second);
  }
  const std::int64_t margin = rate / 10;
  return std::any_of(regions.begin(), regions.end(), [&](const speech::Region& r) {
    return r.kind == speech::RegionKind::Speech && r.start.value < hi + margin &&
           lo - margin < r.end.value;
  });
}

bool cut_by_retake(std::uint32_t i, std::span<const vx_retake::Range> retake) {
  return std::any_of(retake.begin(), retake.end(), [&](const vx_retake::Range& r) {
    return r.label != vx_retake::Label::Content && r.first <= i && i <= r.last;
  });
}

}  // namespace

std::vector<vx_plan::planner::Word> planner_words(std::span<const transcript::Word> words,
                                                  std::span<const speech::Region> regions,
                                                  std::uint32_t source_rate,
                                                  std::span<const vx_retake::Range> retake,
                                                  vx_core::profile::CuttingMode mode) {
  std::vector<vx_plan::planner::Word> out;
  out.reserve(words.size());
  for (const auto& w : words) {
    vx_plan::planner::Word pw;
    pw.aligned = aligned_span_of(w);
    pw.start = w.start.value;
    pw.end = w.end.value;
    if (mode == vx_core::profile::CuttingMode::Sound) {
      pw.kept = !w.heard_by.empty();
    } else {
      const bool heard =
          w.heard_by.size() >= 2 ||
          (w.heard_by.size() == 1 && near_speech(w, pw.aligned, regions, source_rate));
      pw.kept = heard && !cut_by_retake(w.i, retake);
    }
    out.push_back(std::move(pw));
  }
  return out;
}

void append_requests(std::vector<vx_plan::planner::CutRequest>& requests,
                     std::vector<vx_plan::planner::CutRequest> more) {
  requests.insert(requests.end(), std::make_move_iterator(more.begin()),
                  std::make_move_iterator(more.end()));
}

std::vector<SampleSpan> keep_ranges(std::span<const edits::UserCut> disabled,
                                    std::vector<SampleSpan> held) {
  std::vector<SampleSpan> out;
  out.reserve(disabled.size() + held.size());
  for (const auto& u : disabled) out.emplace_back(u.a_in.value, u.a_out.value);
  out.insert(out.end(), held.begin(), held.end());
  return out;
}

std::vector<std::int64_t> pinned_edges(std::span<const edits::UserCut> disabled) {
  std::vector<std::int64_t> out;
  for (const auto& u : disabled) {
    if (u.pin[0]) out.push_back(u.a_in.value);
    if (u.pin[1]) out.push_back(u.a_out.value);
  }
  return out;
}

vx_acoustic::track::Mask gate_mask(std::span<const float> gate) {
  vx_acoustic::track::Mask out(gate.size());
  std::transform(gate.begin(), gate.end(), out.begin(),
                 [](float v) { return static_cast<std::uint8_t>(v > 0.5f ? 1 : 0); });
  return out;
}

std::vector<SampleSpan> click_spans(std::span<const speech::Region> regions) {
  std::vector<SampleSpan> out;
  for (const auto& r : regions)
    if (r.kind == speech::RegionKind::Click) out.emplace_back(r.start.value, r.end.value);
  return out;
}

std::vector<SampleSpan> loud_islands(std::span<const SampleSpan> islands,
                                     std::span<const float> rms_db, std::int64_t hop,
                                     std::optional<double> speech_p50_db,
                                     double murmur_below_speech_db) {
  if (!speech_p50_db) return {islands.begin(), islands.end()};
  const double threshold = *speech_p50_db - murmur_below_speech_db;
  const std::int64_t step = std::max<std::int64_t>(hop, 1);
  const auto frames = static_cast<std::int64_t>(rms_db.size());
  std::vector<SampleSpan> out;
  for (const auto& island : islands) {
    const std::int64_t first = std::max<std::int64_t>(island.first, 0) / step;
    const std::int64_t stop = std::min(frames, std::max<std::int64_t>(island.second, 0) / step);
    double peak = std::numeric_limits<double>::lowest();
    for (std::int64_t f = first; f < stop; ++f) {
      const double v = rms_db[static_cast<std::size_t>(f)];
      if (v > peak) peak = v;  // NaN never compares greater
    }
    if (peak >= threshold) out.push_back(island);
  }
  return out;
}

}  // namespace vx_jobs::plan
