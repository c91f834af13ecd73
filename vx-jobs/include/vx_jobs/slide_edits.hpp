#pragma once
// The user's changes to the AI's explainer slides, kept apart from the AI's
// plan in the job's "slides.json" so that a new plan or a changed transcript
// does not lose them. Slides in edit form are anchored to word numbers (the
// transcript's stable `i`), never to list positions, which change whenever
// words are cut or restored.

#include <cstdint>
#include <expected>
#include <filesystem>
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "vx_core/files.hpp"
#include "vx_jobs/corrections.hpp"
#include "vx_jobs/explainer.hpp"
#include "vx_jobs/real_corpus.hpp"

namespace vx_jobs::slide_edits {

using vx_core::files::FileError;

struct ElementEdit {
  std::string type;
  std::uint32_t word = 0;  // the element's anchor word number
  std::vector<std::string> tags;
  double counter_value = 0;
  std::string counter_prefix;
  std::string counter_suffix;
  std::string counter_label;
  std::vector<explainer::Card> cards;
  std::vector<std::string> rows;
  std::uint32_t progress_filled = 0;
  std::uint32_t progress_total = 0;
  std::string progress_label;
  std::vector<std::optional<std::uint32_t>> item_words;  // word numbers of the items
  friend bool operator==(const ElementEdit&, const ElementEdit&) = default;
};

struct SlideContent {
  std::uint32_t word = 0;  // the slide's anchor word number
  std::string label;
  std::string headline;
  std::vector<ElementEdit> elements;
  std::string accent_word;
  friend bool operator==(const SlideContent&, const SlideContent&) = default;
};

struct SlideEdit {
  std::uint32_t id = 0;
  std::optional<std::uint32_t> from;  // the AI slide this one replaces, by anchor word number
  SlideContent slide;
  std::optional<SlideContent> claude;  // the AI's version it started from
  friend bool operator==(const SlideEdit&, const SlideEdit&) = default;
};

struct Snapshot {
  std::vector<SlideEdit> slides;
  std::vector<std::uint32_t> deleted;  // anchor word numbers of deleted AI slides
  std::optional<std::uint32_t> grow;   // word number where the slides end
  std::uint32_t next_id = 0;
  friend bool operator==(const Snapshot&, const Snapshot&) = default;
};

struct Step {
  Snapshot snap;
  std::optional<std::string> correction;
  friend bool operator==(const Step&, const Step&) = default;
};

struct SlideEdits {
  std::vector<SlideEdit> slides;
  std::vector<std::uint32_t> deleted;
  std::optional<std::uint32_t> grow;
  std::uint32_t next_id = 0;
  std::vector<Step> undo;
  std::vector<Step> redo;
  Snapshot snapshot() const { return {slides, deleted, grow, next_id}; }
  friend bool operator==(const SlideEdits&, const SlideEdits&) = default;
};

// One word of the explainer's word list.
struct ExplainerWord {
  std::uint32_t i = 0;  // its stable number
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

// "slides.json" in the review folder.
std::filesystem::path path(const std::filesystem::path& review_dir);
// Never fails: a missing or damaged file gives empty edits.
SlideEdits load(const std::filesystem::path& review_dir);
// Empty edits with no history remove the file.
std::expected<void, FileError> save(const std::filesystem::path& review_dir,
                                    const SlideEdits& edits);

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
// The correction log's record of a slide change.
corrections::Correction correction(const SlideSource& source, std::string_view op,
                                   const std::optional<SlideContent>& old_slide,
                                   const std::optional<SlideContent>& new_slide);

}  // namespace vx_jobs::slide_edits
