#include <algorithm>
#include <array>
#include <cmath>
#include <numbers>
#include <utility>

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
      hf_(total, envelope_hop(rate, profile), envelope_win(rate, profile)),
      filtered_(static_cast<std::size_t>(total)) {
  const auto& e = profile.envelope;
  out_.rate = rate;
  out_.hop = envelope_hop(rate, profile);
  out_.win = envelope_win(rate, profile);
  out_.band_lo_hz = envelope_band(rate, profile)[0];
  out_.band_hi_hz = envelope_band(rate, profile)[1];
  nfft_ = spectral_fft_size(rate, e.flux_nfft_at_48k);
  spectral_hop_ =
      out_.hop * std::max<std::uint32_t>(1, e.flux_hop_ms / std::max<std::uint32_t>(1, e.hop_ms));
}

namespace {

// The filter chain over a slice, with every section's state in a local copy
// so that the compiler keeps it in registers: the sections' recursions then
// overlap from one sample to the next instead of waiting on memory. Each
// section still takes its input from the one before, as a whole-signal pass
// would, so the outputs are those of filtering sample by sample.
template <std::size_t N>
void run_chain(dsp::Biquad& highpass, std::span<dsp::Biquad> band, const float* in, std::size_t n,
               float* kept, double* h_out, double* b_out) {
  dsp::Biquad hp = highpass;
  auto sections = [&]<std::size_t... I>(std::index_sequence<I...>) {
    return std::array<dsp::Biquad, N>{band[I]...};
  }
  (std::make_index_sequence<N>{});
  for (std::size_t i = 0; i < n; ++i) {
    const double h = hp.step(in[i]);
    kept[i] = static_cast<float>(h);
    h_out[i] = h;
    double b = h;
    [&]<std::size_t... I>(std::index_sequence<I...>) {
      ((b = std::get<I>(sections).step(b)), ...);
    }
    (std::make_index_sequence<N>{});
    b_out[i] = b;
  }
  highpass = hp;
  std::copy_n(sections.begin(), N, band.begin());
}

}  // namespace

void EnvelopeStream::push(std::span<const float> samples) {
  constexpr std::size_t kBlock = 4096;
  float* kept = filtered_.extend(samples.size());
  std::array<double, kBlock> h, b;
  for (std::size_t from = 0; from < samples.size(); from += kBlock) {
    const std::size_t n = std::min(kBlock, samples.size() - from);
    const float* in = samples.data() + from;
    // The band is one fourth-order high-pass (two sections), with a
    // fourth-order low-pass after it below Nyquist (two more).
    if (band_.size() == 4)
      run_chain<4>(highpass_, band_, in, n, kept + from, h.data(), b.data());
    else
      run_chain<2>(highpass_, band_, in, n, kept + from, h.data(), b.data());
    rms_.push(std::span<const double>(h.data(), n));
    hf_.push(std::span<const double>(b.data(), n));
  }
}

Envelopes EnvelopeStream::finish() {
  out_.rms = rms_.finish();
  out_.hf = hf_.finish();
  out_.spectra = spectral::analyze_with_workers(filtered_.view(), out_.rate, nfft_, spectral_hop_,
                                                spectral::available_processors());
  filtered_.release();
  return std::move(out_);
}

}  // namespace vx_acoustic::track
