#include "vx_app/progress_hooks.hpp"

namespace vx_app::progress_hooks {

Throttle::Throttle(Clock::duration every, Now now)
    : every_(every), now_(std::move(now)), last_(now_()) {}

bool Throttle::due() {
  const auto t = now_();
  if (t - last_ < every_) return false;
  last_ = t;
  return true;
}

PortraitProgress::PortraitProgress(
    std::int64_t job, std::function<void(std::int64_t, double)> store,
    std::function<std::optional<vx_core::json::Value>(std::int64_t)> state, Emitter& emitter,
    Now now)
    : job_(job),
      store_(std::move(store)),
      state_(std::move(state)),
      emitter_(emitter),
      throttle_(kPortraitEvery, std::move(now)) {}

void PortraitProgress::operator()(double fraction) {
  store_(job_, fraction);
  if (!throttle_.due()) return;
  if (auto s = state_(job_)) emitter_.emit("portrait://state", *s);
}

StepHook::StepHook(std::int64_t job, std::string key,
                   std::function<void(std::int64_t, std::string_view, std::string_view)> store,
                   std::function<void(std::int64_t)> emit_state, Now now)
    : job_(job),
      key_(std::move(key)),
      store_(std::move(store)),
      emit_state_(std::move(emit_state)),
      throttle_(kStepEvery, std::move(now)) {}

void StepHook::operator()(std::string_view text) {
  if (!throttle_.due()) return;
  store_(job_, key_, text);
  emit_state_(job_);
}

vx_core::json::Value job_state_payload(std::int64_t job) {
  return vx_core::json::Object{{"job_id", vx_core::json::Value(job)}};
}

}  // namespace vx_app::progress_hooks
