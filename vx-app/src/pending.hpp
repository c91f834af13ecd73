#pragma once
// Stand-ins for services that land in other components. Each is the one call
// site of the real service in this component: when the service arrives, only
// the body in pending.cpp changes.
//
//   redact_public, redact_public_quiet, redact_json  -> vx_core::redact
//   shown_message                                    -> the error sentences of the app services
//   set_timing_job, TimingSpan, serial_import        -> vx_core::timing
//   env_var_os                                       -> vx_core::env

#include <chrono>
#include <optional>
#include <string>
#include <string_view>

#include "vx_core/json_value.hpp"

namespace vx_app::pending {

// The public form of an error text (secrets masked; flags provider names).
std::string redact_public(std::string_view text);
// The same without the flagging check; applied to a stored error when read.
std::string redact_public_quiet(std::string_view text);
// Redacts every string inside the value.
void redact_json(vx_core::json::Value& value);
// The plain sentence shown to the user for a stored error text.
std::string shown_message(std::string_view stored);

// Attributes the calling thread's timing spans to a job label ("job42").
void set_timing_job(std::string_view label);
// Records the time from its making to its end under a step name.
class TimingSpan {
 public:
  explicit TimingSpan(std::string_view step);
  ~TimingSpan();
  TimingSpan(const TimingSpan&) = delete;
  TimingSpan& operator=(const TimingSpan&) = delete;

 private:
  std::string_view step_;
  std::chrono::steady_clock::time_point start_;
};
// Whether import work runs one step at a time.
bool serial_import();

// An environment variable through the one gate, which lets only VANTREL_LOG
// through.
std::optional<std::string> env_var_os(std::string_view name);

}  // namespace vx_app::pending
