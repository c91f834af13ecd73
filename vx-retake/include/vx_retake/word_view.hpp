#pragma once
// One transcript word as retake detection sees it: its number, text with
// punctuation, times in seconds, speaker, clip, filler flag, the vision events
// under it and, once measured, its loudness and voicing against the main
// speaker. The AI service sees and answers with the numbers `i`.

#include <cstdint>
#include <map>
#include <optional>
#include <span>
#include <string>
#include <unordered_map>
#include <vector>

#include "vx_core/schema/visual.hpp"

namespace vx_retake {

using vx_core::schema::visual::VisualKind;

struct WordView {
  std::string text;                // the word followed by its punctuation
  std::vector<VisualKind> visual;  // sorted by kind, no repeats
  std::optional<std::uint32_t> speaker;
  std::optional<float> level_db;  // dB against the main speaker's delivery
  std::optional<float> voicing;   // voiced share against the main speaker's
  double start_s = 0.0;
  double end_s = 0.0;
  std::uint32_t i = 0;
  std::uint32_t pause_after_ms = 0;
  std::uint32_t clip = 0;
  bool is_filler = false;
  friend bool operator==(const WordView&, const WordView&) = default;
};

// Word number to position; a number given twice maps to its later position.
std::unordered_map<std::uint32_t, std::size_t> word_positions(std::span<const WordView> words);

// The vision-event kinds of every word that has any, by word number; a number
// given twice keeps its later word's kinds.
std::map<std::uint32_t, std::vector<VisualKind>> visual_words(std::span<const WordView> words);

}  // namespace vx_retake
