#pragma once
// Per-frame numbers of the portrait effect: which frames show a person, the
// mask used when no person mask can be made, and the blur over time.

#include <cstddef>
#include <cstdint>
#include <span>
#include <utility>
#include <vector>

#include "vx_animate/keyframes.hpp"

namespace vx_jobs::portrait {

// Frames first .. end − 1: set when the person sample at the frame's time
// (eight samples a second, the last one holding beyond the end) is at least
// 0.05.
std::vector<bool> person_frames(std::span<const double> samples, double frame_duration,
                                std::size_t first, std::size_t end);

// Pixels first .. end − 1 of a width × height mask: an upright ellipse a
// little below the middle, 0.44 of the width wide and 0.64 of the height
// tall, where a speaker usually sits.
std::vector<std::uint8_t> fallback_mask(std::uint32_t width, std::uint32_t height,
                                        std::size_t first, std::size_t end);

// (seconds, sigma) for each output frame first ..= last: the track's
// strength at the frame's sample time, else the default. A sample rate of 0
// gives nothing.
std::vector<std::pair<double, double>> blur_steps(const vx_animate::keyframes::Track& track,
                                                  double default_strength, std::int64_t rate_num,
                                                  std::int64_t rate_den, std::int64_t sample_rate,
                                                  std::int64_t first, std::int64_t last);

}  // namespace vx_jobs::portrait
