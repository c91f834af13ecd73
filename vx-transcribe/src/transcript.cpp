#include "vx_transcribe/transcript.hpp"

#include <algorithm>
#include <optional>
#include <utility>

namespace vx_transcribe::transcript {

namespace ts = vx_core::schema::transcript;
using vx_core::schema::speech::RegionKind;

ts::Transcript build(std::span<const merge::MergedWord> merged,
                     std::span<const ts::TranscriberId> sources, const refine::RefineInput& input,
                     std::span<const vx_core::schema::speech::Region> regions,
                     std::int64_t audio_len, const vx_core::profile::TranscribeParams& params) {
  ts::Transcript out;
  out.sources.assign(sources.begin(), sources.end());
  if (merged.empty()) return out;
  // A length below one sample still leaves every word one sample long.
  const std::int64_t len = std::max<std::int64_t>(audio_len, 1);

  std::vector<refine::Refined> refined;
  if (params.refine_words) {
    std::vector<std::pair<std::int64_t, std::int64_t>> spans;
    spans.reserve(merged.size());
    for (const auto& m : merged) spans.emplace_back(m.word.start, m.word.end);
    refined = refine::refine(spans, input, regions, params);
  }

  out.words.reserve(merged.size());
  for (std::size_t k = 0; k < merged.size(); ++k) {
    const auto& m = merged[k];
    ts::Word w;
    w.i = static_cast<std::uint32_t>(k);
    w.text = m.word.text;
    w.punct = m.word.punct;
    w.speaker = m.word.speaker;
    w.confidence = m.word.confidence;
    w.is_filler = m.word.is_filler;
    w.asr_start = {m.word.start};
    w.asr_end = {m.word.end};
    std::int64_t s = m.word.start, e = m.word.end;
    if (params.refine_words) {
      s = refined[k].start, e = refined[k].end;
      w.unrefined = !refined[k].start_refined && !refined[k].end_refined;
    }
    const std::int64_t start = std::clamp<std::int64_t>(s, 0, len - 1);
    w.start = {start};
    w.end = {e > start ? std::min(e, len) : start + 1};
    w.heard_by = m.heard_by;
    if (m.aligned) {
      w.aligned_start = ts::SampleTime{std::clamp<std::int64_t>(m.aligned->first, 0, len)};
      w.aligned_end = ts::SampleTime{std::clamp<std::int64_t>(m.aligned->second, 0, len)};
    }
    out.words.push_back(std::move(w));
  }

  std::vector<std::pair<ts::SampleTime, ts::SampleTime>> speech;
  for (const auto& r : regions)
    if (r.kind == RegionKind::Speech) speech.emplace_back(r.start, r.end);
  if (input.rate == 0) return out;
  const auto rate = vx_core::time::SampleRate::make(input.rate);
  for (std::size_t k = 0; k < out.words.size(); ++k) {
    std::optional<ts::SampleTime> next;
    if (k + 1 < out.words.size()) next = out.words[k + 1].start;
    out.words[k].pause_after_ms = ts::pause_after_ms(out.words[k].end, next, speech, len, *rate);
  }
  return out;
}

}  // namespace vx_transcribe::transcript
