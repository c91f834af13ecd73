#pragma once
// Stage progress: every stage of a run reports where it is through one hook
// (a stage name and the fraction done within it). The run's hook turns the
// reports into the row's state and progress and into the "job://state" and
// "job://progress" events, throttled.

#include <chrono>
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

#include "vx_app/cancel.hpp"

namespace vx_app {

class AppCore;

// The stage hook a run lends to each stage step; only one caller holds it at
// a time.
class StageHook {
 public:
  virtual ~StageHook() = default;
  virtual void operator()(std::string_view stage, float fraction) = 0;
};

namespace progress {

// The fraction of the whole run at `fraction` within `stage` (clamped to
// 0..1); 1 for a name outside the table.
double overall_pct(std::string_view stage, float fraction);

// Seconds left, assuming the rest takes as long per fraction as so far; none
// while the overall fraction is at most 0.02.
std::optional<double> eta_seconds(double pct, double elapsed_seconds);

// Progress writes and events are held back within this interval unless a
// stage reports its end.
inline constexpr std::chrono::milliseconds kThrottle{100};

// The run's hook, `report_stage`.
class StageReporter final : public StageHook {
 public:
  using Clock = std::chrono::steady_clock;

  StageReporter(AppCore& core, std::int64_t job_id, CancelToken cancel,
                std::uint64_t stage_pause_ms, Clock::time_point run_start);
  void operator()(std::string_view stage, float fraction) override;
  const std::string& last_stage() const { return last_stage_; }

 private:
  AppCore& core_;
  std::int64_t job_id_;
  CancelToken cancel_;
  std::uint64_t pause_ms_;
  Clock::time_point run_start_;
  Clock::time_point last_write_;
  std::string last_stage_ = "probing";
};

}  // namespace progress
}  // namespace vx_app
