#pragma once
// The user's edits of the explainer slides the AI made ("slides.json" in the
// job's user-stage folder "review"): changed and added slides, deleted ones,
// the chosen grow word, and their undo and redo states; and the slide edit
// operations the interface sends.
//
// Stored slides name words by transcript word index, so that an edit
// survives a new plan; `overlay` finds where such a word stands in the
// current word list.

#include <cstddef>
#include <cstdint>
#include <expected>
#include <filesystem>
#include <functional>
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <utility>
#include <variant>
#include <vector>

#include "vx_core/files.hpp"
#include "vx_pipeline/analysis.hpp"
#include "vx_jobs/corrections.hpp"
#include "vx_looks/explainer.hpp"
#include "vx_jobs/real_corpus.hpp"

namespace vx_jobs::slide_edits {

using explainer::Card;

// One element of a stored slide: the fields of a plan element, its words as
// transcript word indices.
struct ElementEdit {
  std::string type;
  std::uint32_t word = 0;
  std::vector<std::string> tags;
  double counter_value = 0;
  std::string counter_prefix;
  std::string counter_suffix;
  std::string counter_label;
  std::vector<Card> cards;
  std::vector<std::string> rows;
  std::uint32_t progress_filled = 0;
  std::uint32_t progress_total = 0;
  std::string progress_label;
  std::vector<std::optional<std::uint32_t>> item_words;  // none: the explainer's own time
  friend bool operator==(const ElementEdit&, const ElementEdit&) = default;
};

struct SlideContent {
  std::string label;
  std::string headline;
  std::string accent_word;
  std::uint32_t word = 0;
  std::vector<ElementEdit> elements;
  friend bool operator==(const SlideContent&, const SlideContent&) = default;
};

struct SlideEdit {
  std::uint32_t id = 0;                // taken from `next_id`
  std::optional<std::uint32_t> from;   // the AI slide it replaces; none: added
  SlideContent slide;                  // as the user has it now
  std::optional<SlideContent> claude;  // the AI's content of the replaced slide
  friend bool operator==(const SlideEdit&, const SlideEdit&) = default;
};

struct Snapshot {
  std::vector<SlideEdit> slides;
  std::vector<std::uint32_t> deleted;
  std::optional<std::uint32_t> grow;  // none keeps the plan's own
  std::uint32_t next_id = 0;
  friend bool operator==(const Snapshot&, const Snapshot&) = default;
};

struct Step {
  Snapshot snap;
  std::optional<std::string> correction;  // the corrections-log entry the step added
  friend bool operator==(const Step&, const Step&) = default;
};

// The file: the current state's keys at its top level, then the history.
struct SlideEdits {
  Snapshot now;
  std::vector<Step> undo;  // oldest first
  std::vector<Step> redo;  // oldest first
  // Nothing edited and no history: the file is removed rather than written.
  bool empty() const { return now == Snapshot{} && undo.empty() && redo.empty(); }
  friend bool operator==(const SlideEdits&, const SlideEdits&) = default;
};

// ---------------------------------------------------------------------------
// Operations

struct Set {
  std::string key;
  SlideContent slide;
  friend bool operator==(const Set&, const Set&) = default;
};
struct Delete {
  std::string key;
  friend bool operator==(const Delete&, const Delete&) = default;
};
struct Reset {
  std::string key;
  friend bool operator==(const Reset&, const Reset&) = default;
};
struct SetGrow {
  std::optional<std::uint32_t> word;  // none clears the grow word
  friend bool operator==(const SetGrow&, const SetGrow&) = default;
};
struct Undo {
  friend bool operator==(const Undo&, const Undo&) = default;
};
struct Redo {
  friend bool operator==(const Redo&, const Redo&) = default;
};
using SlideOp = std::variant<Set, Delete, Reset, SetGrow, Undo, Redo>;

// What a slide key names: "c<n>" the AI slide at word n, "e<n>" the user's
// slide edit with id n; n is an unsigned 32-bit decimal number, optionally
// after a "+". Any other key is refused with kUnknownSlide.
struct SlideKey {
  enum class Of : std::uint8_t { claude, edit } of;
  std::uint32_t n;
  friend bool operator==(const SlideKey&, const SlideKey&) = default;
};
std::expected<SlideKey, std::string> parse_key(std::string_view key);

inline constexpr std::string_view kUnknownSlide = "unknown slide";
// An "e" key whose id names none of the user's slides.
inline constexpr std::string_view kSlideGone = "that slide isn't there any more";

// ---------------------------------------------------------------------------
// The file

std::filesystem::path file_path(const std::filesystem::path& review_dir);
// The job's slide edits; the empty value when the file is missing or does
// not read (a damaged file is set aside first, so the next save keeps it).
SlideEdits load(const std::filesystem::path& review_dir);
// Writes the edits, or removes the file when they are empty.
std::expected<void, vx_core::files::FileError> save(const std::filesystem::path& review_dir,
                                                    const SlideEdits& edits);

// ---------------------------------------------------------------------------
// The edits over the AI's plan

// One word of the explainer's word list.
struct ExplainerWord {
  std::uint32_t i = 0;  // its transcript word index
  std::string text;
  std::int64_t start = 0;
  std::int64_t end = 0;
};

struct SlideInfo {
  std::string key;  // "c<word>" for an AI slide, "e<id>" for a user slide
  std::vector<std::uint32_t> element_words;
  bool edited = false;
  bool can_reset = false;
  friend bool operator==(const SlideInfo&, const SlideInfo&) = default;
};

// An AI slide in edit form; none when its anchor lies outside the words.
std::optional<SlideContent> anchored(const explainer::Slide& slide,
                                     std::span<const ExplainerWord> words);
// The user's slides laid over the AI plan: the plan shown and one entry per
// shown slide.
std::pair<explainer::Plan, std::vector<SlideInfo>> overlay(const explainer::Plan& plan,
                                                           std::span<const ExplainerWord> words,
                                                           const SlideEdits& edits);
// Which parts differ: "label", "headline", "accent", "timing", "elements".
std::vector<std::string> differences(const std::optional<SlideContent>& old_slide,
                                     const std::optional<SlideContent>& new_slide);

struct SlideSource {
  std::string media_blake3;
  std::string clip;
  std::span<const ExplainerWord> words;
  std::uint32_t rate = 48000;
  real_corpus::Versions versions;
};
// The correction a slide edit leaves in the job's corrections log: its
// "slide" detail holds the operation's name, the slide as the AI made it and
// as it is now (null when none), and the names of the parts that differ.
corrections::Correction correction(const SlideSource& source, std::string_view op,
                                   const std::optional<SlideContent>& old_slide,
                                   const std::optional<SlideContent>& new_slide);

}  // namespace vx_jobs::slide_edits

namespace vx_jobs::slide_edits {

// What one operation changed, for the corrections log.
struct SlideChange {
  std::vector<std::string> tags;
  std::optional<SlideContent> claude;  // the AI's version of the slide
  std::optional<SlideContent> user;    // the user's version
  std::string kind;                    // "edit", "delete", "reset" or "grow"
  friend bool operator==(const SlideChange&, const SlideChange&) = default;
};

struct Applied {
  SlideEdits edits;  // as saved
  std::optional<SlideChange> change;
  std::optional<std::string> correction;  // the corrections-log entry's id
};

// Writes a change to the corrections log; the entry's id, none when the
// write failed.
using Recorder = std::function<std::optional<std::string>(const SlideChange&)>;
// The recorder of a job: the entry made by `correction`, appended to `log`.
Recorder log_recorder(SlideSource source, std::filesystem::path log);

inline constexpr std::size_t kMaxUndo = 200;

// Applies one operation to the job's slide edits in `review_dir` and saves
// them; a change is logged and can be undone. `slides` are the AI's slides
// over the word list `words`.
std::expected<Applied, analyze::JobError> apply(const std::filesystem::path& review_dir,
                                                std::span<const explainer::Slide> slides,
                                                std::span<const ExplainerWord> words,
                                                const SlideOp& op, const Recorder& record);

}  // namespace vx_jobs::slide_edits
