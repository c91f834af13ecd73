#include "vx_acoustic/spectral.hpp"

#include <kiss_fftr.h>
#include <pthread.h>
#include <sched.h>

#include <algorithm>
#include <cmath>
#include <cstdlib>
#include <memory>
#include <numbers>
#include <string>
#include <thread>

#include "vx_core/timing.hpp"

namespace vx_acoustic::spectral {
namespace {

struct Band {
  std::size_t lo = 0;
  std::size_t hi = 0;
  bool empty() const { return hi <= lo; }
};

using FftPlan = std::unique_ptr<std::remove_pointer_t<kiss_fftr_cfg>, decltype(&kiss_fftr_free)>;

// What every worker shares read-only: the window and the bands. The FFT plan
// is per worker, because kissfft's real transform keeps its scratch inside
// the plan.
struct Plan {
  std::size_t nfft;
  std::size_t hop;
  std::size_t bins;  // nfft / 2 + 1
  std::vector<float> window;
  Band flat;
  Band white;
  std::size_t half;  // whitening neighbourhood half-width in bins
  // The bins whose log power some feature reads, [from, to).
  std::size_t ln_from = 0;
  std::size_t ln_to = 0;
};

Plan make_plan(std::uint32_t rate, std::size_t nfft, std::size_t hop) {
  Plan p{nfft, hop, nfft / 2 + 1, {}, {}, {}, 0};
  p.window.resize(nfft);
  for (std::size_t k = 0; k < nfft; ++k)
    p.window[k] =
        static_cast<float>(0.5 - 0.5 * std::cos(2.0 * std::numbers::pi * static_cast<double>(k) /
                                                static_cast<double>(nfft)));
  double bin = static_cast<double>(rate) / static_cast<double>(nfft);
  auto top = std::min<double>(static_cast<double>(nfft / 2), std::floor(5000.0 / bin));
  p.flat = {static_cast<std::size_t>(std::ceil(100.0 / bin)), static_cast<std::size_t>(top)};
  p.white = {static_cast<std::size_t>(std::ceil(200.0 / bin)), static_cast<std::size_t>(top)};
  p.half = std::max<std::size_t>(static_cast<std::size_t>(std::round(230.0 / bin)), 2);
  auto widen = [&](std::size_t from, std::size_t to) {
    if (p.ln_to == p.ln_from) {
      p.ln_from = from;
      p.ln_to = to;
    }
    p.ln_from = std::min(p.ln_from, from);
    p.ln_to = std::max(p.ln_to, to);
  };
  if (!p.flat.empty()) widen(p.flat.lo, p.flat.hi + 1);
  if (!p.white.empty())
    widen(p.white.lo - std::min(p.white.lo, p.half), std::min(p.white.hi + p.half, p.bins - 1) + 1);
  return p;
}

// One worker's buffers, allocated once and reused for every frame. Each
// sample enters the transform as a float, whatever type holds it.
template <class Sample>
class Worker {
 public:
  Worker(const Plan& plan, std::span<const Sample> x)
      : p_(plan),
        x_(x),
        fft_(kiss_fftr_alloc(static_cast<int>(plan.nfft), 0, nullptr, nullptr), &kiss_fftr_free),
        in_(plan.nfft),
        spec_(plan.bins),
        power_(plan.bins),
        logmag_(plan.bins),
        prev_(plan.bins),
        lnp_(plan.bins),
        prefix_(plan.bins + 1) {}

  // Frames [first, last) into the outputs' matching slices.
  void run(std::size_t first, std::size_t last, float* flux, float* flat, float* tonal) {
    if (first > 0) {
      transform(first - 1);
      std::swap(prev_, logmag_);
    }
    for (std::size_t i = first; i < last; ++i) {
      transform(i);
      float f = 0.0f;
      if (i > 0)
        for (std::size_t b = 0; b < p_.bins; ++b) f += std::max(logmag_[b] - prev_[b], 0.0f);
      flux[i] = f;
      flat[i] = flatness();
      tonal[i] = tonality();
      std::swap(prev_, logmag_);
    }
  }

 private:
  void transform(std::size_t i) {
    const auto n = static_cast<std::ptrdiff_t>(x_.size());
    const auto start =
        static_cast<std::ptrdiff_t>(i * p_.hop) - static_cast<std::ptrdiff_t>(p_.nfft / 2);
    for (std::size_t k = 0; k < p_.nfft; ++k) {
      auto j = start + static_cast<std::ptrdiff_t>(k);
      float s = (j >= 0 && j < n) ? static_cast<float>(x_[static_cast<std::size_t>(j)]) : 0.0f;
      in_[k] = s * p_.window[k];
    }
    kiss_fftr(fft_.get(), in_.data(), spec_.data());
    for (std::size_t b = 0; b < p_.bins; ++b) {
      float re = spec_[b].r, im = spec_[b].i;
      const float power = re * re + im * im;
      logmag_[b] = std::log(1.0f + 100.0f * std::sqrt(power));
      power_[b] = power;
    }
    // ln P of both flatness measures, computed once.
    for (std::size_t b = p_.ln_from; b < p_.ln_to; ++b)
      lnp_[b] = std::log(static_cast<double>(power_[b]) + 1e-14);
  }

  float flatness() const {
    if (p_.flat.empty()) return 1.0f;
    double log_sum = 0.0, sum = 0.0;
    for (std::size_t b = p_.flat.lo; b <= p_.flat.hi; ++b) {
      log_sum += lnp_[b];
      sum += static_cast<double>(power_[b]) + 1e-14;
    }
    auto k = static_cast<double>(p_.flat.hi - p_.flat.lo + 1);
    return static_cast<float>(std::exp(log_sum / k) / (sum / k));
  }

  float tonality() {
    const Band& w = p_.white;
    if (w.empty()) return 1.0f;
    // Only the bins some neighbourhood reaches are needed.
    const std::size_t from = w.lo - std::min(w.lo, p_.half);
    const std::size_t to = std::min(w.hi + p_.half, p_.bins - 1);
    prefix_[from] = 0.0;
    for (std::size_t b = from; b <= to; ++b) prefix_[b + 1] = prefix_[b] + lnp_[b];
    double f_sum = 0.0, e_sum = 0.0;
    for (std::size_t k = w.lo; k <= w.hi; ++k) {
      std::size_t a = k - std::min(k, p_.half);
      std::size_t z = std::min(k + p_.half, p_.bins - 1);
      double mean = (prefix_[z + 1] - prefix_[a]) / static_cast<double>(z - a + 1);
      double f = lnp_[k] - mean;
      f_sum += f;
      e_sum += std::exp(f);
    }
    auto k = static_cast<double>(w.hi - w.lo + 1);
    return static_cast<float>(std::exp(f_sum / k) / (e_sum / k));
  }

  const Plan& p_;
  std::span<const Sample> x_;
  FftPlan fft_;
  std::vector<float> in_;
  std::vector<kiss_fft_cpx> spec_;
  std::vector<float> power_, logmag_, prev_;
  std::vector<double> lnp_, prefix_;
};

}  // namespace

std::size_t available_processors() {
  cpu_set_t set;
  if (sched_getaffinity(0, sizeof set, &set) == 0) {
    int n = CPU_COUNT(&set);
    if (n > 0) return static_cast<std::size_t>(n);
  }
  return std::max(1u, std::thread::hardware_concurrency());
}

namespace {

template <class Sample>
Spectra analyze_frames(std::span<const Sample> samples, std::uint32_t rate, std::size_t nfft,
                       std::size_t hop, std::size_t workers) {
  Spectra out;
  out.nfft = nfft;
  out.hop = hop;
  const std::size_t frames = (samples.size() + hop - 1) / hop;
  out.flux.assign(frames, 0.0f);
  out.flatness.assign(frames, 0.0f);
  out.tonality.assign(frames, 0.0f);
  if (frames == 0) return out;
  const Plan plan = make_plan(rate, nfft, hop);
  workers = std::clamp<std::size_t>(workers, 1, 8);
  const std::size_t chunk = std::max<std::size_t>((frames + workers - 1) / workers, 1);
  auto work = [&](std::size_t first) {
    Worker<Sample> w(plan, samples);
    w.run(first, std::min(first + chunk, frames), out.flux.data(), out.flatness.data(),
          out.tonality.data());
  };
  if (chunk >= frames) {
    work(0);  // one chunk: no thread needed
    return out;
  }
  {
    const std::string job = vx_core::timing::job();
    std::vector<std::jthread> threads;
    for (std::size_t first = 0; first < frames; first += chunk)
      threads.emplace_back([&, first] {
        pthread_setname_np(pthread_self(), "vx-spectral");
        vx_core::timing::set_job(job);
        work(first);
      });
  }  // joined here
  return out;
}

}  // namespace

Spectra analyze_with_workers(std::span<const double> samples, std::uint32_t rate, std::size_t nfft,
                             std::size_t hop, std::size_t workers) {
  return analyze_frames(samples, rate, nfft, hop, workers);
}

Spectra analyze_with_workers(std::span<const float> samples, std::uint32_t rate, std::size_t nfft,
                             std::size_t hop, std::size_t workers) {
  return analyze_frames(samples, rate, nfft, hop, workers);
}

Spectra analyze(std::span<const double> samples, std::uint32_t rate, std::size_t nfft,
                std::size_t hop) {
  return analyze_with_workers(samples, rate, nfft, hop, available_processors());
}

}  // namespace vx_acoustic::spectral
