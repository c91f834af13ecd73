#pragma once
// What the local recogniser runtime hands back for one part of the audio:
// its version, the model, the words with their times in seconds and scores,
// how many words it left unaligned and the seconds it spent per step.

#include <cstdint>
#include <map>
#include <string>
#include <string_view>
#include <vector>

namespace vx_transcribe::whisperx {

struct WhisperxWord {
  std::string text;  // punctuation attached
  double start = 0.0;
  double end = 0.0;
  double score = 0.0;
  friend bool operator==(const WhisperxWord&, const WhisperxWord&) = default;
};

struct WhisperxOut {
  std::string whisperx;
  std::string model;
  std::vector<WhisperxWord> words;
  std::uint32_t unaligned = 0;
  std::map<std::string, double> timing_s;
  friend bool operator==(const WhisperxOut&, const WhisperxOut&) = default;
};

// The seconds the runtime reports for a step ("load", "transcribe",
// "align"); 0 when it reports none or a negative count.
double step_seconds(const WhisperxOut& out, std::string_view step);

// The name of the transcribe stage's cached copy of one part's output.
std::string cache_file_name(std::string_view part_key);

}  // namespace vx_transcribe::whisperx
