// Long audio is analysed a slice at a time: the results must not depend on
// where the slices fall, and the running sums must be those of a full
// prefix array.

#include <gtest/gtest.h>

#include <cmath>
#include <numbers>
#include <random>

#include "vx_acoustic/dsp.hpp"
#include "vx_acoustic/track.hpp"
#include "vx_core/profile.hpp"

namespace stream_test {

namespace dsp = vx_acoustic::dsp;
namespace track = vx_acoustic::track;

std::vector<float> noise(std::size_t n) {
  std::mt19937 gen(7);
  std::normal_distribution<float> d(0.0f, 0.2f);
  std::vector<float> out(n);
  for (std::size_t k = 0; k < n; ++k)
    out[k] = d(gen) * (1.0f + std::sin(static_cast<float>(k) / 900.0f));
  return out;
}

TEST(Streams, RunningSumsEqualAPrefixArray) {
  const auto x = noise(20011);
  std::vector<double> d(x.begin(), x.end());
  const std::size_t hop = 480, win = 1000, half = win / 2;
  std::vector<double> prefix(d.size() + 1, 0.0);
  for (std::size_t j = 0; j < d.size(); ++j) prefix[j + 1] = prefix[j] + d[j] * d[j];
  const auto got = dsp::rms_db(d, hop, win);
  ASSERT_EQ(got.size(), (d.size() + hop - 1) / hop);
  for (std::size_t k = 0; k < got.size(); ++k) {
    const std::size_t c = k * hop, start = std::min(c < half ? 0 : c - half, d.size()),
                      end = std::min(c + (win - half), d.size());
    const double energy = std::max(prefix[end] - prefix[start], 0.0);
    EXPECT_EQ(got[k],
              static_cast<float>(10.0 * std::log10(energy / static_cast<double>(win) + 1e-12)))
        << k;
  }
}

TEST(Streams, SlicesDoNotChangeEnvelopesOrPeaks) {
  const auto x = noise(48000 * 3 + 17);
  const auto profile = vx_core::profile::Profile::default_profile();
  const auto whole = track::envelopes(x, 48000, profile);
  track::EnvelopeStream s(x.size(), 48000, profile);
  dsp::PeakStream p(x.size(), 48000, 200);
  for (std::size_t at = 0, n = 1; at < x.size(); at += n, n = n * 3 + 1) {
    auto part = std::span(x).subspan(at, std::min(n, x.size() - at));
    s.push(part);
    p.push(part);
  }
  const auto sliced = s.finish();
  EXPECT_EQ(sliced.rms, whole.rms);
  EXPECT_EQ(sliced.hf, whole.hf);
  EXPECT_EQ(sliced.spectra.flux, whole.spectra.flux);
  EXPECT_EQ(sliced.spectra.flatness, whole.spectra.flatness);
  EXPECT_EQ(p.finish(), dsp::peaks(x, 48000, 200));
}

// The levels come from one pass of all the filters at once; whole-signal
// passes of each filter in turn must give the same numbers.
TEST(Streams, OnePassLevelsEqualWholeSignalFilters) {
  const auto x = noise(48000 * 2 + 5);
  const auto profile = vx_core::profile::Profile::default_profile();
  const auto env = track::envelopes(x, 48000, profile);
  std::vector<double> high(x.begin(), x.end());
  dsp::Biquad::highpass(48000, profile.envelope.hpf_hz, 1.0 / std::numbers::sqrt2).run(high);
  const auto band =
      dsp::bandpass(high, 48000, profile.envelope.hf_band_hz[0], profile.envelope.hf_band_hz[1]);
  EXPECT_EQ(env.rms, dsp::rms_db(high, env.hop, env.win));
  EXPECT_EQ(env.hf, dsp::rms_db(band, env.hop, env.win));
}

}  // namespace stream_test
