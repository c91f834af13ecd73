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

Biquad::Biquad(std::uint32_t rate, double hz, double two_q, bool high) {
  const double w0 = 2.0 * std::numbers::pi * hz / static_cast<double>(rate);
  const double c = std::cos(w0);
  const double alpha = std::sin(w0) / two_q;
  double b0, b1;
  if (high) {
    b0 = (1.0 + c) / 2.0;
    b1 = -(1.0 + c);
  } else {
    b0 = (1.0 - c) / 2.0;
    b1 = 1.0 - c;
  }
  const double a0 = 1.0 + alpha, a1 = -2.0 * c, a2 = 1.0 - alpha;
  nb0_ = b0 / a0, nb1_ = b1 / a0, nb2_ = b0 / a0, na1_ = a1 / a0, na2_ = a2 / a0;
}

void Biquad::run(std::span<double> x) {
  for (double& v : x) {
    double y = nb0_ * v + nb1_ * x1_ + nb2_ * x2_ - na1_ * y1_ - na2_ * y2_;
    x2_ = x1_;
    x1_ = v;
    y2_ = y1_;
    y1_ = y;
    v = y;
  }
}

Biquad Biquad::highpass(std::uint32_t rate, double hz, double q) {
  return Biquad(rate, hz, 2.0 * q, true);
}

std::vector<Biquad> Biquad::bandpass(std::uint32_t rate, std::uint32_t low_hz,
                                     std::uint32_t high_hz) {
  std::vector<Biquad> out{Biquad(rate, low_hz, kTwoQ1, true), Biquad(rate, low_hz, kTwoQ2, true)};
  if (0.95 * 0.5 * static_cast<double>(rate) > static_cast<double>(high_hz)) {
    out.emplace_back(rate, high_hz, kTwoQ1, false);
    out.emplace_back(rate, high_hz, kTwoQ2, false);
  }
  return out;
}

RmsStream::RmsStream(std::uint64_t total, std::size_t hop, std::size_t win)
    : total_(total), hop_(hop), win_(win), half_(win / 2) {
  if (hop == 0 || win == 0) {
    std::fputs("assertion failed: hop > 0 && win > 0\n", stderr);
    std::abort();
  }
  out_.reserve(static_cast<std::size_t>((total + hop - 1) / hop));
}

// Two running sums follow each window's start and end; both only move
// forward, so they are the sums a full prefix array would hold, added in the
// same order, while only the samples between them are kept.
void RmsStream::push(std::span<const double> samples) {
  for (double v : samples) {
    pending_.push_back(v);
    sum_end_ = sum_end_ + v * v;
    ++have_;
    emit(false);
  }
}

std::vector<float> RmsStream::finish() {
  emit(true);
  return std::move(out_);
}

void RmsStream::emit(bool at_end) {
  const std::uint64_t frames = (total_ + hop_ - 1) / hop_;
  while (out_.size() < frames) {
    const std::uint64_t c = static_cast<std::uint64_t>(out_.size()) * hop_;
    const std::uint64_t start = std::min<std::uint64_t>(c < half_ ? 0 : c - half_, total_);
    const std::uint64_t end = std::min<std::uint64_t>(c + (win_ - half_), total_);
    if (end > have_ && !at_end) return;
    for (; at_start_ < start && !pending_.empty(); ++at_start_) {
      const double v = pending_.front();
      pending_.pop_front();
      sum_start_ = sum_start_ + v * v;
    }
    const double energy = std::max(sum_end_ - sum_start_, 0.0);
    out_.push_back(
        static_cast<float>(10.0 * std::log10(energy / static_cast<double>(win_) + 1e-12)));
  }
}

void highpass_section(std::span<double> x, std::uint32_t rate, double hz, double q) {
  Biquad::highpass(rate, hz, q).run(x);
}

std::vector<std::pair<float, float>> peaks(std::span<const float> samples, std::uint32_t rate,
                                           std::uint32_t target_rate) {
  PeakStream s(samples.size(), rate, target_rate);
  s.push(samples);
  return s.finish();
}

PeakStream::PeakStream(std::uint64_t total, std::uint32_t rate, std::uint32_t target_rate)
    : total_(total), rate_(rate), target_(target_rate) {
  const std::uint64_t prod = total * target_rate;
  bins_ = prod / rate + (prod % rate != 0 ? 1 : 0);
  out_.reserve(static_cast<std::size_t>(bins_));
  next_edge_ = edge(1);
}

std::uint64_t PeakStream::edge(std::uint64_t i) const {
  return std::min(total_, i * rate_ / target_);
}

void PeakStream::push(std::span<const float> samples) {
  for (float v : samples) {
    while (out_.size() < bins_ && at_ >= next_edge_) close_bin();
    lo_ = std::fmin(lo_, v);  // fmin/fmax take the number over a NaN
    hi_ = std::fmax(hi_, v);
    ++at_;
  }
}

void PeakStream::close_bin() {
  out_.emplace_back(lo_, hi_);
  lo_ = hi_ = 0.0f;
  next_edge_ = edge(out_.size() + 1);
}

std::vector<std::pair<float, float>> PeakStream::finish() {
  while (out_.size() < bins_) close_bin();
  return std::move(out_);
}

std::vector<float> rms_db(std::span<const double> samples, std::size_t hop, std::size_t win) {
  RmsStream s(samples.size(), hop, win);
  s.push(samples);
  return s.finish();
}

std::vector<double> bandpass(std::span<const double> samples, std::uint32_t rate,
                             std::uint32_t low_hz, std::uint32_t high_hz) {
  std::vector<double> x(samples.begin(), samples.end());
  for (auto& b : Biquad::bandpass(rate, low_hz, high_hz)) b.run(x);
  return x;
}

}  // namespace vx_acoustic::dsp
