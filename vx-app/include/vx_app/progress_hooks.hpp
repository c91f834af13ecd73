#pragma once
// The progress callbacks that the threads of long interface operations hand
// to the job modules: what each stores and how often it tells the
// interface. Portrait progress stores every fraction and sends its state at
// most every 500 ms; reel and look steps drop a report inside their 200 ms
// window; a recorded voice-over take is placed and kept, a failure only
// logged.

#include <chrono>
#include <cstdint>
#include <expected>
#include <functional>
#include <optional>
#include <string>
#include <string_view>

#include "vx_app/emitter.hpp"
#include "vx_core/json_value.hpp"
#include "vx_core/log.hpp"

namespace vx_app::progress_hooks {

using Clock = std::chrono::steady_clock;
using Now = std::function<Clock::time_point()>;

// A timer set when made and reset whenever it lets an event through.
class Throttle {
 public:
  explicit Throttle(Clock::duration every, Now now = Clock::now);
  // True, and the timer reset, when `every` has passed since the last reset.
  bool due();

 private:
  Clock::duration every_;
  Now now_;
  Clock::time_point last_;
};

inline constexpr auto kPortraitEvery = std::chrono::milliseconds(500);
inline constexpr auto kStepEvery = std::chrono::milliseconds(200);

// For one job of the portrait thread.
class PortraitProgress {
 public:
  // `store` sets the job's fraction in the portrait progress map (under its
  // lock, when the job has an entry); `state` is the job's portrait state,
  // none when it cannot be had.
  PortraitProgress(std::int64_t job, std::function<void(std::int64_t, double)> store,
                   std::function<std::optional<vx_core::json::Value>(std::int64_t)> state,
                   Emitter& emitter, Now now = Clock::now);
  void operator()(double fraction);

 private:
  std::int64_t job_;
  std::function<void(std::int64_t, double)> store_;
  std::function<std::optional<vx_core::json::Value>(std::int64_t)> state_;
  Emitter& emitter_;
  Throttle throttle_;
};

// For one job and run key of the reel or look cut-out thread.
class StepHook {
 public:
  // `store` sets the step text of the run with this job and key, when there
  // is one; `emit_state` sends the feature's state event for the job.
  StepHook(std::int64_t job, std::string key,
           std::function<void(std::int64_t, std::string_view key, std::string_view text)> store,
           std::function<void(std::int64_t)> emit_state, Now now = Clock::now);
  void operator()(std::string_view text);

 private:
  std::int64_t job_;
  std::string key_;
  std::function<void(std::int64_t, std::string_view, std::string_view)> store_;
  std::function<void(std::int64_t)> emit_state_;
  Throttle throttle_;
};

// The "reel://state" and "look://state" payload: {"job_id": job}.
vx_core::json::Value job_state_payload(std::int64_t job);

// For the armed job of the voice-over recording thread: where the take
// goes, keeping it there, and what the recording is told.
template <class Take, class Place, class Placed>
struct TakeHook {
  std::function<Place(const Take&)> place;
  std::function<std::expected<void, std::string>(const Place&, const Take&)> keep;
  std::function<Placed(const Take&, const Place&)> placed;

  std::optional<Placed> operator()(const Take& take) const {
    const Place where = place(take);
    if (auto kept = keep(where, take); !kept) {
      vx_core::log::emit(vx_core::log::Level::Warn, "vx_app",
                         "keeping a voiceover take: " + kept.error());
      return std::nullopt;
    }
    return placed(take, where);
  }
};

}  // namespace vx_app::progress_hooks
