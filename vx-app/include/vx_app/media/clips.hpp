#pragma once
// A clips project: what cutting short clips out of one long video keeps
// between runs ("project.json" in the long video job's user-stage folder
// "clips"): the last request, the last estimate, spare candidates, how the
// last run ended, and the half-price batch of the run. Also the request made
// from the interface's arguments, the default request, and the failure texts
// of the clips threads and of a clip job's first step.

#include <cstdint>
#include <exception>
#include <expected>
#include <filesystem>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "vx_app/settings/settings.hpp"
#include "vx_core/json_value.hpp"
#include "vx_looks/clips.hpp"

namespace vx_app::clips {

struct Request {
  std::uint32_t count = 0;
  double min_s = 0;
  double max_s = 0;
  double target_s = 0;
  bool thinking = false;
  bool half_price = false;
  std::optional<settings::VideoOptions> defaults;
  friend bool operator==(const Request&, const Request&) = default;
};

struct BatchInfo {
  std::string id;
  std::int64_t submitted_at = 0;  // whole seconds since the Unix epoch
  std::string status;             // "in_progress", then "ended"
  std::uint32_t requests = 0;
  friend bool operator==(const BatchInfo&, const BatchInfo&) = default;
};

struct Project {
  std::optional<Request> request;
  std::optional<vx_core::json::Value> estimate;  // stored unchanged
  std::vector<vx_jobs::clips::find::Candidate> spares;
  std::string status;  // "", "done", "failed", "ready" or "stopped"
  std::optional<std::string> message;
  std::optional<BatchInfo> batch;
  friend bool operator==(const Project&, const Project&) = default;
};

// ---------------------------------------------------------------------------
// Requests

// From the interface's arguments: a missing target is the middle of the
// range, a missing thinking flag the `clips_thinking` setting.
Request make_request(std::uint32_t count, double min_s, double max_s,
                     std::optional<double> target_s, std::optional<bool> thinking, bool half_price,
                     std::optional<settings::VideoOptions> defaults, bool clips_thinking);
// The request of a project that has none, for a long video of `duration_s`.
Request default_request(double duration_s, bool clips_thinking);
// The long video's duration from its job summary's "duration_s": any JSON
// number, 0 for anything else or no summary.
double summary_duration(const vx_core::json::Value* summary);

// ---------------------------------------------------------------------------
// The project's changes

// A run starts: its request, no outcome, no batch; estimate and spares stay.
void run_started(Project& p, Request request);
// The AI service accepted batch `id` at `now`: true when the state report
// should be sent (a new batch, or a new id for the recorded one).
bool batch_accepted(Project& p, std::string_view id, std::int64_t now);

enum class Outcome : std::uint8_t { finished, failed, stopped, stopped_with_reason };
// A run ended: its status and message by its outcome (`text` is the error
// text or the reason), the batch ended.
void run_ended(Project& p, Outcome outcome, std::string_view text);

inline constexpr std::string_view kStoppedMessage =
    "Stopped. The clips finished before it are kept.";

// ---------------------------------------------------------------------------
// The file

std::filesystem::path project_path(const std::filesystem::path& clips_dir);
// The project, or the empty one when the file is missing or does not read;
// nothing is reported and the file stays.
Project load_project(const std::filesystem::path& clips_dir);
// Writes the project; a failure is logged, never reported to the caller.
void save_project(const std::filesystem::path& clips_dir, const Project& project);

// ---------------------------------------------------------------------------
// Failure texts

// "Clips stopped on an internal error: " and the failure's message.
std::string internal_failure(std::string_view message);

// Runs the work of a clips thread (a new run, a re-run or a rebuild): its own
// result when it returns, and an unexpected failure that escapes it as an
// ordinary failure, so the thread ends the run like any failed one.
template <class Work>
auto guarded(Work&& work) -> decltype(work()) {
  try {
    return work();
  } catch (const std::exception& e) {
    return std::unexpected(internal_failure(e.what()));
  } catch (const std::string& s) {
    return std::unexpected(internal_failure(s));
  } catch (const char* s) {
    return std::unexpected(internal_failure(s ? s : "unknown"));
  } catch (...) {
    return std::unexpected(internal_failure("unknown"));
  }
}

inline constexpr std::string_view kLongVideoRemoved = "Its long video was removed.";
inline constexpr std::string_view kLongVideoNotAnalysed = "Its long video isn't analysed.";

}  // namespace vx_app::clips
