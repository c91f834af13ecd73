#pragma once
// Caption fixes: the user's corrections of a job's captions ("captions.json"
// in the job's user-stage folder "review"): shown texts of single words and of
// whole sections, the timing, row and detachment of caption lines, and the
// undo and redo states of these corrections; the fix operations the interface
// sends; and the steps that apply them and render the fixed captions.

#include <cstddef>
#include <cstdint>
#include <expected>
#include <filesystem>
#include <map>
#include <optional>
#include <set>
#include <span>
#include <string>
#include <string_view>
#include <utility>
#include <variant>
#include <vector>

#include "vx_core/files.hpp"
#include "vx_captions/caption_bank.hpp"
#include "vx_captions/captions.hpp"
#include "vx_transcribe/words.hpp"

namespace vx_jobs::caption_fixes {

// One word of a detached line; `at` and `until` are thousandths of the
// line's span.
struct DetachedWord {
  std::uint32_t word = 0;
  std::string text;
  std::uint32_t at = 0;
  std::uint32_t until = 0;
  friend bool operator==(const DetachedWord&, const DetachedWord&) = default;
};

// A caption line that no longer follows the spoken words.
struct Detached {
  std::int64_t start = 0;
  std::int64_t end = 0;
  std::vector<DetachedWord> words;
  friend bool operator==(const Detached&, const Detached&) = default;
};

// The hand-set timing and placement of one caption line, keyed by the line's
// first word. Offsets are in the unit of the caption lines' times.
struct LineTime {
  std::uint32_t last = 0;  // the line's last word when the fix was made
  std::int64_t start_off = 0;
  std::int64_t end_off = 0;
  std::optional<Detached> detached;
  std::optional<std::uint32_t> row;
  std::optional<std::int64_t> shift;
  friend bool operator==(const LineTime&, const LineTime&) = default;
};

struct SectionFix {
  std::vector<std::uint32_t> words;
  std::string text;
  friend bool operator==(const SectionFix&, const SectionFix&) = default;
};

using WordFixes = std::map<std::uint32_t, std::string>;
using Lines = std::map<std::uint32_t, LineTime>;
using Spans = std::map<std::uint32_t, std::uint32_t>;

// One state of the history: the first four members of the file. Read in two
// shapes (the four members, or a bare map of word fixes), written in the
// first.
struct Snapshot {
  WordFixes fixes;
  std::vector<SectionFix> sections;
  Lines lines;
  Spans spans;
  friend bool operator==(const Snapshot&, const Snapshot&) = default;
};

struct CaptionFixes {
  WordFixes fixes;
  std::vector<SectionFix> sections;
  Lines lines;
  Spans spans;                 // first word of a run that one fix changed -> its last word
  std::vector<Snapshot> undo;  // oldest first
  std::vector<Snapshot> redo;

  Snapshot now() const { return {fixes, sections, lines, spans}; }
  void restore(const Snapshot& s);
  bool empty() const;
  friend bool operator==(const CaptionFixes&, const CaptionFixes&) = default;
};

inline constexpr std::size_t kUndoKept = 200;

// Records `before` as an undo step of a change that led to the current
// state: nothing when the change left the state as it was; otherwise the
// redo states go and the oldest undo states are dropped beyond 200.
void record_step(CaptionFixes& fixes, const Snapshot& before);
// Steps back or forward; false with nothing to step to.
bool undo(CaptionFixes& fixes);
bool redo(CaptionFixes& fixes);

std::filesystem::path file_path(const std::filesystem::path& review_dir);
// Never fails: a missing or unreadable file gives no fixes; a damaged one is
// set aside first, so that the next fix does not replace the hand fixes it
// still holds.
CaptionFixes load_file(const std::filesystem::path& review_dir);
// Writes the record pretty and atomically ("creating review dir" when the
// folder cannot be made); a record with all six members empty removes the
// file instead.
std::expected<void, vx_core::files::FileError> save_file(const std::filesystem::path& review_dir,
                                                         const CaptionFixes& fixes);

namespace lines_moved {
// The "lines" member of the file alone, everything else skipped.
struct Lines {
  caption_fixes::Lines lines;
  friend bool operator==(const Lines&, const Lines&) = default;
};
}  // namespace lines_moved
// Whether a line was moved by hand: a nonzero offset, a nonzero shift, a row
// or a detach. A missing or unreadable file moves nothing.
bool line_moved(const LineTime& line);
bool lines_moved_in(const std::filesystem::path& review_dir);

// ---------------------------------------------------------------------------
// Fix operations, tagged by "op".

// The row of a retimed line: absent keeps the row, null clears it, a number
// sets it.
struct RowChange {
  std::optional<std::optional<std::uint32_t>> to;
  bool keeps() const { return !to.has_value(); }
  friend bool operator==(const RowChange&, const RowChange&) = default;
};

struct Set {
  std::uint32_t word = 0;
  std::string text;
  friend bool operator==(const Set&, const Set&) = default;
};
struct Reset {
  std::uint32_t word = 0;
  friend bool operator==(const Reset&, const Reset&) = default;
};
struct SetMany {
  WordFixes fixes;
  friend bool operator==(const SetMany&, const SetMany&) = default;
};
struct SetSection {
  std::vector<std::uint32_t> words;
  std::string text;
  friend bool operator==(const SetSection&, const SetSection&) = default;
};
struct ResetSection {
  std::vector<std::uint32_t> words;
  friend bool operator==(const ResetSection&, const ResetSection&) = default;
};
struct RetimeLine {
  std::uint32_t line = 0;
  std::int64_t start = 0;
  std::int64_t end = 0;
  RowChange row;
  friend bool operator==(const RetimeLine&, const RetimeLine&) = default;
};
struct SetLineRow {
  std::uint32_t line = 0;
  std::optional<std::uint32_t> row;  // none: back to the automatic row
  friend bool operator==(const SetLineRow&, const SetLineRow&) = default;
};
struct ShiftLines {
  std::vector<std::uint32_t> lines;
  std::int64_t by = 0;
  friend bool operator==(const ShiftLines&, const ShiftLines&) = default;
};
struct ResetLine {
  std::uint32_t line = 0;
  friend bool operator==(const ResetLine&, const ResetLine&) = default;
};
struct DetachLine {
  std::uint32_t line = 0;
  friend bool operator==(const DetachLine&, const DetachLine&) = default;
};
struct ReattachLine {
  std::uint32_t line = 0;
  friend bool operator==(const ReattachLine&, const ReattachLine&) = default;
};
struct Undo {
  friend bool operator==(const Undo&, const Undo&) = default;
};
struct Redo {
  friend bool operator==(const Redo&, const Redo&) = default;
};
using FixOp = std::variant<Set, Reset, SetMany, SetSection, ResetSection, RetimeLine, SetLineRow,
                           ShiftLines, ResetLine, DetachLine, ReattachLine, Undo, Redo>;

// ---------------------------------------------------------------------------
// Edit steps

// A caption as a section shows it: one or more transcript words and a text.
struct Unit {
  std::vector<std::uint32_t> words;
  std::string text;
  friend bool operator==(const Unit&, const Unit&) = default;
};

// Letters and digits of a text, each in its full lower-case mapping: the form
// in which typed words are matched against shown ones.
std::string folded(std::string_view text);
void push_folded_chars(std::string_view text, std::string& out);
std::vector<std::string> normalized_unit_texts(std::span<const Unit> units);
std::vector<std::string> normalized_new_words(std::span<const std::string> words);
std::vector<std::uint32_t> unit_words(std::span<const Unit> units);
std::vector<std::uint32_t> section_reset_words(std::span<const Unit> units,
                                               std::span<const std::uint32_t> named);
// Removes every section fix covering a word of the list; the others keep
// their order.
void drop_sections_touching(CaptionFixes& fixes, std::span<const std::uint32_t> words);
void push_leading_words(std::vector<std::string>& out, std::span<const std::string> words);
std::vector<std::string> words_after_unit(const std::optional<std::string>& unit_text,
                                          std::span<const std::string> words);
std::vector<std::string> with_last_text(std::vector<std::string> texts,
                                        const std::optional<std::string>& last);
// Words whose fixes survive a new transcription: those of every section fix,
// then the first words of the spans.
std::vector<std::uint32_t> collect_protected_words(const CaptionFixes& fixes);
// What a fresh transcription heard for one old word: each word's text with
// its punctuation.
std::vector<std::string> heard_texts(std::span<const vx_transcribe::words::AsrWord> words);

// The detached state of a line covering words first..last over the span
// [start, end): one word per caption in the range, its place in thousandths
// of the span, each lasting at least one. A span that is empty or reversed
// has no thousandths to give and is refused.
std::expected<Detached, std::string> detach(std::span<const captions::Caption> captions,
                                            std::uint32_t first, std::uint32_t last,
                                            std::int64_t start, std::int64_t end);
inline constexpr std::string_view kNoSpan = "That caption line has no time to show.";
// Where each word of a detached line shows, in the caption clock.
std::vector<std::pair<std::int64_t, std::int64_t>> detached_times(const Detached& d);

// ---------------------------------------------------------------------------
// Render steps

struct LineSpan {
  std::int64_t start = 0;
  std::int64_t end = 0;
  std::uint32_t first = 0;
  std::uint32_t last = 0;
  friend bool operator==(const LineSpan&, const LineSpan&) = default;
};
struct TimedPiece {
  std::int64_t start = 0;
  std::int64_t end = 0;
  std::string_view text;
  friend bool operator==(const TimedPiece&, const TimedPiece&) = default;
};

// One span per line range holding a caption: the earliest shown start and the
// latest shown end of its captions.
std::vector<LineSpan> spans_of_lines(
    std::span<const std::pair<std::uint32_t, std::uint32_t>> ranges,
    std::span<const captions::Caption> captions);
std::vector<std::string> texts_of_phrase(std::span<const captions::Caption> captions,
                                         std::int64_t phrase);
// The caption text of each word of a section's text, empty ones left out.
std::vector<std::string> caption_texts_of(std::string_view text,
                                          const captions::CaptionStyle& style);
// Characters of each text, at least 1.
std::vector<std::uint64_t> char_weights(std::span<const std::string> texts);
// Shares [t0, t1] among the pieces by weight; each piece lasts at least one.
std::vector<TimedPiece> spread_times(std::span<const std::string> pieces,
                                     std::span<const std::uint64_t> weights, std::uint64_t total,
                                     std::int64_t t0, std::int64_t t1);
// Positions in [from, to) of the captions of the line range whose times
// overlap (lo, hi).
std::vector<std::size_t> captions_in_window(std::span<const captions::Caption> captions,
                                            std::pair<std::size_t, std::size_t> positions,
                                            std::pair<std::uint32_t, std::uint32_t> line,
                                            std::pair<std::int64_t, std::int64_t> window);
// The words of the section fixes that cover a whole phrase, phrase by phrase.
std::vector<std::uint32_t> collect_grouped_words(const std::map<std::int64_t, SectionFix>& phrases);
std::vector<std::size_t> free_positions(std::size_t n, const std::set<std::size_t>& removed);
template <class T>
std::vector<T> pick(std::span<const T> items, std::span<const std::size_t> positions) {
  std::vector<T> out;
  out.reserve(positions.size());
  for (std::size_t p : positions) out.push_back(items[p]);
  return out;
}

// ---------------------------------------------------------------------------
// The fixed captions that preview, caption editor and export draw

// The captions of one keep: what they say after the bank, what they show
// after every fix, and whether a fix changed them.
struct CaptionSection {
  std::vector<std::uint32_t> ids;
  std::vector<Unit> units;
  std::string text;
  std::string shown;
  bool edited = false;   // a section fix or a word fix of one of its words
  bool partial = false;  // a section fix covers some of its words, not exactly them
  friend bool operator==(const CaptionSection&, const CaptionSection&) = default;
};

struct Rendered {
  std::vector<captions::Caption> captions;          // display order
  std::vector<std::optional<std::string>> labels;   // the bank's heard text, per caption
  std::map<std::int64_t, CaptionSection> sections;  // by keep
  friend bool operator==(const Rendered&, const Rendered&) = default;
};

// The captions with the word bank and every fix applied: texts corrected,
// split or merged as typed, whole sections re-spelled, lines moved, resized
// or detached. Fixes naming words or lines that are gone change nothing.
Rendered render(std::span<const captions::Caption> captions,
                std::span<const caption_bank::Entry> bank, const CaptionFixes& fixes,
                const captions::CaptionStyle& style);
// The caption's text after its word fix in the style; none when the fix
// hides the word.
std::optional<std::string> fixed_text(const captions::Caption& caption, const CaptionFixes& fixes,
                                      const captions::CaptionStyle& style);

}  // namespace vx_jobs::caption_fixes
