#include "vx_transcribe/whisperx.hpp"

namespace vx_transcribe::whisperx {

double step_seconds(const WhisperxOut& out, std::string_view step) {
  auto it = out.timing_s.find(std::string(step));
  return it == out.timing_s.end() || !(it->second > 0.0) ? 0.0 : it->second;
}

std::string cache_file_name(std::string_view part_key) {
  return "whisperx_" + std::string(part_key) + ".json";
}

}  // namespace vx_transcribe::whisperx
