#include "vx_jobs/inattention.hpp"

#include <fmt/format.h>

#include <algorithm>

#include "vx_retake/prompt.hpp"
#include "vx_retake/rules.hpp"
#include "vx_transcribe/words.hpp"

namespace vx_jobs::visual {

using vx_core::schema::visual::VisualEvent;
using vx_core::schema::visual::VisualKind;

namespace {

struct LookingAway {
  std::int64_t start;
  std::int64_t end;
  std::vector<VisualKind> kinds;  // in the order first seen
};

std::vector<LookingAway> looking_away_stretches(std::span<const VisualEvent> events) {
  auto away = inattention_events(events);
  std::stable_sort(away.begin(), away.end(), [](const auto& a, const auto& b) {
    return a.get().start.value < b.get().start.value;
  });
  std::vector<LookingAway> out;
  for (const auto& ref : away) {
    const VisualEvent& e = ref.get();
    if (!out.empty() && e.start.value <= out.back().end) {
      auto& s = out.back();
      s.end = std::max(s.end, e.end.value);
      if (std::find(s.kinds.begin(), s.kinds.end(), e.kind) == s.kinds.end())
        s.kinds.push_back(e.kind);
    } else {
      out.push_back({e.start.value, e.end.value, {e.kind}});
    }
  }
  return out;
}

}  // namespace

std::vector<std::reference_wrapper<const VisualEvent>> inattention_events(
    std::span<const VisualEvent> events) {
  std::vector<std::reference_wrapper<const VisualEvent>> out;
  for (const auto& e : events)
    if (e.kind == VisualKind::FaceMissing || e.kind == VisualKind::FaceAway) out.emplace_back(e);
  return out;
}

bool is_on_topic(const vx_core::schema::transcript::Word& word,
                 std::span<const vx_retake::Range> ranges) {
  const bool kept = std::any_of(ranges.begin(), ranges.end(), [&](const vx_retake::Range& r) {
    return r.label == vx_retake::Label::Content && r.first <= word.i && word.i <= r.last;
  });
  return kept && !vx_retake::rules::is_reaction_word(vx_transcribe::words::normalize(word.text));
}

std::vector<SpeechSpan> on_topic_spans(std::span<const vx_core::schema::transcript::Word> words,
                                       std::span<const vx_retake::Range> ranges) {
  std::vector<SpeechSpan> out;
  for (const auto& w : words)
    if (is_on_topic(w, ranges)) out.emplace_back(w.start.value, w.end.value);
  return out;
}

std::vector<SpeechSpan> speech_in(std::span<const SpeechSpan> spans, std::int64_t start,
                                  std::int64_t end, std::int64_t pad) {
  std::vector<SpeechSpan> out;
  for (const auto& [s, e] : spans)
    if (s < end && e > start) out.emplace_back(s - pad, e + pad);
  return out;
}

std::vector<vx_plan::planner::CutRequest> inattention_requests(
    std::span<const vx_core::schema::transcript::Word> words,
    std::span<const vx_retake::Range> ranges, const vx_core::schema::visual::VisualTrack& track,
    const vx_core::profile::VisionParams& vision, std::uint32_t rate) {
  std::vector<vx_plan::planner::CutRequest> out;
  if (!track.available) return out;
  const std::int64_t pad = static_cast<std::int64_t>(rate) * vision.inattention_pad_ms / 1000;
  const std::int64_t min = static_cast<std::int64_t>(rate) * vision.inattention_min_ms / 1000;
  const auto on_topic = on_topic_spans(words, ranges);
  for (const auto& stretch : looking_away_stretches(track.events)) {
    std::vector<std::string_view> names;
    for (auto k : stretch.kinds) names.push_back(vx_retake::prompt::short_kind_name(k));
    const std::string vision_note = fmt::format("vision: {}", fmt::join(names, ", "));
    auto spans = speech_in(on_topic, stretch.start, stretch.end, pad);
    spans.emplace_back(stretch.end, stretch.end);
    std::int64_t cursor = stretch.start;
    for (const auto& [s, e] : spans) {
      const std::int64_t until = std::min(stretch.end, s);
      if (until - cursor >= min && until > cursor) {
        vx_plan::planner::CutRequest r;
        r.a_in = cursor;
        r.a_out = until;
        r.label = vx_core::schema::plan::CutLabel::Visual;
        r.origin = vx_core::schema::plan::CutOrigin::Rules;
        r.signals = {std::string(kInattentionRule), vision_note,
                     fmt::format("#transcript: no on-topic speech for {:.1f}s",
                                 static_cast<double>(until - cursor) / std::max(rate, 1u))};
        out.push_back(std::move(r));
      }
      cursor = std::max(cursor, e);
    }
  }
  return out;
}

}  // namespace vx_jobs::visual
