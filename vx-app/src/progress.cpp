#include "vx_app/progress.hpp"

#include <algorithm>
#include <array>
#include <cmath>
#include <thread>

#include "json_text.hpp"
#include "vx_app/app_core.hpp"

namespace vx_app::progress {
namespace {

struct Share {
  std::string_view stage;
  double base;
  double span;
};

constexpr std::array<Share, 9> kShares = {{
    {"probing", 0.0, 0.05},
    {"extracting", 0.05, 0.22},
    {"acoustic", 0.27, 0.30},
    {"transcribing", 0.57, 0.26},
    {"merging", 0.83, 0.04},
    {"retake", 0.87, 0.08},
    {"planning", 0.95, 0.03},
    {"verifying", 0.98, 0.02},
    {"combining", 0.0, 0.1},
}};

}  // namespace

double overall_pct(std::string_view stage, float fraction) {
  double f = std::clamp(static_cast<double>(fraction), 0.0, 1.0);
  if (std::isnan(fraction)) f = 0;
  for (const auto& s : kShares) {
    if (s.stage == stage) return s.base + s.span * f;
  }
  return 1.0;
}

std::optional<double> eta_seconds(double pct, double elapsed_seconds) {
  if (!(pct > 0.02)) return std::nullopt;
  return (1.0 - pct) * elapsed_seconds / pct;
}

StageReporter::StageReporter(AppCore& core, std::int64_t job_id, CancelToken cancel,
                             std::uint64_t stage_pause_ms, Clock::time_point run_start)
    : core_(core),
      job_id_(job_id),
      cancel_(std::move(cancel)),
      pause_ms_(stage_pause_ms),
      run_start_(run_start),
      last_write_(run_start - std::chrono::seconds(1)) {}

void StageReporter::operator()(std::string_view stage, float fraction) {
  double p = overall_pct(stage, fraction);
  if (stage != last_stage_) {
    last_stage_ = stage;
    // A name that is not a stage state is refused by the store; the report
    // still goes out.
    (void)core_.db().set_stage(job_id_, stage, p);
    core_.emit_job(job_id_);
  }
  if (fraction == 0.0f && pause_ms_ > 0) {
    auto until = Clock::now() + std::chrono::milliseconds(pause_ms_);
    while (Clock::now() < until && !cancel_.is_cancelled()) {
      std::this_thread::sleep_for(
          std::min<Clock::duration>(std::chrono::milliseconds(20), until - Clock::now()));
    }
  }
  auto now = Clock::now();
  if (now - last_write_ < kThrottle && fraction < 1.0f) return;
  last_write_ = now;
  (void)core_.db().set_progress(job_id_, p);

  using vx_core::json::Value;
  auto eta = eta_seconds(p, std::chrono::duration<double>(now - run_start_).count());
  core_.emitter().emit("job://progress",
                       Value(vx_core::json::Object{
                           {"job_id", Value(job_id_)},
                           {"stage", Value(std::string(stage))},
                           {"pct", std::isfinite(p) ? Value(p) : Value()},
                           {"stage_pct", Value(json_text::widen(fraction))},
                           {"eta_s", eta && std::isfinite(*eta) ? Value(*eta) : Value()},
                       }));
}

}  // namespace vx_app::progress
