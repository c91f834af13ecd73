// Signal primitives, spectra and loudness envelopes.

#include <gtest/gtest.h>

#include <cmath>
#include <limits>
#include <numbers>
#include <random>

#include "speech_fixture.hpp"
#include "vx_acoustic/dsp.hpp"
#include "vx_acoustic/spectral.hpp"
#include "vx_acoustic/track.hpp"
#include "vx_core/profile.hpp"

namespace dsp_test {

using namespace vx_acoustic;
namespace fx = vx_acoustic::testing;

std::vector<double> tone(double hz, std::uint32_t rate, std::size_t n, double amp = 0.5) {
  std::vector<double> x(n);
  for (std::size_t i = 0; i < n; ++i)
    x[i] = amp * std::sin(2.0 * std::numbers::pi * hz * static_cast<double>(i) / rate);
  return x;
}
double level_db(const std::vector<double>& x, std::size_t from) {
  double e = 0;
  for (std::size_t i = from; i < x.size(); ++i) e += x[i] * x[i];
  return 10 * std::log10(e / static_cast<double>(x.size() - from));
}

TEST(Peaks, WindowsAndAccumulatorsStartAtZero) {
  std::vector<float> x(1000, 0.5f);
  x[3] = std::numeric_limits<float>::quiet_NaN();
  x[300] = -0.25f;
  auto p = dsp::peaks(x, 48000, 200);
  ASSERT_EQ(p.size(), 5u);  // [0,240) … [960,1000)
  EXPECT_EQ(p[0], std::make_pair(0.0f, 0.5f));
  EXPECT_EQ(p[1], std::make_pair(-0.25f, 0.5f));
  EXPECT_EQ(p[4], std::make_pair(0.0f, 0.5f));
  EXPECT_TRUE(dsp::peaks({}, 48000, 200).empty());
}

TEST(RmsDb, CentredWindowsDividedByTheFullLength) {
  std::vector<double> ones(4800, 1.0);
  auto r = dsp::rms_db(ones, 48, 480);
  ASSERT_EQ(r.size(), 100u);
  EXPECT_NEAR(r[50], 0.0, 1e-4);
  EXPECT_NEAR(r[0], 10 * std::log10(0.5),
              1e-3);  // only the window's second half lies in the signal
  EXPECT_EQ(dsp::rms_db(std::vector<double>(10, 1.0), 4, 4).size(), 3u);
  auto silent = dsp::rms_db(std::vector<double>(100, 0.0), 10, 10);
  EXPECT_FLOAT_EQ(silent[5], -120.0f);
  EXPECT_TRUE(dsp::rms_db({}, 1, 1).empty());
}

TEST(Bandpass, PassesTheBandAndStopsTheRest) {
  const std::uint32_t rate = 48000;
  auto inside = dsp::bandpass(tone(7000, rate, rate), rate, 4000, 12000);
  auto below = dsp::bandpass(tone(500, rate, rate), rate, 4000, 12000);
  auto above = dsp::bandpass(tone(20000, rate, rate), rate, 4000, 12000);
  const double ref = level_db(tone(7000, rate, rate), 4800);
  EXPECT_NEAR(level_db(inside, 4800), ref, 0.5);
  EXPECT_LT(level_db(below, 4800), ref - 60);  // three octaves below a 24 dB/octave edge
  EXPECT_LT(level_db(above, 4800), ref - 20);
  // With the upper edge at or above 0.475 × rate only the high-pass runs.
  auto open_top = dsp::bandpass(tone(20000, rate, rate), rate, 4000, 22800);
  EXPECT_NEAR(level_db(open_top, 4800), ref, 0.5);
}

TEST(Spectra, FrameGridAndEdgeCases) {
  EXPECT_TRUE(spectral::analyze(std::vector<double>{}, 16000, 256, 64).flux.empty());
  std::vector<double> x(64 * 10, 0.0);
  EXPECT_EQ(spectral::analyze(x, 16000, 256, 64).flux.size(), 10u);
  x.push_back(0.0);
  EXPECT_EQ(spectral::analyze(x, 16000, 256, 64).flux.size(), 11u);

  // Digital silence: every bin has the same tiny power.
  auto silent = spectral::analyze(std::vector<double>(4000, 0.0), 16000, 256, 64);
  for (std::size_t i = 0; i < silent.flux.size(); ++i) {
    EXPECT_FLOAT_EQ(silent.flatness[i], 1.0f);
    EXPECT_FLOAT_EQ(silent.tonality[i], 1.0f);
    EXPECT_EQ(silent.flux[i], 0.0f);
  }

  // A signal shorter than one hop is one frame, whose flux is 0.
  auto one = spectral::analyze(tone(1000, 16000, 30), 16000, 256, 64);
  ASSERT_EQ(one.flux.size(), 1u);
  EXPECT_EQ(one.flux[0], 0.0f);

  // A band that is empty at this size reads 1 throughout.
  auto tiny = spectral::analyze(tone(1000, 1000, 2000), 1000, 64, 16);
  for (float f : tiny.flatness) EXPECT_EQ(f, 1.0f);
}

TEST(Spectra, ToneNoiseAndOnsets) {
  const std::uint32_t rate = 16000;
  auto sine = spectral::analyze(tone(1000, rate, rate), rate, 256, 64);
  std::mt19937 rng(1);
  std::normal_distribution<double> g(0.0, 0.1);
  std::vector<double> noise(rate);
  for (double& v : noise) v = g(rng);
  auto hiss = spectral::analyze(noise, rate, 256, 64);
  const std::size_t mid = sine.flux.size() / 2;
  EXPECT_LT(sine.flatness[mid], 0.05f);
  EXPECT_LT(sine.tonality[mid], 0.05f);
  EXPECT_GT(hiss.flatness[mid], 0.4f);
  EXPECT_GT(hiss.tonality[mid], 0.4f);

  // Sound then silence: the onset rises, the fall into silence adds nothing.
  std::vector<double> burst(rate, 0.0);
  std::copy_n(noise.begin() + 4000, 4000, burst.begin() + 4000);
  auto s = spectral::analyze(burst, rate, 256, 64);
  EXPECT_EQ(s.flux[0], 0.0f);
  EXPECT_GT(s.flux[4000 / 64], 10.0f);
  EXPECT_EQ(s.flux[8000 / 64 + 4], 0.0f);  // the window has left the burst
}

TEST(Spectra, WorkerCountDoesNotChangeABit) {
  auto speech = fx::decode(fx::librivox().at(0), 16000);
  std::vector<double> x(speech.begin(), speech.end());
  auto one = spectral::analyze_with_workers(x, 16000, 256, 64, 1);
  for (std::size_t workers : {2u, 3u, 8u}) {
    auto many = spectral::analyze_with_workers(x, 16000, 256, 64, workers);
    EXPECT_EQ(one.flux, many.flux) << workers;
    EXPECT_EQ(one.flatness, many.flatness) << workers;
    EXPECT_EQ(one.tonality, many.tonality) << workers;
  }
}

TEST(Envelopes, SizesFollowTheRate) {
  const auto profile = vx_core::profile::Profile::default_profile();
  struct Case {
    std::uint32_t rate;
    std::size_t hop, win;
    std::uint32_t lo, hi;
    std::size_t nfft, spectral_hop;
  };
  const Case cases[] = {
      {48000, 48, 480, 4000, 12000, 1024, 192}, {44100, 44, 441, 4000, 12000, 1024, 176},
      {32000, 32, 320, 4000, 12000, 512, 128},  {31999, 31, 320, 3000, 7500, 512, 124},
      {22050, 22, 221, 3000, 7500, 512, 88},    {16000, 16, 160, 3000, 7500, 256, 64},
  };
  std::vector<float> second(48000, 0.1f);
  for (const auto& c : cases) {
    auto e = track::envelopes(second, c.rate, profile);
    EXPECT_EQ(e.hop, c.hop) << c.rate;
    EXPECT_EQ(e.win, c.win) << c.rate;
    EXPECT_EQ(e.band_lo_hz, c.lo) << c.rate;
    EXPECT_EQ(e.band_hi_hz, c.hi) << c.rate;
    EXPECT_EQ(e.spectra.nfft, c.nfft) << c.rate;
    EXPECT_EQ(e.spectra.hop, c.spectral_hop) << c.rate;
    EXPECT_EQ(e.rms.size(), (48000 + c.hop - 1) / c.hop) << c.rate;
    EXPECT_EQ(e.hf.size(), e.rms.size()) << c.rate;
  }
  auto empty = track::envelopes({}, 48000, profile);
  EXPECT_TRUE(empty.rms.empty());
  EXPECT_TRUE(empty.hf.empty());
}

TEST(Envelopes, RealSpeechIsLouderThanItsPauses) {
  fx::TempDir dir;
  auto clip = fx::make_clip(dir.path());
  auto e = track::envelopes(clip.samples, clip.rate, vx_core::profile::Profile::default_profile());
  auto mean_db = [&](const std::vector<float>& s, fx::Span span) {
    double sum = 0;
    std::size_t a = span.start / e.hop, b = span.end / e.hop;
    for (std::size_t k = a; k < b; ++k) sum += s[k];
    return sum / static_cast<double>(b - a);
  };
  for (const auto& speech : clip.speech)
    for (const auto& pause : clip.pauses) {
      EXPECT_GT(mean_db(e.rms, speech), mean_db(e.rms, pause) + 20);
      EXPECT_GT(mean_db(e.hf, speech), mean_db(e.hf, pause) + 10);
    }
}

// The one-pass envelopes give, bit for bit, what filtering the whole signal
// stage by stage and summing each window afresh gives.
TEST(Envelopes, OnePassMatchesWholeSignalPasses) {
  const auto profile = vx_core::profile::Profile::default_profile();
  const auto& e = profile.envelope;
  auto speech = fx::decode(fx::librivox().at(0), 48000);
  speech.resize(std::min<std::size_t>(speech.size(), 48000 * 4));
  speech.insert(speech.begin() + 48000, 24000, 0.0f);  // digital silence inside

  const std::uint32_t rate = 48000;
  auto got = track::envelopes(speech, rate, profile);

  std::vector<double> x(speech.begin(), speech.end());
  dsp::highpass_section(x, rate, e.hpf_hz, 1.0 / std::numbers::sqrt2);
  auto window_db = [&](const std::vector<double>& y) {
    std::vector<float> out((y.size() + got.hop - 1) / got.hop);
    const std::size_t half = got.win / 2;
    for (std::size_t k = 0; k < out.size(); ++k) {
      const std::size_t c = k * got.hop;
      const std::size_t from = std::min(c < half ? 0 : c - half, y.size());
      const std::size_t to = std::min(c + (got.win - half), y.size());
      double before = 0.0, upto = 0.0;
      for (std::size_t j = 0; j < to; ++j) {
        if (j == from) before = upto;
        upto += y[j] * y[j];
      }
      if (from == to) before = upto;
      const double energy = std::max(upto - before, 0.0);
      out[k] = static_cast<float>(10.0 * std::log10(energy / static_cast<double>(got.win) + 1e-12));
    }
    return out;
  };
  // Every window is summed from the start, as a prefix sum would be, so the
  // rounding is the same; a few hundred frames keep this cheap.
  x.resize(48000 / 2);
  auto prefix_rms = window_db(x);
  auto band = dsp::bandpass(x, rate, e.hf_band_hz[0], e.hf_band_hz[1]);
  auto prefix_hf = window_db(band);
  const std::size_t checked = prefix_rms.size() - got.win / got.hop - 1;
  for (std::size_t k = 0; k < checked; ++k) {
    ASSERT_EQ(got.rms[k], prefix_rms[k]) << k;
    ASSERT_EQ(got.hf[k], prefix_hf[k]) << k;
  }

  std::vector<double> whole(speech.begin(), speech.end());
  dsp::highpass_section(whole, rate, e.hpf_hz, 1.0 / std::numbers::sqrt2);
  auto spectra = spectral::analyze(whole, rate, got.spectra.nfft, got.spectra.hop);
  EXPECT_EQ(got.spectra.flux, spectra.flux);
  EXPECT_EQ(got.spectra.flatness, spectra.flatness);
  EXPECT_EQ(got.spectra.tonality, spectra.tonality);
}

}  // namespace dsp_test
