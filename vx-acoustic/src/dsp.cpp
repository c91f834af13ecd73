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

enum class Pass { High, Low };

// One biquad in direct form I, from rest, over the whole sequence in place.
void section(std::span<double> x, std::uint32_t rate, double hz, double two_q, Pass pass) {
  const double w0 = 2.0 * std::numbers::pi * hz / static_cast<double>(rate);
  const double c = std::cos(w0);
  const double alpha = std::sin(w0) / two_q;
  double b0, b1;
  if (pass == Pass::High) {
    b0 = (1.0 + c) / 2.0;
    b1 = -(1.0 + c);
  } else {
    b0 = (1.0 - c) / 2.0;
    b1 = 1.0 - c;
  }
  const double a0 = 1.0 + alpha, a1 = -2.0 * c, a2 = 1.0 - alpha;
  const double nb0 = b0 / a0, nb1 = b1 / a0, nb2 = b0 / a0, na1 = a1 / a0, na2 = a2 / a0;
  double x1 = 0, x2 = 0, y1 = 0, y2 = 0;
  for (double& v : x) {
    double y = nb0 * v + nb1 * x1 + nb2 * x2 - na1 * y1 - na2 * y2;
    x2 = x1;
    x1 = v;
    y2 = y1;
    y1 = y;
    v = y;
  }
}

}  // namespace

void highpass_section(std::span<double> x, std::uint32_t rate, double hz, double q) {
  section(x, rate, hz, 2.0 * q, Pass::High);
}

template <class Sample>
std::vector<std::pair<float, float>> peaks_of(std::span<const Sample> samples, std::uint32_t rate,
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
      lo = std::fmin(lo, static_cast<float>(samples[j]));  // fmin/fmax take the number over a NaN
      hi = std::fmax(hi, static_cast<float>(samples[j]));
    }
    out.emplace_back(lo, hi);
  }
  return out;
}

std::vector<std::pair<float, float>> peaks(std::span<const float> samples, std::uint32_t rate,
                                           std::uint32_t target_rate) {
  return peaks_of(samples, rate, target_rate);
}

std::vector<std::pair<float, float>> wide_peaks(std::span<const double> samples, std::uint32_t rate,
                                                std::uint32_t target_rate) {
  return peaks_of(samples, rate, target_rate);
}

std::vector<float> rms_db(std::span<const double> samples, std::size_t hop, std::size_t win) {
  if (hop == 0 || win == 0) {
    std::fputs("assertion failed: hop > 0 && win > 0\n", stderr);
    std::abort();
  }
  const std::size_t len = samples.size();
  const std::size_t frames = (len + hop - 1) / hop;
  std::vector<float> out(frames);
  const std::size_t half = win / 2;
  // Two cursors run the prefix sum forward to each window's start and end;
  // both ends only move forward, so the sums are those of a full prefix
  // array, added in the same order, without holding one.
  std::size_t at_start = 0, at_end = 0;
  double sum_start = 0.0, sum_end = 0.0;
  for (std::size_t k = 0; k < frames; ++k) {
    const std::size_t c = k * hop;
    const std::size_t start = std::min(c < half ? 0 : c - half, len);
    const std::size_t end = std::min(c + (win - half), len);
    for (; at_end < end; ++at_end) sum_end = sum_end + samples[at_end] * samples[at_end];
    for (; at_start < start; ++at_start)
      sum_start = sum_start + samples[at_start] * samples[at_start];
    const double energy = std::max(sum_end - sum_start, 0.0);
    out[k] = static_cast<float>(10.0 * std::log10(energy / static_cast<double>(win) + 1e-12));
  }
  return out;
}

std::vector<double> bandpass(std::span<const double> samples, std::uint32_t rate,
                             std::uint32_t low_hz, std::uint32_t high_hz) {
  return bandpass(std::vector<double>(samples.begin(), samples.end()), rate, low_hz, high_hz);
}

std::vector<double> bandpass(std::vector<double>&& samples, std::uint32_t rate,
                             std::uint32_t low_hz, std::uint32_t high_hz) {
  std::vector<double> x = std::move(samples);
  section(x, rate, low_hz, kTwoQ1, Pass::High);
  section(x, rate, low_hz, kTwoQ2, Pass::High);
  if (0.95 * 0.5 * static_cast<double>(rate) > static_cast<double>(high_hz)) {
    section(x, rate, high_hz, kTwoQ1, Pass::Low);
    section(x, rate, high_hz, kTwoQ2, Pass::Low);
  }
  return x;
}

}  // namespace vx_acoustic::dsp
