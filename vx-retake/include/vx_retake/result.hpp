#pragma once
// The decision of retake detection over a transcript's numbered words: the
// ranges kept ("content") and cut, with why, where the decision came from,
// what the rules and the AI answer proposed on their own, the take lines with
// their attempts, spans flagged for a second look, the visual events seen at
// words, and what the AI calls cost. Word numbers are indices into the
// transcript's words; a range runs from its first to its last word, both
// included.

#include <algorithm>
#include <cstdint>
#include <map>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "vx_core/schema/visual.hpp"
#include "vx_retake/retake.hpp"
#include "vx_retake/usage.hpp"

namespace vx_retake {

struct Range {
  std::uint32_t first = 0;
  std::uint32_t last = 0;
  Label label = Label::Content;
  std::string note;
  friend bool operator==(const Range&, const Range&) = default;
};

struct Attempt {
  std::uint32_t first = 0;
  std::uint32_t last = 0;
  std::string kind;  // "false start", "stumble", "reworded", "complete", "last complete", ...
  friend bool operator==(const Attempt&, const Attempt&) = default;
};

struct TakeLine {
  std::string line;
  bool unsure = false;
  std::vector<Attempt> attempts;
  friend bool operator==(const TakeLine&, const TakeLine&) = default;
};

struct Flagged {
  std::uint32_t first = 0;
  std::uint32_t last = 0;
  std::string reason;
  friend bool operator==(const Flagged&, const Flagged&) = default;
};

struct RetakeResult {
  std::vector<Range> ranges;
  Source source = Source::Rules;
  std::optional<std::string> llm_model;
  std::optional<std::string> prompt_version;
  bool fallback_used = false;
  std::vector<std::string> warnings;
  client::Usage usage;
  std::vector<Range> rules_ranges;
  std::vector<Flagged> suggest_spans;
  std::vector<Range> llm_ranges;
  std::vector<TakeLine> takes;
  std::map<std::uint32_t, std::vector<vx_core::schema::visual::VisualKind>> visual_words;
  friend bool operator==(const RetakeResult&, const RetakeResult&) = default;
};

// The reason of the stretch put up for review where the AI edit's answers
// never reached (a later window went unanswered) and the built-in rules
// decided the words of a result that is otherwise the AI edit's.
inline constexpr std::string_view kRulesDecided =
    "decided by the built-in rules: the AI edit's answers didn't reach these words";

// Where the decision on word `n` came from: the built-in rules when the
// whole result is theirs or the word lies in a stretch they decided; the AI
// edit otherwise.
inline Source decided_by(const RetakeResult& result, std::uint32_t n) {
  if (result.source == Source::Rules) return Source::Rules;
  const bool rules =
      std::any_of(result.suggest_spans.begin(), result.suggest_spans.end(), [n](const Flagged& f) {
        return f.reason == kRulesDecided && f.first <= n && n <= f.last;
      });
  return rules ? Source::Rules : Source::Llm;
}

}  // namespace vx_retake
