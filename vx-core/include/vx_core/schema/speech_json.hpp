#pragma once
// The JSON form of the speech track: every record rejects unknown keys and
// writes every key ("speech_p50_db" as null when none); "source_rate" is a
// sample rate that must not be 0. A region without "soft_offset" reads as
// not ending softly, so tracks stored before that key existed still load.

#include "vx_core/record.hpp"
#include "vx_core/schema/speech.hpp"

namespace vx_core::schema::speech {
const record::Kind& describe(record::Of<RoomClass>);
const record::Kind& describe(record::Of<RegionKind>);
const record::Kind& describe(record::Of<VadInfo>);
const record::Kind& describe(record::Of<EnvelopeInfo>);
const record::Kind& describe(record::Of<Thresholds>);
const record::Kind& describe(record::Of<Region>);
const record::Kind& describe(record::Of<SpeechTrack>);
}  // namespace vx_core::schema::speech
