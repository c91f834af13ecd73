#pragma once
// The JSON form of transcripts: both records reject unknown keys; "speaker"
// is written as null when none, "aligned_start" and "aligned_end" only when
// set (and may be left off the end of the array form).

#include "vx_core/record.hpp"
#include "vx_core/schema/transcript.hpp"

namespace vx_core::schema::transcript {
const record::Kind& describe(record::Of<TranscriberId>);
const record::Kind& describe(record::Of<Word>);
const record::Kind& describe(record::Of<Transcript>);
}  // namespace vx_core::schema::transcript
