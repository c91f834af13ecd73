#include <array>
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

namespace {

std::size_t envelope_hop(std::uint32_t rate, const vx_core::profile::Profile& profile) {
  return std::max<std::uint64_t>(1, std::uint64_t{rate} * profile.envelope.hop_ms / 1000);
}

std::size_t envelope_win(std::uint32_t rate, const vx_core::profile::Profile& profile) {
  return std::max<std::uint64_t>(1, (std::uint64_t{rate} * profile.envelope.win_ms + 500) / 1000);
}

const std::array<std::uint32_t, 2>& envelope_band(std::uint32_t rate,
                                                  const vx_core::profile::Profile& profile) {
  return rate >= 32000 ? profile.envelope.hf_band_hz : profile.envelope.hf_band_low_rate_hz;
}

}  // namespace

Envelopes envelopes(std::span<const float> samples, std::uint32_t rate,
                    const vx_core::profile::Profile& profile) {
  EnvelopeStream s(samples.size(), rate, profile);
  s.push(samples);
  return s.finish();
}

EnvelopeStream::EnvelopeStream(std::uint64_t total, std::uint32_t rate,
                               const vx_core::profile::Profile& profile)
    : highpass_(dsp::Biquad::highpass(rate, profile.envelope.hpf_hz, 1.0 / std::numbers::sqrt2)),
      band_(dsp::Biquad::bandpass(rate, envelope_band(rate, profile)[0],
                                  envelope_band(rate, profile)[1])),
      rms_(total, envelope_hop(rate, profile), envelope_win(rate, profile)),
      hf_(total, envelope_hop(rate, profile), envelope_win(rate, profile)) {
  const auto& e = profile.envelope;
  out_.rate = rate;
  out_.hop = envelope_hop(rate, profile);
  out_.win = envelope_win(rate, profile);
  out_.band_lo_hz = envelope_band(rate, profile)[0];
  out_.band_hi_hz = envelope_band(rate, profile)[1];
  nfft_ = spectral_fft_size(rate, e.flux_nfft_at_48k);
  spectral_hop_ =
      out_.hop * std::max<std::uint32_t>(1, e.flux_hop_ms / std::max<std::uint32_t>(1, e.hop_ms));
  filtered_.reserve(static_cast<std::size_t>(total));
}

void EnvelopeStream::push(std::span<const float> samples) {
  // Sample by sample through the whole chain: each filter section's output
  // is the next one's input, so one pass gives what whole-signal passes give.
  const std::size_t at = filtered_.size();
  filtered_.resize(at + samples.size());
  float* kept = filtered_.data() + at;
  for (std::size_t i = 0; i < samples.size(); ++i) {
    const double h = highpass_.step(samples[i]);
    kept[i] = static_cast<float>(h);
    rms_.add(h);
    double b = h;
    for (auto& section : band_) b = section.step(b);
    hf_.add(b);
  }
}

Envelopes EnvelopeStream::finish() {
  out_.rms = rms_.finish();
  out_.hf = hf_.finish();
  out_.spectra = spectral::analyze_with_workers(std::span<const float>(filtered_), out_.rate, nfft_,
                                                spectral_hop_, spectral::available_processors());
  filtered_ = {};
  return std::move(out_);
}

}  // namespace vx_acoustic::track
