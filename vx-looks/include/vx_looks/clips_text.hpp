#pragma once
// The numbered sentences the clip finder shows the AI service, the filler
// trimmed off a stretch's edges, and a stretch's spoken length.

#include <cstddef>
#include <cstdint>
#include <span>
#include <string>
#include <utility>
#include <vector>

#include "vx_core/schema/transcript.hpp"

namespace vx_jobs::clips {

namespace text {

struct Sentence {
  std::string text;       // each word with its punctuation, joined by spaces
  std::size_t first = 0;  // word indices, inclusive
  std::size_t last = 0;
  std::int64_t start = 0;  // start of the first word, end of the last
  std::int64_t end = 0;
  std::uint32_t n = 0;  // from 1
  friend bool operator==(const Sentence&, const Sentence&) = default;
};

// A sentence ends after a word whose punctuation holds ".", "?" or "!",
// after its 40th word, and at the last word.
std::vector<Sentence> sentences(std::span<const vx_core::schema::transcript::Word> words);

// The transcript as the AI service reads it: one "[s042 03:12] text" line a
// sentence, its start in whole seconds at `rate` ticks a second (below 2
// counts as 1), and a "[pause 1.2s]" line after a sentence followed by at
// least 0.7 s of silence.
std::string transcript_block(std::span<const Sentence> sentences, std::uint32_t rate);

// The stretch first..last (inclusive, inside `words`) without the lead-in
// words and fillers at its front and the trail-off words, fillers and a
// closing "you know" at its back; at least one word stays.
std::pair<std::size_t, std::size_t> trim_ends(
    std::span<const vx_core::schema::transcript::Word> words, std::size_t first, std::size_t last);

}  // namespace text

namespace find {

// How long sentences i..j (numbers from 1, i <= j) take once their edges are
// trimmed, in seconds at `rate` ticks a second (below 2 counts as 1); 0 for
// sentence numbers that are not all there.
double span_seconds(std::span<const vx_core::schema::transcript::Word> words,
                    std::span<const text::Sentence> sentences, std::uint32_t rate, std::uint32_t i,
                    std::uint32_t j);

}  // namespace find

}  // namespace vx_jobs::clips
