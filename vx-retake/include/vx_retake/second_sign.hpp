#pragma once
// A long cut of six or more words labelled a retake, a stumble or a false
// start stands only with a second sign in the words themselves: a later take
// that says it again, or a restart inside it. Without one the cut is undone
// and flagged for review, unless the speaker restarted on its last word or it
// ends on a word that cannot end a line.

#include <array>
#include <span>
#include <string_view>
#include <vector>

#include "vx_retake/result.hpp"
#include "vx_retake/word_view.hpp"

namespace vx_retake::second_sign {

inline constexpr std::string_view kVersion = "second-sign-v1";
inline constexpr std::string_view kReason = "kept: a long cut with no later take";

inline constexpr std::array<std::string_view, 71> PAIR_STOP_WORDS = {
    "a",       "an",      "the",    "to",     "of",    "in",    "on",    "at",     "for",
    "with",    "from",    "by",     "about",  "into",  "and",   "or",    "but",    "so",
    "because", "if",      "that",   "this",   "these", "those", "which", "who",    "is",
    "are",     "was",     "were",   "be",     "been",  "am",    "it's",  "i'm",    "you're",
    "we're",   "they're", "my",     "your",   "our",   "their", "his",   "her",    "its",
    "just",    "very",    "really", "number", "can",   "will",  "would", "should", "could",
    "do",      "does",    "did",    "have",   "has",   "had",   "i",     "you",    "we",
    "they",    "he",      "she",    "it",     "like",  "as",    "than",  "then"};

struct Applied {
  std::vector<Range> ranges;
  std::vector<Flagged> flagged;
};

Applied apply(std::span<const WordView> words, std::span<const Range> ranges);

}  // namespace vx_retake::second_sign
