#pragma once
// Signal primitives of acoustic analysis: waveform peaks, windowed RMS level
// in dB and a Butterworth band filter. Filtering and summing run in 64-bit
// floating point; stored series are 32-bit.

#include <cstddef>
#include <cstdint>
#include <span>
#include <utility>
#include <vector>

namespace vx_acoustic::dsp {

// (minimum, maximum) per window of rate ÷ target_rate samples, both starting
// at 0 (so a minimum is never above 0 and a maximum never below); NaN
// samples are ignored. `rate` must not be 0.
std::vector<std::pair<float, float>> peaks(std::span<const float> samples, std::uint32_t rate,
                                           std::uint32_t target_rate);
// The same over samples held as doubles (each read back as its float).
std::vector<std::pair<float, float>> wide_peaks(std::span<const double> samples, std::uint32_t rate,
                                                std::uint32_t target_rate);

// Level every `hop` samples over a window of `win` samples centred on the
// frame, clipped at the ends but always divided by `win`: digital silence
// reads −120 dB. hop and win must be positive (a caller's bug otherwise).
std::vector<float> rms_db(std::span<const double> samples, std::size_t hop, std::size_t win);

// Fourth-order Butterworth high-pass at `low_hz`, then, when `high_hz` is
// below 0.95 × Nyquist, fourth-order low-pass at `high_hz`.
std::vector<double> bandpass(std::span<const double> samples, std::uint32_t rate,
                             std::uint32_t low_hz, std::uint32_t high_hz);
// The same, filtering the samples in place: no second copy of long audio.
std::vector<double> bandpass(std::vector<double>&& samples, std::uint32_t rate,
                             std::uint32_t low_hz, std::uint32_t high_hz);

// One second-order high-pass section of quality q, in place, from rest.
void highpass_section(std::span<double> x, std::uint32_t rate, double hz, double q);

}  // namespace vx_acoustic::dsp
