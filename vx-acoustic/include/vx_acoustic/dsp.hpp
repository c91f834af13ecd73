#pragma once
// Signal primitives of acoustic analysis: waveform peaks, windowed RMS level
// in dB and a Butterworth band filter. Filtering and summing run in 64-bit
// floating point; stored series are 32-bit.

#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <memory>
#include <span>
#include <utility>
#include <vector>

namespace vx_acoustic::dsp {

// (minimum, maximum) per window of rate ÷ target_rate samples, both starting
// at 0 (so a minimum is never above 0 and a maximum never below); NaN
// samples are ignored. `rate` must not be 0.
std::vector<std::pair<float, float>> peaks(std::span<const float> samples, std::uint32_t rate,
                                           std::uint32_t target_rate);
// peaks of `total` samples given a slice at a time.
class PeakStream {
 public:
  PeakStream(std::uint64_t total, std::uint32_t rate, std::uint32_t target_rate);
  void push(std::span<const float> samples);
  std::vector<std::pair<float, float>> finish();

 private:
  std::uint64_t edge(std::uint64_t i) const;
  void close_bin();
  std::uint64_t total_, rate_, target_, bins_ = 0, at_ = 0, next_edge_ = 0;
  float lo_ = 0.0f, hi_ = 0.0f;
  std::vector<std::pair<float, float>> out_;
};

// Level every `hop` samples over a window of `win` samples centred on the
// frame, clipped at the ends but always divided by `win`: digital silence
// reads −120 dB. hop and win must be positive (a caller's bug otherwise).
std::vector<float> rms_db(std::span<const double> samples, std::size_t hop, std::size_t win);

// Fourth-order Butterworth high-pass at `low_hz`, then, when `high_hz` is
// below 0.95 × Nyquist, fourth-order low-pass at `high_hz`.
std::vector<double> bandpass(std::span<const double> samples, std::uint32_t rate,
                             std::uint32_t low_hz, std::uint32_t high_hz);

// One second-order section that keeps its state between slices: long audio
// filtered a slice at a time comes out as it would in one go.
class Biquad {
 public:
  Biquad(std::uint32_t rate, double hz, double two_q, bool high);
  // The section of highpass_section.
  static Biquad highpass(std::uint32_t rate, double hz, double q);
  // The sections of bandpass, in order.
  static std::vector<Biquad> bandpass(std::uint32_t rate, std::uint32_t low_hz,
                                      std::uint32_t high_hz);
  void run(std::span<double> x) {
    for (double& v : x) v = step(v);
  }
  double step(double v) {
    const double y = nb0_ * v + nb1_ * x1_ + nb2_ * x2_ - na1_ * y1_ - na2_ * y2_;
    x2_ = x1_;
    x1_ = v;
    y2_ = y1_;
    y1_ = y;
    return y;
  }

 private:
  double nb0_ = 0, nb1_ = 0, nb2_ = 0, na1_ = 0, na2_ = 0;
  double x1_ = 0, x2_ = 0, y1_ = 0, y2_ = 0;
};

// rms_db of `total` samples given a slice at a time, keeping only the
// samples of one window.
class RmsStream {
 public:
  RmsStream(std::uint64_t total, std::size_t hop, std::size_t win);
  // Between two marks the sum runs in a register; the additions are those of
  // add, in the same order, so the result is the same.
  void push(std::span<const double> samples) {
    std::size_t i = 0;
    while (i < samples.size()) {
      if (at_ == mark_) note_marks();
      const std::size_t run =
          static_cast<std::size_t>(std::min<std::uint64_t>(samples.size() - i, mark_ - at_));
      double sum = sum_;
      for (std::size_t k = i; k < i + run; ++k) sum += samples[k] * samples[k];
      sum_ = sum;
      at_ += run;
      i += run;
    }
  }
  void add(double v) {
    if (at_ == mark_) note_marks();
    sum_ += v * v;
    ++at_;
  }
  std::vector<float> finish();

 private:
  std::uint64_t start(std::uint64_t k) const {
    const std::uint64_t c = k * hop_;
    return std::min<std::uint64_t>(c < half_ ? 0 : c - half_, total_);
  }
  std::uint64_t end(std::uint64_t k) const {
    return std::min<std::uint64_t>(k * hop_ + (win_ - half_), total_);
  }
  // Records the running sum where windows start or end at the current
  // sample, and finds the next such sample.
  void note_marks();
  std::uint64_t total_, hop_, win_, half_, frames_;
  std::uint64_t at_ = 0, next_start_ = 0, next_end_ = 0, mark_ = 0;
  double sum_ = 0.0;
  std::vector<double> starts_, ends_;
};

// Floats written once in order and read back whole. Nothing is zeroed
// before it is written, and a large store asks for huge pages: filling an
// hour of audio then costs a few hundred page faults, not a few hundred
// thousand.
class FloatStore {
 public:
  explicit FloatStore(std::size_t capacity = 0);
  // Room for n more values, which the caller writes.
  float* extend(std::size_t n);
  std::span<const float> view() const { return {data_.get(), size_}; }
  void release();

 private:
  void reserve(std::size_t capacity);
  struct Free {
    void operator()(float* p) const;
  };
  std::unique_ptr<float[], Free> data_;
  std::size_t size_ = 0, capacity_ = 0;
};

// One second-order high-pass section of quality q, in place, from rest.
void highpass_section(std::span<double> x, std::uint32_t rate, double hz, double q);

}  // namespace vx_acoustic::dsp
