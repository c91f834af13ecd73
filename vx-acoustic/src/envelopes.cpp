#include <cmath>
#include <numbers>

#include "vx_acoustic/dsp.hpp"
#include "vx_acoustic/track.hpp"
#include "vx_core/profile.hpp"

namespace vx_acoustic::track {

std::size_t spectral_fft_size(std::uint32_t rate, std::uint32_t nfft_at_48k) {
  const double m = static_cast<double>(rate) * nfft_at_48k / 48000.0;
  if (!(m >= 64.0)) return 64;
  const double p = std::exp2(std::floor(std::log2(m)));
  const double size = (m - p <= 2.0 * p - m) ? p : 2.0 * p;
  return std::max<std::size_t>(static_cast<std::size_t>(size), 64);
}

Envelopes envelopes(std::span<const float> samples, std::uint32_t rate,
                    const vx_core::profile::Profile& profile) {
  return envelopes_in_place(std::vector<double>(samples.begin(), samples.end()), rate, profile);
}

Envelopes envelopes_in_place(std::vector<double>&& samples, std::uint32_t rate,
                             const vx_core::profile::Profile& profile) {
  const auto& e = profile.envelope;
  Envelopes out;
  out.rate = rate;
  out.hop = std::max<std::uint64_t>(1, std::uint64_t{rate} * e.hop_ms / 1000);
  out.win = std::max<std::uint64_t>(1, (std::uint64_t{rate} * e.win_ms + 500) / 1000);

  std::vector<double> x = std::move(samples);
  dsp::highpass_section(x, rate, e.hpf_hz, 1.0 / std::numbers::sqrt2);
  out.rms = dsp::rms_db(x, out.hop, out.win);

  const std::size_t nfft = spectral_fft_size(rate, e.flux_nfft_at_48k);
  const std::size_t spectral_hop =
      out.hop * std::max<std::uint32_t>(1, e.flux_hop_ms / std::max<std::uint32_t>(1, e.hop_ms));
  out.spectra = spectral::analyze(x, rate, nfft, spectral_hop);

  // Last, so that the band-pass filters the one copy in place.
  const auto& band = rate >= 32000 ? e.hf_band_hz : e.hf_band_low_rate_hz;
  out.band_lo_hz = band[0];
  out.band_hi_hz = band[1];
  out.hf = dsp::rms_db(dsp::bandpass(std::move(x), rate, band[0], band[1]), out.hop, out.win);
  return out;
}

}  // namespace vx_acoustic::track
