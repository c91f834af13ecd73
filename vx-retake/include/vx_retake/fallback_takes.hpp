#pragma once
// How two stretches of speech relate (takes of one line, items of a list,
// coordinated clauses), and the enforcement of the owner's editorial rules on
// the ranges the built-in rules decided.

#include <array>
#include <cstddef>
#include <span>
#include <string>
#include <string_view>
#include <vector>

#include "vx_retake/result.hpp"
#include "vx_retake/rules.hpp"
#include "vx_retake/word_view.hpp"

namespace vx_retake::fallback_takes {

using rules::Stretch;

inline constexpr std::array<std::string_view, 64> STOP_WORDS = {
    "a",    "an",   "the",   "and",  "but",  "or",   "so",   "to",    "of",     "in",    "on",
    "at",   "for",  "with",  "is",   "are",  "was",  "were", "be",    "it",     "its",   "it's",
    "this", "that", "you",   "your", "i",    "we",   "my",   "our",   "they",   "their", "he",
    "she",  "his",  "her",   "as",   "by",   "from", "if",   "then",  "than",   "just",  "do",
    "does", "did",  "have",  "has",  "had",  "can",  "will", "would", "should", "could", "me",
    "us",   "them", "there", "here", "what", "when", "how",  "which", "who"};

inline constexpr std::array<std::string_view, 62> COMMON_WORDS = {
    "here's",  "that's",  "there's", "what's", "it's",  "i'm",   "you're", "they're", "we're",
    "don't",   "doesn't", "didn't",  "can't",  "won't", "isn't", "not",    "no",      "yes",
    "because", "why",     "just",    "really", "very",  "like",  "so",     "all",     "one",
    "some",    "any",     "get",     "got",    "go",    "going", "make",   "thing",   "things",
    "way",     "now",     "okay",    "ok",     "yeah",  "right", "know",   "think",   "want",
    "need",    "never",   "always",  "also",   "even",  "more",  "most",   "much",    "many",
    "only",    "about",   "into",    "out",    "up",    "these", "those",  "every"};

inline constexpr std::array<std::string_view, 28> CONNECTIVES = {
    "and", "but",  "or", "nor",  "so",    "because", "which", "that", "then", "than",
    "yet", "also", "to", "with", "of",    "for",     "in",    "on",   "at",   "the",
    "a",   "an",   "if", "when", "while", "who",     "where", "plus"};

inline constexpr std::array<std::string_view, 16> TAKE_REACTIONS = {
    "ok",   "ugh",  "wait",  "oops",   "okay",   "redo",    "fuck",    "shit",
    "damn", "crap", "sorry", "whoops", "dammit", "alright", "scratch", "fucking"};

inline constexpr std::array<std::string_view, 16> BETWEEN_TAKES = {
    "it",   "oh",   "no",   "man",  "god",  "cut",   "all",   "that",
    "good", "fine", "cool", "done", "yeah", "thats", "right", "that's"};

// Equal, or the longer begins with the shorter of at least 3 bytes
// ("gon"/"gonna").
bool words_match(std::string_view x, std::string_view y);
// The longest common subsequence under `words_match`.
std::size_t matched_words(Stretch a, Stretch b);
std::vector<std::string> content_words(Stretch words);
std::vector<std::string> key_words(Stretch words);
bool shares_key_word(Stretch x, Stretch y);
// Ends on a word that cannot close a line ("and the", "if only", "should").
bool ends_dangling(Stretch words);
// A doubled word (not an emphasis word), a doubled pair or triple, or a
// cut-off word followed by its completion.
bool has_stutter(Stretch words);
// Takes of one line: same opening, at least 4 matched words and 70% of the
// content words matched.
bool same_line(Stretch earlier, Stretch later);
// Items of a list begun alike: a short shared opening, then different key
// words.
bool list_items(Stretch earlier, Stretch later);
// "we film it and" / "we edit it": clauses begun alike, joined by a
// conjunction, with different key words.
bool coordinated(Stretch earlier, Stretch later);

// What the enforcement gives back: ranges covering every word in order, one
// note line per change, and the stretches a person should check.
struct Enforced {
  std::vector<Range> ranges;
  std::vector<std::string> notes;
  std::vector<Flagged> flagged;
};

Enforced enforce_flagged(std::span<const WordView> words, std::span<const Range> ranges);

}  // namespace vx_retake::fallback_takes
