#pragma once
// The media type of audio uploaded to the cloud recogniser.

#include <string_view>

namespace vx_transcribe::audio {

// "audio/aac" for ADTS AAC (sync word with layer 0, at least 7 bytes);
// "audio/flac" for anything else.
std::string_view content_type(std::string_view bytes);

}  // namespace vx_transcribe::audio
