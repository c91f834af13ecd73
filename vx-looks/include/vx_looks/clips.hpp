#pragma once
// Short clips cut from a long video: the moments clip finding proposes and
// keeps, the length range asked for, the result of tightening a clip, and the
// record each clip job keeps of where it came from ("clip.json" in the clip
// job's user-stage folder "clip").
//
// Word and sentence numbers in AI answers are not bounded by the readers; the
// checks here refuse an answer that points outside its transcript.

#include <cstddef>
#include <cstdint>
#include <expected>
#include <map>
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "vx_core/json_value.hpp"
#include "vx_core/schema/transcript.hpp"
#include "vx_core/schema/visual.hpp"

namespace vx_jobs::clips {

namespace find {

// The five marks of a moment; the finder keeps them from 1 to 5.
struct Scores {
  std::uint8_t hook = 0;
  std::uint8_t standalone = 0;
  std::uint8_t single_idea = 0;
  std::uint8_t payoff = 0;
  std::uint8_t energy = 0;
  friend bool operator==(const Scores&, const Scores&) = default;
};

// One moment as the AI service proposes it; never written.
struct Raw {
  std::string start_id;  // the first sentence, as the request named it
  std::string end_id;
  std::string first_words;
  std::string last_words;
  std::string hook_quote;
  std::string topic;
  Scores scores;
  std::string reason;
  friend bool operator==(const Raw&, const Raw&) = default;
};

// A moment as the finder keeps and ranks it.
struct Candidate {
  std::uint32_t first = 0;  // sentence numbers, from 1
  std::uint32_t last = 0;
  std::size_t w0 = 0;  // word indices, inclusive, ends trimmed of filler
  std::size_t w1 = 0;
  std::int64_t start = 0;  // in the transcript's word time unit
  std::int64_t end = 0;
  std::string topic;
  std::string hook_quote;
  Scores scores;
  double score = 0;
  std::string kind;  // "hook", "single_idea", "payoff" or "next_best"
  std::string why;
  friend bool operator==(const Candidate&, const Candidate&) = default;
};

inline constexpr std::string_view kNextBestWhy =
    "The next best moment: picked by the rules, as the AI found fewer strong ones.";

// A mark of the AI service brought into 1 to 5.
std::uint8_t clamp_mark(std::int64_t mark);
Scores clamped(const Scores& marks);
// The mean of the five marks rounded to one decimal place.
double overall(const Scores& s);
// What carries the moment: "hook" unless the hook mark is below the
// single-idea or the payoff mark; then "single_idea" when payoff is below
// single idea, else "payoff".
std::string kind_of(const Scores& s);
// A moment the rules add when the AI service found too few: every mark 1,
// no topic or hook, the fixed reason.
Candidate next_best(std::uint32_t first, std::uint32_t last, std::size_t w0, std::size_t w1,
                    std::int64_t start, std::int64_t end);

// "s005-s123" for each span of sentences already taken by earlier clips,
// numbers padded to three digits.
std::vector<std::string> taken_labels(
    std::span<const std::pair<std::uint32_t, std::uint32_t>> taken);
// The proposals of an answer's "candidates" array, in answer order; an
// element that does not read as a proposal is passed over.
std::vector<Raw> read_candidates(const vx_core::json::Value& answer);
// The sentence a proposal names ("s" and its number, as the request numbered
// the sentences), when it is one of the `lines` sentences of the video.
std::optional<std::uint32_t> claimed_sentence(std::string_view id, std::size_t lines);

// The words of a text as quotes are matched: split at white space, lower
// case, letters, digits and apostrophes only, empty words dropped.
std::vector<std::string> match_words(std::string_view text);
// The share of `quote`'s match words found among the first (or, from the
// end, the last) as many match words of `line`; 0 when either has none.
double word_overlap(std::string_view quote, std::string_view line, bool from_end);

enum class Side : std::uint8_t { Start, End };
struct LineScore {
  std::uint32_t line = 0;  // sentence number, from 1
  double score = 0;
  friend bool operator==(const LineScore&, const LineScore&) = default;
};
// Where a quote lies near the sentence `claimed`: the claimed line when its
// words all match, else the best-scoring line within two of it (nearer to
// the claim on a tie, then the later), when it scores at least 0.6.
std::optional<LineScore> best_line(std::string_view quote, std::span<const std::string> lines,
                                   std::uint32_t claimed, Side side);

// The candidates whose words share none with a taken range (both ends
// included, so ranges that share one word collide).
std::vector<Candidate> without_overlaps(
    std::vector<Candidate> candidates,
    std::span<const std::pair<std::uint32_t, std::uint32_t>> taken);

}  // namespace find

namespace text {

// The clip length asked for, in seconds.
struct LengthRange {
  double min_s = 0;
  double max_s = 0;
  double target_s = 0;
  friend bool operator==(const LengthRange&, const LengthRange&) = default;
};

// Each word's text with its punctuation, as the numbered sentences show it.
std::vector<std::string> word_texts(std::span<const vx_core::schema::transcript::Word> words);

}  // namespace text

namespace tighten {

struct Tightened {
  std::vector<std::size_t> keep;  // word indices kept, ascending
  std::uint32_t cuts = 0;
  double est_s = 0;
  std::string summary;                                      // at most kSummaryChars characters
  std::optional<std::pair<std::size_t, std::size_t>> hook;  // first and last word
  friend bool operator==(const Tightened&, const Tightened&) = default;
};

inline constexpr std::size_t kSummaryChars = 200;
// The summary's first kSummaryChars characters (not bytes: a character is
// never cut in two).
std::string cut_summary(std::string_view summary);

// Refuses a tightening whose kept words or hook are not words of the clip
// `w0`..`w1`, or whose kept words are not ascending.
std::expected<void, std::string> check_words(const Tightened& t, std::size_t w0, std::size_t w1);

}  // namespace tighten

namespace job {

// The per-word visual kinds of a clip window's retake result, its word
// numbers moved from the window's to the long video's.
using VisualKinds = std::vector<vx_core::schema::visual::VisualKind>;
std::vector<std::pair<std::uint32_t, VisualKinds>> shift_visual_words(
    const std::map<std::uint32_t, VisualKinds>& kinds, std::uint64_t first_word);

// What a clip job keeps of where its clip came from.
struct ClipRecord {
  std::int64_t project = 0;
  std::uint32_t index = 0;
  find::Candidate candidate;
  text::LengthRange length;
  std::string tightened_by;  // "", "code" or "ai"
  std::optional<tighten::Tightened> tightened;
  std::vector<std::string> flags;  // "kept_longer", "kept_shorter"
  double length_s = 0;
  friend bool operator==(const ClipRecord&, const ClipRecord&) = default;
};

// The markers of a final length against the range asked for: "kept_longer"
// more than 0.5 s above its longest, "kept_shorter" more than 1 s below its
// shortest.
std::vector<std::string> length_flags(double length_s, const text::LengthRange& range);

inline constexpr std::string_view kRecordMissing =
    "This clip's record is missing: remove it and find another.";

}  // namespace job

namespace batch {

// The headers a batched request is sent with: all but "anthropic-beta",
// which the batch endpoint does not take.
std::vector<std::pair<std::string, std::string>> batch_headers(
    std::span<const std::pair<std::string, std::string>> headers);

}  // namespace batch

}  // namespace vx_jobs::clips
