#pragma once
// The JSON form of media info: every record rejects unknown keys and writes
// every key, none as null; time bases and frame rates are rational texts
// ("30000/1001"), sample rates unsigned 32-bit numbers that must not be 0.

#include "vx_core/record.hpp"
#include "vx_core/schema/media.hpp"

namespace vx_core::schema::media {
const record::Kind& describe(record::Of<Hdr>);
const record::Kind& describe(record::Of<ColorInfo>);
const record::Kind& describe(record::Of<FrameIndexRef>);
const record::Kind& describe(record::Of<VideoInfo>);
const record::Kind& describe(record::Of<AudioInfo>);
const record::Kind& describe(record::Of<MediaInfo>);
}  // namespace vx_core::schema::media
