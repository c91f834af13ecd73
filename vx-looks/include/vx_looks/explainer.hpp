#pragma once
// The explainer layout: the slide plan the AI service designs (it comes back
// as an answer and is kept as "plan_<key>.json" in the job's "explainer"
// folder), the item times the layer draws from, and the explainer layer's
// timeline as the explainer state carries it to the interface.
//
// Word indices in a plan count the words of the finished video in output
// order, from 0. The readers bound none of them: `check_words` refuses a plan
// that points past the words it was made for before anything uses it.

#include <array>
#include <cstddef>
#include <cstdint>
#include <expected>
#include <filesystem>
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <vector>

#include "vx_core/json_value.hpp"

namespace vx_jobs::explainer {

struct Card {
  std::string title;
  std::string caption;
  friend bool operator==(const Card&, const Card&) = default;
};

// One element of a slide. Every element carries the fields of all five kinds;
// those its `type` does not use hold "", [] or 0.
struct Element {
  std::string type;  // "tags", "counter", "cards", "rows" or "progress"
  std::size_t appear_word = 0;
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
  // Per item (tag, card or row): the word it appears at, when one is set.
  std::vector<std::optional<std::size_t>> item_words;
  // For rows made from a spoken list: the speaker's number and first word of
  // each item.
  std::vector<std::uint32_t> row_numbers;
  std::vector<std::size_t> spoken_words;
  friend bool operator==(const Element&, const Element&) = default;
};

struct Slide {
  std::uint32_t number = 0;
  std::string label;
  std::string headline;
  std::string accent_word;
  std::size_t appear_word = 0;
  std::vector<Element> elements;
  friend bool operator==(const Slide&, const Slide&) = default;
};

struct Plan {
  std::size_t shrink_at_word = 0;  // first word after the hook
  std::size_t grow_at_word = 0;    // first word of the closing
  std::vector<Slide> slides;
  friend bool operator==(const Plan&, const Plan&) = default;
};

// When one item of an element is shown; built for drawing, never read back.
struct ItemTime {
  double t = 0;  // seconds on the finished video
  std::uint32_t word = 0;
  bool matched = false;  // the item's words were found in the speech
  bool hand = false;     // placed by hand
  friend bool operator==(const ItemTime&, const ItemTime&) = default;
};

// The explainer layer's timeline. What the values are is the explainer's to
// compute; this is the shape they travel in.
struct Timeline {
  std::uint32_t fps = 0;
  std::array<std::int64_t, 2> frames{};  // a frame range
  double shrink = 0;
  double grow = 0;
  std::vector<std::array<double, 2>> curve;  // the curve's points
  vx_core::json::Value card;                 // the explainer's card, as built
  std::vector<vx_core::json::Value> slides;  // one JSON object per slide
  friend bool operator==(const Timeline&, const Timeline&) = default;
};

// The key of the plan made for one exact word list of the finished video:
// 32 lower-case hexadecimal digits.
std::string plan_key(std::span<const std::string> words);
// "plan_<key>.json" and "words_<key>.json" in the job's "explainer" folder.
std::filesystem::path plan_path(const std::filesystem::path& job_folder, std::string_view key);
std::filesystem::path words_path(const std::filesystem::path& job_folder, std::string_view key);

// Refuses a plan that names a word at or past `word_count` (its grow and
// shrink points, a slide's or element's appear word, an item's word or a
// spoken word), naming the first such place.
std::expected<void, std::string> check_words(const Plan& plan, std::size_t word_count);

// An element as the layer draws it: its JSON object (keys by name) without
// "item_words" and "spoken_words", with "t" (its appear time in seconds) and
// "items" (its item times).
vx_core::json::Value drawn_element(const Element& element, double t,
                                   std::span<const ItemTime> items);

}  // namespace vx_jobs::explainer
