#include "vx_core/schema/transcript_json.hpp"

#include "vx_core/time_json.hpp"

namespace vx_core::schema::transcript {
using namespace record;

const Kind& describe(Of<TranscriberId>) {
  static const Kind k = enumeration<TranscriberId>(
      "TranscriberId", {{"deepgram_nova3", TranscriberId::DeepgramNova3},
                        {"whisperx", TranscriberId::Whisperx},
                        {"crisperwhisper", TranscriberId::Crisperwhisper},
                        {"apple_speech_analyzer", TranscriberId::AppleSpeechAnalyzer}});
  return k;
}

const Kind& describe(Of<Word>) {
  static const Kind k =
      record<Word>("Word", unknown::reject,
                   {
                       required("i", &Word::i),
                       required("text", &Word::text),
                       required("punct", &Word::punct),
                       required("asr_start", &Word::asr_start),
                       required("asr_end", &Word::asr_end),
                       required("start", &Word::start),
                       required("end", &Word::end),
                       required("confidence", &Word::confidence),
                       optional("speaker", &Word::speaker),
                       required("heard_by", &Word::heard_by),
                       required("is_filler", &Word::is_filler),
                       required("clip", &Word::clip),
                       required("pause_after_ms", &Word::pause_after_ms),
                       required("unrefined", &Word::unrefined),
                       defaulted("aligned_start", &Word::aligned_start).omit_none(),
                       defaulted("aligned_end", &Word::aligned_end).omit_none(),
                   });
  return k;
}

const Kind& describe(Of<Transcript>) {
  static const Kind k = record<Transcript>("Transcript", unknown::reject,
                                           {
                                               required("sources", &Transcript::sources),
                                               required("words", &Transcript::words),
                                           });
  return k;
}

}  // namespace vx_core::schema::transcript
