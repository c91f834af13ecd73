#include "vx_transcribe/error.hpp"

namespace vx_transcribe::error {

std::string TranscribeError::message() const {
  struct Text {
    std::string operator()(const Service& e) const { return "[transcribing] " + e.message; }
    std::string operator()(const Reply& e) const {
      return "[transcribing] the transcription service's reply: " + e.why;
    }
    std::string operator()(const Cancelled& e) const { return "[transcribing] " + e.text; }
    std::string operator()(const Time& e) const {
      return "[transcribing] time arithmetic: " + e.source.message();
    }
  };
  return std::visit(Text{}, kind_);
}

}  // namespace vx_transcribe::error
