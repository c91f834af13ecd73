#pragma once
// The built-in retake rules: every word of a stretch of transcript labelled
// without the AI service (pre-roll, post-roll, off camera, fillers, stutters,
// reactions during visual events, repeated calls to action), then passed
// through the flagged-range enforcement. Also the word lists and the tests on
// normalised words that the rules and the guard passes share.

#include <array>
#include <span>
#include <string>
#include <string_view>
#include <vector>

#include "vx_retake/result.hpp"
#include "vx_retake/word_view.hpp"

namespace vx_retake::rules {

inline constexpr std::string_view kVersion = "rule-engine-v6";

// A stretch of normalised words, in spoken order.
using Stretch = std::span<const std::string>;

inline constexpr std::array<std::string_view, 8> HESITATIONS = {"um", "uh",  "er",  "ah",
                                                                "mm", "erm", "hmm", "mhm"};

inline constexpr std::array<std::string_view, 42> REACTION_WORDS = {
    "sorry", "wait",    "oops", "ugh",  "whoops", "hold", "on",      "let",      "me",
    "start", "try",     "say",  "that", "again",  "redo", "scratch", "one",      "more",
    "time",  "from",    "the",  "top",  "no",     "okay", "ok",      "hmm",      "um",
    "uh",    "ah",      "er",   "erm",  "oh",     "god",  "man",     "actually", "alright",
    "fuck",  "fucking", "shit", "damn", "dammit", "crap"};

inline constexpr std::array<std::string_view, 20> INTERJECTIONS = {
    "um", "uh",  "er",  "ah",  "mm",  "ha",  "oh",   "no",   "ow",   "hi",
    "aw", "erm", "hmm", "mhm", "wow", "hey", "whoa", "haha", "stop", "what"};

inline constexpr std::array<std::string_view, 30> CUE_OPENERS = {
    "sorry", "wait", "oops", "ugh",     "whoops", "hold",    "let",  "scratch", "one",    "from",
    "okay",  "ok",   "no",   "oh",      "hmm",    "redo",    "god",  "man",     "um",     "uh",
    "ah",    "er",   "erm",  "alright", "fuck",   "fucking", "shit", "damn",    "dammit", "crap"};

inline constexpr std::array<std::string_view, 14> STRONG_CUE_WORDS = {
    "ugh",  "wait",  "oops",  "redo",   "fuck",   "shit",    "damn",
    "crap", "sorry", "again", "whoops", "dammit", "scratch", "fucking"};

inline constexpr std::array<std::string_view, 23> STRONG_REACTION_WORDS = {
    "ha",   "oh",    "ow",    "aw",     "ugh",    "wow",     "hey",    "wait",
    "oops", "redo",  "fuck",  "shit",   "damn",   "crap",    "whoa",   "haha",
    "stop", "sorry", "again", "whoops", "dammit", "scratch", "fucking"};

// Calls to action, each a run of one to three words.
struct Phrase {
  std::array<std::string_view, 3> words;
  std::size_t size;
  std::span<const std::string_view> view() const { return {words.data(), size}; }
};
inline constexpr std::array<Phrase, 6> CTA_PHRASES = {{{{"follow"}, 1},
                                                       {{"subscribe"}, 1},
                                                       {{"link", "in", "bio"}, 3},
                                                       {{"comment"}, 1},
                                                       {{"save", "this"}, 2},
                                                       {{"share", "this"}, 2}}};

inline constexpr std::array<std::string_view, 28> PRE_ROLL_WORDS = {
    "okay",  "ok",    "alright", "all", "right",  "is",   "it",  "this",    "recording", "are",
    "we",    "ready", "one",     "sec", "second", "hold", "on",  "testing", "test",      "lets",
    "let's", "go",    "here",    "um",  "uh",     "so",   "and", "action"};

inline constexpr std::array<std::string_view, 16> POST_ROLL_WORDS = {
    "ok",   "it",   "all",  "cut",  "and",   "um",    "uh",     "okay",
    "stop", "done", "yeah", "cool", "right", "thats", "that's", "alright"};

// Words a speaker doubles on purpose ("no, no", "very very"): said twice
// they are not a stutter, and said alone they are not a fragment.
inline constexpr std::array<std::string_view, 10> EMPHASIS_WORDS = {
    "so", "no", "go", "yes", "very", "more", "again", "never", "really", "always"};

// Exact membership; an empty word is in no list.
template <std::size_t N>
bool in(const std::array<std::string_view, N>& list, std::string_view word) {
  if (word.empty()) return false;
  for (auto w : list)
    if (w.size() == word.size() && w == word) return true;
  return false;
}

bool is_reaction_word(std::string_view word);
// Every word a reaction word and one of them a strong one ("oh no").
bool is_reaction_stretch(Stretch words);
// A cue opener, then only reaction words and hesitations, one of them a strong
// cue ("sorry let me start again").
bool is_cue_stretch(Stretch words);
// The later stretch holds the earlier one in order but for at most one word,
// and has the earlier one's last word.
bool repeats(Stretch earlier, Stretch later);
// 1 minus the word-level edit distance over the longer length.
double word_similarity(Stretch a, Stretch b);

// The labelled ranges of the words, each with the note "rules: <label>".
std::vector<Range> rules(std::span<const WordView> words);

}  // namespace vx_retake::rules
