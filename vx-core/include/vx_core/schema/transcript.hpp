#pragma once
// Transcript words as every stage after transcription sees them. Sample
// positions count samples at the job's source rate.

#include <cstdint>
#include <optional>
#include <span>
#include <string>
#include <utility>
#include <vector>

#include "vx_core/time.hpp"

namespace vx_core::schema::transcript {

using time::SampleRate;
using time::SampleTime;

enum class TranscriberId { DeepgramNova3, Whisperx, Crisperwhisper, AppleSpeechAnalyzer };

struct Word {
  std::uint32_t i = 0;
  std::string text;
  std::string punct;
  SampleTime asr_start;
  SampleTime asr_end;
  SampleTime start;
  SampleTime end;
  double confidence = 0.0;  // written as null when not finite
  std::optional<std::uint32_t> speaker;
  std::vector<TranscriberId> heard_by;
  bool is_filler = false;
  std::uint32_t clip = 0;
  std::uint32_t pause_after_ms = 0;
  bool unrefined = false;
  std::optional<SampleTime> aligned_start;
  std::optional<SampleTime> aligned_end;
  friend bool operator==(const Word&, const Word&) = default;
};

struct Transcript {
  std::vector<TranscriberId> sources;
  std::vector<Word> words;
  friend bool operator==(const Transcript&, const Transcript&) = default;
};

// The silence after a word that ends at `end`, in milliseconds (rounded
// down): up to the earliest of the next word's start (none for the last
// word), the first speech at or after `end` (a span [start, end) covering
// `end`, or the first span that begins later) and the audio's end; 0 when
// that lies before `end`, 4294967295 when the count does not fit.
std::uint32_t pause_after_ms(SampleTime end, std::optional<SampleTime> next_start,
                             std::span<const std::pair<SampleTime, SampleTime>> speech,
                             std::int64_t audio_len, SampleRate rate);

}  // namespace vx_core::schema::transcript
