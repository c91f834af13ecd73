#include "vx_core/timing.hpp"

#include <charconv>
#include <cmath>
#include <utility>

#include "timing_origin.hpp"
#include "vx_core/log.hpp"

namespace vx_core::timing {
namespace {

thread_local std::string t_job;

double ms_since_origin(Instant at, Instant origin) {
  if (at <= origin) return 0.0;
  auto since = at - origin;
  auto secs = std::chrono::duration_cast<std::chrono::seconds>(since);
  auto nanos = std::chrono::duration_cast<std::chrono::nanoseconds>(since - secs);
  return (static_cast<double>(secs.count()) + static_cast<double>(nanos.count()) / 1e9) * 1000.0;
}

// The shortest text that reads back as the same double; a whole number has
// no fraction ("1235", "-3").
std::string format_ms(double ms) {
  ms += 0.0;  // -0 (a sub-half-millisecond negative step) is shown as 0
  char buf[32];
  auto [end, ec] = std::to_chars(buf, buf + sizeof buf, ms);
  return std::string(buf, end);
}

}  // namespace

Instant origin() {
  static const Instant fixed = Clock::now();
  return fixed;
}

Guard::Guard(Guard&& other) noexcept
    : step_(other.step_), start_(other.start_), active_(std::exchange(other.active_, false)) {}

Guard& Guard::operator=(Guard&& other) noexcept {
  if (this != &other) {
    end();
    step_ = other.step_;
    start_ = other.start_;
    active_ = std::exchange(other.active_, false);
  }
  return *this;
}

Guard::~Guard() {
  end();
}

void Guard::end() noexcept {
  if (!std::exchange(active_, false)) return;
  record(step_, start_, Clock::now());
}

Guard span(std::string_view step) {
  origin();
  return Guard(step, Clock::now());
}

void record(std::string_view step, Instant start, Instant end) {
  try {
    std::string job = t_job;
    const Instant o = origin();
    double ms = std::round(ms_since_origin(end, o) - ms_since_origin(start, o));
    if (!log::enabled(log::Level::Info, "timing")) return;
    log::emit(log::Level::Info, "timing", "step",
              {{"job", std::move(job)}, {"step", std::string(step)}, {"ms", format_ms(ms)}});
  } catch (...) {
    // Measuring must never take a step down with it (an allocation or a
    // sink failing); the event is lost.
  }
}

void set_job(std::string_view label) {
  origin();
  t_job.assign(label);
}

std::string job() {
  return t_job;
}

bool serial_import() {
  static const bool serial = false;
  return serial;
}

}  // namespace vx_core::timing
