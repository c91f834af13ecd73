#include "vx_transcribe/audio.hpp"

namespace vx_transcribe::audio {

std::string_view content_type(std::string_view b) {
  // The MPEG-version and protection-absent bits are ignored.
  if (b.size() >= 7 && static_cast<unsigned char>(b[0]) == 0xFF &&
      (static_cast<unsigned char>(b[1]) & 0xF6) == 0xF0)
    return "audio/aac";
  return "audio/flac";
}

}  // namespace vx_transcribe::audio
