#pragma once
// Word-led preparation: in the transcript cutting mode the kept words, not
// the raw acoustic regions, lead the edit. The speech track's speech regions
// are rebuilt from the kept words, and every sound that belongs to no kept
// word is silenced in the level arrays, so that cut words, murmurs and noise
// between words cannot pull a keep's edge towards them.

#include <cstddef>
#include <cstdint>
#include <span>
#include <vector>

#include "vx_core/profile.hpp"
#include "vx_core/schema/speech.hpp"
#include "vx_plan/planner.hpp"

namespace vx_plan::words {

using grid::Range;
using planner::Word;
using vx_core::schema::speech::Region;
using vx_core::schema::speech::SpeechTrack;

// One kept word's piece of audio.
struct Snapped {
  std::size_t word = 0;  // index into the planner words
  std::int64_t lo = 0;   // the snap window
  std::int64_t hi = 0;
  std::int64_t start = 0;
  std::int64_t end = 0;
  bool soft_onset = false;
  bool soft_offset = false;
  bool snapped = false;  // speech-track regions were found for the word
  friend bool operator==(const Snapped&, const Snapped&) = default;
};

struct Windows {
  std::int64_t snap_before = 0;
  std::int64_t snap_after = 0;
  std::int64_t gap = 0;
  std::int64_t late_onset = 0;
  std::int64_t protect_margin = 0;
  // A quiet stretch shorter than this inside a word's sound (a stop's
  // closure) does not end it.
  std::int64_t closure = 0;
};

struct WordPieces {
  std::vector<Snapped> pieces;  // in word order
  // Speech regions made of the pieces: overlapping and touching pieces join.
  std::vector<Region> regions() const;
};

WordPieces snap_words_in(std::span<const Word> words, std::span<const Region> regions,
                         const Windows& w, std::int64_t total,
                         std::span<const std::int64_t> boundaries, std::uint32_t rate);

struct Releases {
  double noise_floor_db = 0;
  double hf_floor_db = 0;
  double above_floor_db = 3;
  std::int64_t gap = 0;  // samples
  std::int64_t max = 0;  // samples
  std::uint32_t rate = 48000;
};
// Lets a piece end after a short burst of sound just past it (a released
// stop consonant).
void extend_releases(std::vector<Snapped>& pieces, std::span<const float> rms,
                     std::span<const float> hf, std::int64_t hop, const Releases& r);

struct Reach {
  std::int64_t head = 0;  // samples
  std::int64_t tail = 0;
  double lo_db = 0;
  double hf_lo_db = 0;
  double hi_db = 0;
  std::int64_t hold = 1;  // frames
};
// How far around each piece its sound reaches; sorted and merged.
std::vector<Range> reach_windows(std::span<const Snapped> pieces, std::span<const float> rms,
                                 std::span<const float> hf, std::int64_t hop, const Reach& r);

// The ranges minus the union of the holes; empty parts vanish.
std::vector<Range> without(std::span<const Range> ranges, std::span<const Range> holes);

// A copy at -120 dB except the frames of the ranges.
std::vector<float> mask(std::span<const float> levels, std::int64_t hop,
                        std::span<const Range> ranges);

struct Prepared {
  SpeechTrack track;
  std::vector<float> rms;
  std::vector<float> hf;
  std::vector<Word> words;
  std::size_t unsnapped = 0;  // kept words with no speech-track sound near them
};

Prepared prepare_transcript_led_in(const SpeechTrack& track, std::span<const float> rms,
                                   std::span<const float> hf, std::span<const Word> words,
                                   std::span<const Range> forced_keeps,
                                   const vx_core::profile::Profile& profile, std::int64_t total,
                                   std::span<const std::int64_t> boundaries);

}  // namespace vx_plan::words
