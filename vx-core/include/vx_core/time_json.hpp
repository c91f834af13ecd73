#pragma once
// How rationals and media time units are stored in records: a rational, a
// time base and a frame rate as the rational's text ("30000/1001"), a sample
// rate as an unsigned 32-bit number, timestamps and sample positions as
// signed 64-bit integers. Rates are checked on reading; a refused value fails
// the read with the TimeError text.

#include "vx_core/rational.hpp"
#include "vx_core/record.hpp"
#include "vx_core/time.hpp"

namespace vx_core::rational {
const record::Kind& describe(record::Of<Rational>);
}

namespace vx_core::time {
const record::Kind& describe(record::Of<SampleRate>);
const record::Kind& describe(record::Of<TimeBase>);
const record::Kind& describe(record::Of<FrameRate>);
const record::Kind& describe(record::Of<Pts>);
const record::Kind& describe(record::Of<SampleTime>);
}  // namespace vx_core::time
