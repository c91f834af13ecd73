#pragma once
// The stop flag of one job run or export: the media tools' token, so that a
// cancel reaches the ffmpeg and ffprobe children of the run. Copies share the
// flag; once set it stays set.

#include "vx_media/sidecar.hpp"

namespace vx_app {

using CancelToken = vx_media::sidecar::CancelToken;

}  // namespace vx_app
