#include "vx_acoustic/dsp.hpp"

#include <sys/mman.h>

#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <cstring>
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
    : total_(total), hop_(hop), win_(win), half_(win / 2), frames_(0) {
  if (hop == 0 || win == 0) {
    std::fputs("assertion failed: hop > 0 && win > 0\n", stderr);
    std::abort();
  }
  frames_ = (total + hop - 1) / hop;
  starts_.resize(static_cast<std::size_t>(frames_));
  ends_.resize(static_cast<std::size_t>(frames_));
}

// One running sum, noted where each window starts and ends: the two notes
// are what a full prefix array would hold there, added in the same order,
// and no sample is kept.
void RmsStream::note_marks() {
  while (next_start_ < frames_ && start(next_start_) == at_) starts_[next_start_++] = sum_;
  while (next_end_ < frames_ && end(next_end_) == at_) ends_[next_end_++] = sum_;
  mark_ = std::min(next_start_ < frames_ ? start(next_start_) : total_,
                   next_end_ < frames_ ? end(next_end_) : total_);
  // Nothing further before the end: the rest is noted by finish.
  if (mark_ <= at_) mark_ = ~std::uint64_t{0};
}

std::vector<float> RmsStream::finish() {
  while (next_start_ < frames_) starts_[next_start_++] = sum_;
  while (next_end_ < frames_) ends_[next_end_++] = sum_;
  std::vector<float> out(static_cast<std::size_t>(frames_));
  for (std::size_t k = 0; k < out.size(); ++k) {
    const double energy = std::max(ends_[k] - starts_[k], 0.0);
    out[k] = static_cast<float>(10.0 * std::log10(energy / static_cast<double>(win_) + 1e-12));
  }
  starts_ = {};
  ends_ = {};
  return out;
}

namespace {
constexpr std::size_t kHugePage = std::size_t{2} << 20;
}

FloatStore::FloatStore(std::size_t capacity) {
  reserve(capacity);
}

void FloatStore::Free::operator()(float* p) const {
  std::free(p);
}

void FloatStore::reserve(std::size_t capacity) {
  if (capacity <= capacity_) return;
  const std::size_t bytes = (capacity * sizeof(float) + kHugePage - 1) / kHugePage * kHugePage;
  auto* p = static_cast<float*>(std::aligned_alloc(kHugePage, bytes));
  if (p == nullptr) {
    std::fputs("out of memory for the filtered audio\n", stderr);
    std::abort();
  }
  madvise(p, bytes, MADV_HUGEPAGE);  // a hint: without huge pages it works the same
  if (size_ > 0) std::memcpy(p, data_.get(), size_ * sizeof(float));
  data_.reset(p);
  capacity_ = bytes / sizeof(float);
}

float* FloatStore::extend(std::size_t n) {
  if (size_ + n > capacity_) reserve(std::max(size_ + n, capacity_ * 2));
  float* at = data_.get() + size_;
  size_ += n;
  return at;
}

void FloatStore::release() {
  data_.reset();
  size_ = capacity_ = 0;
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
