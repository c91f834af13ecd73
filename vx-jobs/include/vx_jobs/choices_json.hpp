#pragma once
// Name tables of the choices that the settings and the per-video options
// carry: the output aspect, the motion and voice clean-up strengths and the
// voice-over sensitivity. Each is read from its name or from a one-key object
// {"name": null} and written as its name.

#include "vx_core/aspect.hpp"
#include "vx_core/record.hpp"
#include "vx_jobs/audio_mix.hpp"
#include "vx_jobs/motion.hpp"
#include "vx_jobs/voiceover.hpp"

namespace vx_core::aspect {
const record::Kind& describe(record::Of<Aspect>);
}
namespace vx_jobs::motion {
const vx_core::record::Kind& describe(vx_core::record::Of<Strength>);
}
namespace vx_jobs::audio_mix {
const vx_core::record::Kind& describe(vx_core::record::Of<Strength>);
}
namespace vx_jobs::voiceover {
const vx_core::record::Kind& describe(vx_core::record::Of<Sensitivity>);
}
