#include "vx_jobs/retake_findings.hpp"

#include <algorithm>

#include "vx_retake/retake.hpp"

namespace vx_jobs::retake {

using vx_core::schema::plan::Category;
using vx_core::schema::plan::Considered;
using vx_core::schema::plan::CutLabel;
using vx_core::schema::transcript::Word;
using vx_retake::Label;

std::optional<CutLabel> cut_label_of(Label label) {
  switch (label) {
    case Label::Content:
      return std::nullopt;
    case Label::Retake:
      return CutLabel::Retake;
    case Label::Stumble:
      return CutLabel::Stumble;
    case Label::Filler:
      return CutLabel::Filler;
    case Label::OffCamera:
      return CutLabel::OffCamera;
    case Label::Reaction:
      return CutLabel::Reaction;
    case Label::FalseStart:
      return CutLabel::FalseStart;
    case Label::RepeatedCta:
      return CutLabel::RepeatedCta;
    case Label::PreRoll:
      return CutLabel::PreRoll;
    case Label::PostRoll:
      return CutLabel::PostRoll;
    case Label::Visual:
      return CutLabel::Visual;
    case Label::Tighten:
      return CutLabel::Tighten;
    case Label::OutsideClip:
      return CutLabel::OutsideClip;
  }
  return std::nullopt;
}

Category considered_category(CutLabel label) {
  switch (label) {
    case CutLabel::Pause:
    case CutLabel::PreRoll:
      return Category::R2;
    case CutLabel::Stumble:
      return Category::R3;
    case CutLabel::Retake:
    case CutLabel::Reaction:
      return Category::R4;
    case CutLabel::PostRoll:
    case CutLabel::FalseStart:
      return Category::R5;
    case CutLabel::Filler:
      return Category::R6;
    case CutLabel::RepeatedCta:
      return Category::R7;
    case CutLabel::OffCamera:
      return Category::R8;
    case CutLabel::Visual:
      return Category::User;
    case CutLabel::Manual:
    case CutLabel::Tighten:
      return Category::Clips;
    case CutLabel::OutsideClip:
      break;
  }
  return Category::R1;
}

namespace {

// An outside-clip cut reaching the final word runs to the end of anything.
constexpr std::int64_t kOpenEnd = (std::int64_t{1} << 61) - 1;

bool within_findings(std::span<const Word> words, std::uint32_t first, std::uint32_t last) {
  return first < words.size() && last < words.size();
}

}  // namespace

std::optional<vx_plan::planner::CutRequest> range_request(std::span<const Word> words,
                                                          std::span<const WordRef> kept,
                                                          vx_retake::Source source,
                                                          const vx_retake::Range& range,
                                                          Evidence evidence) {
  const auto label = cut_label_of(range.label);
  if (!label || !within_findings(words, range.first, range.last)) return std::nullopt;
  std::int64_t start = words[range.first].start.value;
  std::int64_t end = words[range.last].end.value;
  if (range.label == Label::OutsideClip) {
    start = range.first == 0 ? 0 : words[range.first - 1].end.value;
    end = range.last + 1 >= words.size() ? kOpenEnd : words[range.last + 1].start.value;
  }
  for (const auto& ref : kept) {
    const Word& w = ref.get();
    if (!(w.start.value < end && w.end.value > start)) continue;
    if (w.i < range.first) start = std::max(start, w.end.value);
    if (w.i > range.last) end = std::min(end, w.start.value);
  }
  if (start >= end) return std::nullopt;
  vx_plan::planner::CutRequest out;
  out.signals = std::move(evidence.lines);
  if (!range.note.empty()) out.note = range.note;
  out.a_in = start;
  out.a_out = end;
  out.word_range = vx_core::schema::plan::WordRange{range.first, range.last};
  out.tier = evidence.single_sign ? vx_core::schema::plan::Tier::Suggest
                                  : vx_core::schema::plan::Tier::Auto;
  out.origin = source == vx_retake::Source::Llm ? vx_core::schema::plan::CutOrigin::Llm
                                                : vx_core::schema::plan::CutOrigin::Rules;
  out.label = *label;
  return out;
}

std::optional<Considered> range_considered(std::span<const Word> words,
                                           const vx_retake::Range& range) {
  const auto label = cut_label_of(range.label);
  if (!label || !within_findings(words, range.first, range.last)) return std::nullopt;
  const std::string name(vx_retake::label_name(range.label));
  Considered out;
  out.a_in = words[range.first].start;
  out.a_out = words[range.last].end;
  out.label = *label;
  out.category = considered_category(*label);
  out.word_range = vx_core::schema::plan::WordRange{range.first, range.last};
  out.reason = "the built-in rules suggested " + name + "; the AI edit kept it";
  out.signals = {"rules: " + name};
  return out;
}

std::optional<Considered> flagged_considered(std::span<const Word> words,
                                             const vx_retake::Flagged& line) {
  if (!within_findings(words, line.first, line.last)) return std::nullopt;
  Considered out;
  if (line.reason == kLongCutNoLaterTake) {
    out.reason =
        "a long cut with only one sign (no later take of it, or no sign it's someone else): kept";
    out.signals = {"second sign: missing"};
  } else {
    out.reason =
        "The AI edit wasn't sure whether this is a retake or a deliberate repeat; it kept it";
    out.signals = {"claude: unsure"};
  }
  out.a_in = words[line.first].start;
  out.a_out = words[line.last].end;
  out.word_range = vx_core::schema::plan::WordRange{line.first, line.last};
  out.category = Category::R5;
  out.label = CutLabel::Retake;
  return out;
}

std::optional<PossibleRetake> flagged_possible_retake(
    std::span<const Word> words, const std::map<std::uint32_t, std::size_t>& position,
    std::span<const bool> kept, const vx_retake::Flagged& line) {
  const auto from = position.find(line.first);
  const auto to = position.find(line.last);
  if (from == position.end() || to == position.end()) return std::nullopt;
  const std::size_t a = from->second, b = to->second;
  if (a > b || b >= words.size() || b >= kept.size()) return std::nullopt;
  PossibleRetake out;
  for (std::size_t k = a; k <= b; ++k) {
    if (!kept[k]) return std::nullopt;
    if (k > a) out.text += ' ';
    out.text += words[k].text;
  }
  out.note = "a long line the AI edit marked as a retake, kept because nothing later says it again";
  out.kind = "possible retake";
  out.start = words[a].start.value;
  out.end = words[b].end.value;
  out.first = line.first;
  out.last = line.last;
  return out;
}

}  // namespace vx_jobs::retake
