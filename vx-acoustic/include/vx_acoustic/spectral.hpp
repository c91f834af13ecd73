#pragma once
// Per-frame spectral features of one channel of audio on a regular hop grid:
// flux (summed rise of the log-magnitude spectrum), flatness over 100 Hz to
// 5 kHz (noise-like sounds score high) and tonality, the flatness after
// whitening each bin by its neighbourhood over 200 Hz to 5 kHz (sustained
// tones score low, a smooth spectral slope does not). Frame i is centred on
// sample i × hop; samples outside the signal count as zero.

#include <cstddef>
#include <cstdint>
#include <span>
#include <vector>

namespace vx_acoustic::spectral {

struct Spectra {
  std::vector<float> flux;
  std::vector<float> flatness;
  std::vector<float> tonality;
  std::size_t nfft = 0;
  std::size_t hop = 0;
};

// Preconditions: hop ≥ 1, nfft even and ≥ 64. Spreads the frames over up to
// eight threads (the processors this process may use); the result does not
// depend on their number.
Spectra analyze(std::span<const double> samples, std::uint32_t rate, std::size_t nfft,
                std::size_t hop);
// The same with a stated number of workers (at least 1, at most 8 are used).
Spectra analyze_with_workers(std::span<const double> samples, std::uint32_t rate, std::size_t nfft,
                             std::size_t hop, std::size_t workers);
// The same over samples kept as floats: the frames take each sample as a
// float anyway, so the result is that of the doubles they came from.
Spectra analyze_with_workers(std::span<const float> samples, std::uint32_t rate, std::size_t nfft,
                             std::size_t hop, std::size_t workers);

// Processors available to this process (its CPU affinity), at least 1.
std::size_t available_processors();

}  // namespace vx_acoustic::spectral
