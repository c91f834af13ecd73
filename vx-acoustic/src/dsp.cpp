#include "vx_acoustic/dsp.hpp"

#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <numbers>

namespace vx_acoustic::dsp {
namespace {

// Divisors of sin ω0 (that is, 2Q) of the two sections of a fourth-order
// Butterworth filter.
constexpr double kTwoQ1 = 1.082392200292394;
constexpr double kTwoQ2 = 2.613125929752753;

}  // namespace

Biquad Biquad::design(std::uint32_t rate, double hz, double two_q, bool high) {
  const double w0 = 2.0 * std::numbers::pi * hz / static_cast<double>(rate);
  const double c = std::cos(w0);
  const double alpha = std::sin(w0) / two_q;
  const double b0 = high ? (1.0 + c) / 2.0 : (1.0 - c) / 2.0;
  const double b1 = high ? -(1.0 + c) : 1.0 - c;
  const double a0 = 1.0 + alpha, a1 = -2.0 * c, a2 = 1.0 - alpha;
  Biquad q;
  q.b0_ = b0 / a0;
  q.b1_ = b1 / a0;
  q.b2_ = b0 / a0;
  q.a1_ = a1 / a0;
  q.a2_ = a2 / a0;
  return q;
}

BandFilter::BandFilter(std::uint32_t rate, std::uint32_t low_hz, std::uint32_t high_hz) {
  sections_[count_++] = Biquad::highpass(rate, low_hz, kTwoQ1);
  sections_[count_++] = Biquad::highpass(rate, low_hz, kTwoQ2);
  if (0.95 * 0.5 * static_cast<double>(rate) > static_cast<double>(high_hz)) {
    sections_[count_++] = Biquad::lowpass(rate, high_hz, kTwoQ1);
    sections_[count_++] = Biquad::lowpass(rate, high_hz, kTwoQ2);
  }
}

LevelFrames::LevelFrames(std::size_t len, std::size_t hop, std::size_t win)
    : len_(len),
      hop_(hop),
      win_(win),
      half_(win / 2),
      frames_(hop == 0 ? 0 : (len + hop - 1) / hop) {
  if (hop == 0 || win == 0) {
    std::fputs("assertion failed: hop > 0 && win > 0\n", stderr);
    std::abort();
  }
  starts_.resize(frames_);
  ends_.resize(frames_);
}

void LevelFrames::note_marks() {
  while (next_start_ < frames_ && start(next_start_) == at_) starts_[next_start_++] = sum_;
  while (next_end_ < frames_ && end(next_end_) == at_) ends_[next_end_++] = sum_;
  mark_ = std::min(next_start_ < frames_ ? start(next_start_) : len_,
                   next_end_ < frames_ ? end(next_end_) : len_);
  if (mark_ == at_) mark_ = len_;  // nothing further before the end
}

std::vector<float> LevelFrames::finish() {
  // Windows clipped at the end read the sum of the whole signal.
  while (next_start_ < frames_) starts_[next_start_++] = sum_;
  while (next_end_ < frames_) ends_[next_end_++] = sum_;
  std::vector<float> out(frames_);
  for (std::size_t k = 0; k < frames_; ++k) {
    const double energy = std::max(ends_[k] - starts_[k], 0.0);
    out[k] = static_cast<float>(10.0 * std::log10(energy / static_cast<double>(win_) + 1e-12));
  }
  return out;
}

void highpass_section(std::span<double> x, std::uint32_t rate, double hz, double q) {
  auto f = Biquad::highpass(rate, hz, 2.0 * q);
  for (double& v : x) v = f.step(v);
}

std::vector<std::pair<float, float>> peaks(std::span<const float> samples, std::uint32_t rate,
                                           std::uint32_t target_rate) {
  const std::uint64_t len = samples.size();
  const std::uint64_t prod = len * target_rate;
  const std::uint64_t n = prod / rate + (prod % rate != 0 ? 1 : 0);
  std::vector<std::pair<float, float>> out;
  out.reserve(n);
  auto edge = [&](std::uint64_t i) { return std::min(len, i * rate / target_rate); };
  for (std::uint64_t i = 0; i < n; ++i) {
    float lo = 0.0f, hi = 0.0f;
    for (std::uint64_t j = edge(i), end = edge(i + 1); j < end; ++j) {
      lo = std::fmin(lo, samples[j]);  // fmin/fmax take the number over a NaN
      hi = std::fmax(hi, samples[j]);
    }
    out.emplace_back(lo, hi);
  }
  return out;
}

std::vector<float> rms_db(std::span<const double> samples, std::size_t hop, std::size_t win) {
  LevelFrames level(samples.size(), hop, win);
  for (double v : samples) level.add(v);
  return level.finish();
}

std::vector<double> bandpass(std::span<const double> samples, std::uint32_t rate,
                             std::uint32_t low_hz, std::uint32_t high_hz) {
  BandFilter filter(rate, low_hz, high_hz);
  std::vector<double> x(samples.size());
  for (std::size_t i = 0; i < samples.size(); ++i) x[i] = filter.step(samples[i]);
  return x;
}

}  // namespace vx_acoustic::dsp
