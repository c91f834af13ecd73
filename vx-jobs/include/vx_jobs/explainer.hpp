#pragma once
// The explainer layer's timeline as the explainer state carries it to the
// interface. What the values are is the explainer's to compute; this is the
// shape they travel in.

#include <array>
#include <cstddef>
#include <cstdint>
#include <optional>
#include <string>
#include <vector>

#include "vx_core/json_value.hpp"

namespace vx_jobs::explainer {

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

// The AI's explainer plan of a job. Word positions index the explainer's
// word list (the finished video's words in output order).
struct Card {
  std::string title;
  std::string caption;
  friend bool operator==(const Card&, const Card&) = default;
};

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
  std::vector<std::optional<std::size_t>> item_words;  // one per item, when any is set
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
  std::size_t shrink_at_word = 0;
  std::size_t grow_at_word = 0;
  std::vector<Slide> slides;
  friend bool operator==(const Plan&, const Plan&) = default;
};

}  // namespace vx_jobs::explainer
