#include "vx_jobs/retake_cuts.hpp"

#include <algorithm>
#include <array>
#include <map>
#include <memory>
#include <optional>
#include <set>

#include "vx_jobs/retake_requests.hpp"
#include "vx_transcribe/words.hpp"

namespace vx_jobs::retake {

using vx_core::schema::transcript::Word;
using vx_retake::Label;

namespace {

bool pause_counts(Label label) {
  switch (label) {
    case Label::Retake:
    case Label::Stumble:
    case Label::Filler:
    case Label::Reaction:
    case Label::FalseStart:
    case Label::RepeatedCta:
    case Label::PreRoll:
    case Label::PostRoll:
      return true;
    default:
      return false;
  }
}

// The speaker most words carry; a tie goes to the smaller number.
std::optional<std::uint32_t> most_words_speaker(std::span<const Word> words) {
  std::map<std::uint32_t, std::size_t> counts;
  for (const auto& w : words)
    if (w.speaker) ++counts[*w.speaker];
  std::optional<std::uint32_t> best;
  std::size_t most = 0;
  for (auto [speaker, n] : counts)
    if (n > most) best = speaker, most = n;
  return best;
}

// Words a speaker says when restarting on purpose: "okay so", "ok so",
// "from the top", "one more time".
bool says_restart(std::span<const Word> cut) {
  std::vector<std::string> t;
  for (const auto& w : cut) t.push_back(vx_transcribe::words::normalize(w.text));
  for (std::size_t k = 0; k + 1 < t.size(); ++k)
    if ((t[k] == "okay" || t[k] == "ok") && t[k + 1] == "so") return true;
  for (std::size_t k = 0; k + 2 < t.size(); ++k) {
    if (t[k] == "from" && t[k + 1] == "the" && t[k + 2] == "top") return true;
    if (t[k] == "one" && t[k + 1] == "more" && t[k + 2] == "time") return true;
  }
  return false;
}

}  // namespace

Evidence evidence(std::span<const Word> words, const vx_retake::RetakeResult& result,
                  std::uint32_t first, std::uint32_t last, Label label) {
  enum Kind { Text, Asr, Acoustic, Visual, Speaker };
  std::set<Kind> kinds;
  Evidence out;
  // A cut is the rules' when its first word was theirs to decide.
  const bool rules_alone = vx_retake::decided_by(result, first) == vx_retake::Source::Rules;
  out.lines.push_back(std::string(rules_alone ? "rules: " : "claude: ") +
                      std::string(vx_retake::label_name(label)));
  kinds.insert(Text);
  if (!rules_alone) {
    const bool agree = std::any_of(
        result.rules_ranges.begin(), result.rules_ranges.end(), [&](const vx_retake::Range& r) {
          return r.label != Label::Content && r.first <= last && r.last >= first;
        });
    if (agree) out.lines.push_back("rules: agree");
  }
  std::span<const Word> cut;
  if (first < words.size()) {
    const std::size_t end = std::min<std::size_t>(last, words.size() - 1) + 1;
    cut = words.subspan(first, end - first);
  }
  if (label == Label::Filler &&
      std::any_of(cut.begin(), cut.end(), [](const Word& w) { return w.is_filler; })) {
    out.lines.push_back("deepgram: filler");
    kinds.insert(Asr);
  }
  const bool after = !cut.empty() && cut.back().pause_after_ms >= 250;
  const bool before =
      first != 0 && first - 1 < words.size() && words[first - 1].pause_after_ms >= 250;
  if ((after || before) && pause_counts(label)) {
    out.lines.push_back(std::string("acoustic: pause ") + (after ? "after" : "before"));
    kinds.insert(Acoustic);
  }
  const auto seen = range_visual_kinds(first, last, result.visual_words);
  if (!seen.empty()) {
    const std::set<vx_core::schema::visual::VisualKind> distinct(seen.begin(), seen.end());
    std::string line = "vision: ";
    bool comma = false;
    for (auto name : visual_kind_names(distinct)) {
      if (comma) line += ", ";
      line += name;
      comma = true;
    }
    out.lines.push_back(std::move(line));
    kinds.insert(Visual);
  }
  if (label == Label::OffCamera) {
    const auto main = most_words_speaker(words);
    if (std::any_of(cut.begin(), cut.end(),
                    [&](const Word& w) { return w.speaker && w.speaker != main; })) {
      out.lines.push_back("diarization: another speaker");
      kinds.insert(Speaker);
    }
  }
  for (const auto& span : result.suggest_spans) {
    // Where the rules took over says who decided, not that the cut is in doubt.
    if (span.reason == vx_retake::kRulesDecided) continue;
    if (span.first <= last && span.last >= first) {
      out.lines.push_back(span.reason);
      out.single_sign = true;
      return out;
    }
  }
  if (rules_alone) {
    if (label == Label::OffCamera && !says_restart(cut)) kinds.erase(Text);
    if (label == Label::Filler) return out;
  }
  out.single_sign = kinds.size() < 2;
  return out;
}

std::vector<vx_plan::planner::CutRequest> requests(
    const vx_core::schema::transcript::Transcript& transcript,
    const vx_retake::RetakeResult& result) {
  const auto& words = transcript.words;
  const auto free = free_words(words, covered_words(result.ranges));
  std::vector<vx_plan::planner::CutRequest> out;
  for (const auto& range : result.ranges) {
    if (range.label == Label::Content) continue;
    if (range.first >= words.size() || range.last >= words.size()) continue;
    if (auto r = range_request(words, free, vx_retake::decided_by(result, range.first), range,
                               evidence(words, result, range.first, range.last, range.label)))
      out.push_back(std::move(*r));
  }
  return out;
}

std::vector<PossibleRetake> possible_retakes(std::span<const Word> words,
                                             const vx_retake::RetakeResult& result,
                                             const std::vector<bool>& kept) {
  std::map<std::uint32_t, std::size_t> position;
  for (std::size_t k = 0; k < words.size(); ++k) position.emplace(words[k].i, k);
  // A vector of bool packs its bits, so it cannot be viewed as a span.
  auto flags = std::make_unique<bool[]>(kept.size());
  std::ranges::copy(kept, flags.get());
  const std::span<const bool> kept_flags(flags.get(), kept.size());
  std::vector<PossibleRetake> out;
  for (const auto& span : result.suggest_spans) {
    if (span.reason != kLongCutNoLaterTake) continue;
    if (auto p = flagged_possible_retake(words, position, kept_flags, span))
      out.push_back(std::move(*p));
  }
  return out;
}

}  // namespace vx_jobs::retake
