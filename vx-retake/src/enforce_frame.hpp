#pragma once
// The working state that the enforcement passes share: one label, note and
// normalised text per position, the main speaker, every position's filled
// speaker and the sentences, with the word tests every pass uses.

#include <cstdint>
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "vx_retake/fallback_takes.hpp"

namespace vx_retake::fallback_takes {

// Words of at least 3 bytes that are neither stop words nor common words.
std::vector<std::string> topic_words(Stretch words);

class Frame {
 public:
  // Seeds the labels and notes from the ranges: each word number's first
  // position takes the label and note of the last range that names it.
  Frame(std::span<const WordView> words, std::span<const Range> ranges);

  std::size_t size() const { return words_.size(); }
  std::span<const WordView> words() const { return words_; }
  const WordView& word(std::size_t p) const { return words_[p]; }
  const std::string& norm(std::size_t p) const { return norm_[p]; }
  Label& label(std::size_t p) { return label_[p]; }
  Label label(std::size_t p) const { return label_[p]; }
  std::string& note(std::size_t p) { return note_[p]; }
  std::optional<std::uint32_t> main_speaker() const { return main_; }
  std::optional<std::uint32_t> speaker(std::size_t p) const { return filled_[p]; }
  // (first, last) positions, both inclusive.
  const std::vector<std::pair<std::size_t, std::size_t>>& sentences() const { return sentences_; }

  bool hesitation(std::size_t p) const;
  bool real_word(std::size_t p) const;
  bool take_reaction(std::size_t p) const;
  bool between_takes(std::size_t p) const;
  std::string_view trimmed(std::size_t p) const;
  bool ends_sentence(std::size_t p) const;
  bool trails_off(std::size_t p) const;
  bool long_pause(std::size_t p) const;
  bool ends_line(std::size_t p) const;
  std::optional<std::size_t> next_real_word(std::size_t p) const;

  // Whether the words sound like the main speaker's delivery: no other
  // speaker, not 6 dB or more below and voiced more than half as usual.
  bool sounds_delivered(std::span<const std::size_t> positions) const;
  // A finished line: ends a sentence without trailing off, has more than 3
  // real words, no take reaction and no stutter.
  bool finished_line(std::size_t s, std::size_t e) const;

  // Consecutive positions with equal label and note and consecutive numbers
  // make one range.
  std::vector<Range> ranges() const;

 private:
  std::span<const WordView> words_;
  std::vector<Label> label_;
  std::vector<std::string> note_;
  std::vector<std::string> norm_;
  std::optional<std::uint32_t> main_;
  std::vector<std::optional<std::uint32_t>> filled_;
  std::vector<std::pair<std::size_t, std::size_t>> sentences_;
};

}  // namespace vx_retake::fallback_takes
