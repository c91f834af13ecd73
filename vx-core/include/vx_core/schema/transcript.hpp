#pragma once
// Transcript words as every stage after transcription sees them. Sample
// positions count samples at the job's source rate.

#include <cstdint>
#include <optional>
#include <string>
#include <vector>

#include "vx_core/time.hpp"

namespace vx_core::schema::transcript {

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

}  // namespace vx_core::schema::transcript
