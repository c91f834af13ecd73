#pragma once
// Timing spans: how long each step of a job takes. A step holds the Guard that
// span() returns for its length; when the guard goes away, one info event with
// the target "timing" and the message "step" reports the thread's job label,
// the step name and the duration in whole milliseconds.

#include <chrono>
#include <string>
#include <string_view>

namespace vx_core::timing {

using Clock = std::chrono::steady_clock;
using Instant = Clock::time_point;

class [[nodiscard]] Guard {
 public:
  Guard(Guard&& other) noexcept;
  // Ends this span first, as dropping it would.
  Guard& operator=(Guard&& other) noexcept;
  Guard(const Guard&) = delete;
  Guard& operator=(const Guard&) = delete;
  ~Guard();

 private:
  friend Guard span(std::string_view step);
  Guard(std::string_view step, Instant start) : step_(step), start_(start), active_(true) {}
  void end() noexcept;

  std::string_view step_;
  Instant start_;
  bool active_;
};

// Opens a span. The step name is not copied: it must outlive the guard
// (normally it is a string literal).
[[nodiscard]] Guard span(std::string_view step);

// Reports one step measured elsewhere, from start to end. Never fails; an end
// before the start reports a negative duration, and instants before the
// process's time origin count from the origin.
void record(std::string_view step, Instant start, Instant end);

// Replaces the calling thread's job label ("job17"). Threads start with an
// empty label and never inherit one: a thread started for a job sets the
// label its parent read with job() as its first action.
void set_job(std::string_view label);
std::string job();

// Whether import steps run one after another instead of overlapping.
bool serial_import();

}  // namespace vx_core::timing
