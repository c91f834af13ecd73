#include "vx_transcribe/whisperx_json.hpp"

namespace vx_transcribe::whisperx {
using namespace vx_core::record;

const Kind& describe(Of<WhisperxWord>) {
  static const Kind k = record<WhisperxWord>("WhisperxWord", unknown::skip,
                                             {
                                                 required("text", &WhisperxWord::text),
                                                 required("start", &WhisperxWord::start),
                                                 required("end", &WhisperxWord::end),
                                                 required("score", &WhisperxWord::score),
                                             });
  return k;
}

const Kind& describe(Of<WhisperxOut>) {
  static const Kind k = record<WhisperxOut>("WhisperxOut", unknown::skip,
                                            {
                                                required("whisperx", &WhisperxOut::whisperx),
                                                required("model", &WhisperxOut::model),
                                                required("words", &WhisperxOut::words),
                                                required("unaligned", &WhisperxOut::unaligned),
                                                required("timing_s", &WhisperxOut::timing_s),
                                            });
  return k;
}

}  // namespace vx_transcribe::whisperx
