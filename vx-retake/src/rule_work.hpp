#pragma once
// The working state of the built-in rules and their passes, each a step over
// one shared label array.

#include <span>
#include <string>
#include <utility>
#include <vector>

#include "vx_retake/rules.hpp"

namespace vx_retake::rules::passes {

// The per-word working state the passes share, and the one labelling rule:
// a pass writes only into words still labelled content.
struct RuleWork {
  std::span<const WordView> words;
  std::vector<std::string> token;
  std::vector<bool> filler;
  std::vector<bool> sentence_start;
  std::vector<bool> phrase_start;
  std::vector<Label> label;

  explicit RuleWork(std::span<const WordView> w);

  std::size_t size() const { return words.size(); }
  void set(std::size_t from, std::size_t to, Label l) {  // [from, to)
    for (std::size_t k = from; k < to; ++k)
      if (label[k] == Label::Content) label[k] = l;
  }
  Stretch tokens(std::size_t from, std::size_t to) const {
    return Stretch(token).subspan(from, to - from);
  }
  // (first, last) positions of every sentence, both inclusive.
  std::vector<std::pair<std::size_t, std::size_t>> sentences() const {
    std::vector<std::pair<std::size_t, std::size_t>> out;
    for (std::size_t k = 0; k < size(); ++k) {
      if (sentence_start[k] && k > 0) out.back().second = k - 1;
      if (sentence_start[k]) out.emplace_back(k, k);
    }
    if (!out.empty()) out.back().second = size() - 1;
    return out;
  }
};

void pre_roll(RuleWork& w);
void post_roll(RuleWork& w);
void off_camera(RuleWork& w);
void fillers(RuleWork& w);
void stutters(RuleWork& w);
// Takes of a line said again or abandoned: a phrase repeated within 20 s, a
// sentence begun again after a pause, a line broken off by a cue and begun
// again.
void repeated_phrases(RuleWork& w);
void repeated_sentences(RuleWork& w);
void abandoned_lines(RuleWork& w);
// Repetitions that belong to the speech: "not only ... but", parallel
// phrases begun alike three times, the items of a spoken list.
bool correlative_pair(const std::vector<std::string>& tokens, std::size_t a, std::size_t b);
bool parallel_starts(std::span<const WordView> words, const std::vector<std::string>& tokens,
                     const std::vector<bool>& starts, std::size_t a, std::size_t s, std::size_t m);
bool clause_list(std::span<const WordView> words, const std::vector<std::string>& tokens,
                 std::size_t a, std::size_t s);
void visual_reactions(RuleWork& w);
// Turns the cue at the end of a run of retakes ("sorry let me start again")
// into a reaction.
void cue_tails(RuleWork& w);
void repeated_ctas(RuleWork& w);
std::vector<Range> rule_ranges(const RuleWork& w);

}  // namespace vx_retake::rules::passes
