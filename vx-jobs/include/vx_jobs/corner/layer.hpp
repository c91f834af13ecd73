#pragma once
// The speaker layer of the Corner composition.

#include <atomic>

namespace vx_jobs::corner::layer {

// On: only the speaker's head and shoulders are cut out; off: the whole
// speaker. One process-wide switch, set from the feature toggles when the
// core starts and whenever they change.
inline std::atomic<bool> HEAD_AND_SHOULDERS{true};

}  // namespace vx_jobs::corner::layer
