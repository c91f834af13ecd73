#pragma once
// Whether a word sounds like the main on-camera speaker's normal delivery:
// its loudness (`level_db`, dB above or below the main speaker's typical word)
// and its voicing (share of voiced 30 ms frames over the main speaker's
// typical share). A measure that cannot be taken is absent, never an error.

#include <cstdint>
#include <optional>
#include <span>
#include <string>
#include <vector>

#include "vx_acoustic/arrays.hpp"
#include "vx_core/schema/transcript.hpp"
#include "vx_retake/word_view.hpp"

namespace vx_retake::voice {

// The speaker of the most words (ties: the smallest number); none without
// diarisation.
std::optional<std::uint32_t> main_speaker(std::span<const WordView> words);
std::optional<std::uint32_t> main_speaker(std::span<const WordView* const> words);

// The middle value (mean of the two middle ones for an even count) in IEEE
// total order; none for an empty list.
std::optional<float> median(std::vector<float> values);

// Each word's own speaker, else the one its nearest speaking neighbours on
// both sides share.
std::vector<std::optional<std::uint32_t>> filled_speakers(std::span<const WordView> words);

// The levels (or voicings) present among the words at the positions, in the
// positions' order.
std::vector<float> levels_at(std::span<const WordView> words, std::span<const std::size_t> at);
std::vector<float> voicings_at(std::span<const WordView> words, std::span<const std::size_t> at);

// The loud part of a word in the RMS envelope's dB: the value at 90% of the
// word's sorted finite envelope values. `num`/`den` is the envelope's period
// in samples; start and end are sample positions.
std::optional<float> word_level_db(std::span<const float> rms, std::uint64_t num, std::uint64_t den,
                                   std::int64_t start, std::int64_t end);

// The share of the word's non-silent 30 ms frames that are voiced (pitch
// found between about 71 and 400 Hz), from 0 to 1, on audio brought down to
// about 8 kHz.
std::optional<float> word_voicing(std::span<const float> samples, std::uint32_t rate,
                                  std::int64_t start, std::int64_t end);

// Levels and voicings relative to the main speaker's median; one raw value per
// word view (a shorter list leaves the rest absent).
void relative_levels(std::span<WordView> words, std::span<const std::optional<float>> levels);
void relative_voicing(std::span<WordView> words, std::span<const std::optional<float>> voicings);

// The measures of every word view from the job's acoustic arrays: the RMS
// envelope and the mono audio at the source rate, whose sample positions are
// the transcript's word times. Each word view measures the transcript word of
// its number (aligned times when they make a span, else its plain times);
// a word view whose number is in no transcript word gets no raw measure.
// Without an envelope neither measure is set; without audio only the level.
void measure(std::span<WordView> words, const vx_core::schema::transcript::Transcript& transcript,
             const vx_acoustic::arrays::ArrayFile* rms, const vx_acoustic::arrays::ArrayFile* mono);

}  // namespace vx_retake::voice
