#pragma once
// The record descriptions of the editing profile: the profile, its fifteen
// sections and its four enumerations. Reading the TOML document, the hash
// text and any JSON form of a section (a stage key that writes one) all come
// from these.

#include "vx_core/profile.hpp"
#include "vx_core/record.hpp"

namespace vx_core::profile {

const record::Kind& describe(record::Of<BreathMode>);
const record::Kind& describe(record::Of<CuttingMode>);
const record::Kind& describe(record::Of<RetakePrompt>);
const record::Kind& describe(record::Of<WhisperxModel>);

const record::Kind& describe(record::Of<VadParams>);
const record::Kind& describe(record::Of<EnvelopeParams>);
const record::Kind& describe(record::Of<NoiseFloorParams>);
const record::Kind& describe(record::Of<ThresholdParams>);
const record::Kind& describe(record::Of<SpeechParams>);
const record::Kind& describe(record::Of<MusicBedParams>);
const record::Kind& describe(record::Of<BreathParams>);
const record::Kind& describe(record::Of<ClickParams>);
const record::Kind& describe(record::Of<OnsetParams>);
const record::Kind& describe(record::Of<VerifierParams>);
const record::Kind& describe(record::Of<PlannerParams>);
const record::Kind& describe(record::Of<AudioParams>);
const record::Kind& describe(record::Of<TranscribeParams>);
const record::Kind& describe(record::Of<RetakeParams>);
const record::Kind& describe(record::Of<VisionParams>);
const record::Kind& describe(record::Of<Profile>);

}  // namespace vx_core::profile
