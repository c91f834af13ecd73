#pragma once
// Small routines of the application core that several operations share: one
// step of a feature's per-job state, balanced sums for filter expressions,
// request gates, the sort orders of the core's lists, and the small readers
// and writers of the accounts and AI side (AI notices, batch ids, redirect
// query values, HTML escaping, the machine's UTC offset).

#include <condition_variable>
#include <cstdint>
#include <expected>
#include <functional>
#include <map>
#include <memory>
#include <mutex>
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <type_traits>
#include <utility>
#include <variant>
#include <vector>

#include "vx_app/emitter.hpp"
#include "vx_core/json_value.hpp"

namespace vx_app {

// One step of a feature's state for one job, under the feature map's lock for
// the whole step (so steps of one feature never overlap). `step` is given the
// job's entry or none and answers (answer, new entry) or an error; an error
// leaves the map as it was.
template <class Entry, class Step>
auto with_job_state(std::mutex& lock, std::map<std::int64_t, Entry>& map, std::int64_t id,
                    Step&& step) {
  using Out = std::invoke_result_t<Step&, const Entry*>;
  using Result = std::expected<typename Out::value_type::first_type, typename Out::error_type>;
  std::lock_guard guard(lock);
  auto it = map.find(id);
  Out out = step(it == map.end() ? nullptr : &it->second);
  if (!out) return Result(std::unexpect, std::move(out).error());
  map.insert_or_assign(id, std::move(out->second));
  return Result(std::move(out->first));
}

// The terms joined with `separator` in balanced parentheses, so that a long
// sum stays shallow: a, b, c give (a+(b+c)); no terms give `empty`.
std::string join_balanced(std::span<const std::string> terms, char separator,
                          std::string_view empty);

// A request gate: at most `max` requests at once, the others wait.
struct Gate {
  explicit Gate(std::uint32_t max) : max(max) {}
  std::mutex mutex;
  std::condition_variable cv;
  std::uint32_t busy = 0;
  const std::uint32_t max;
};
// Takes a slot, waiting for one.
void acquire(Gate& gate);
// Gives a slot back and wakes one waiting request.
void release(Gate& gate);
// A slot held for one request: released at its end, also when the request
// ends by an exception.
class GateSlot {
 public:
  explicit GateSlot(Gate& gate) : gate_(&gate) { acquire(gate); }
  ~GateSlot() { release(*gate_); }
  GateSlot(const GateSlot&) = delete;
  GateSlot& operator=(const GateSlot&) = delete;

 private:
  Gate* gate_;
};

// -- Sort orders (all stable)

// The ids equal to `current` first, the others in their order.
void current_first(std::vector<std::string>& ids, std::string_view current);
// An object's "start" as a signed 64-bit whole number; 0 when missing,
// fractional or too large.
std::int64_t start_of(const vx_core::json::Value& object);
void sort_by_start(std::vector<vx_core::json::Value>& objects);
// Clips with a recording time (seconds) before clips without; times more
// than 0.001 apart by time; otherwise natural order of the names.
struct TimedName {
  std::optional<double> time;
  std::string name;
};
bool timed_before(const TimedName& a, const TimedName& b);
// The clips of a clips project: by clip index, rows without one last; then
// by id.
struct ClipOrder {
  std::optional<std::int64_t> clip_index;
  std::int64_t id = 0;
};
bool clip_before(const ClipOrder& a, const ClipOrder& b);

// -- The accounts and AI side

namespace ai {
// What AI calls tell the interface about the account and the connection.
struct Told {
  std::function<void()> update_required;
  std::function<void()> consent_required;
  std::function<void(bool)> offline;
  // Sends "account://update-required", "account://consent-required" and
  // "account://offline" {"offline": b} through the emitter.
  static Told emitting(std::shared_ptr<Emitter> emitter);
};
}  // namespace ai

// The relay's batch id: the object's "id" when it is text.
std::optional<std::string> batch_id(vx_core::json::Value value);
// The first value of `name` in a redirect's query, "+" and %XX decoded (a
// "%" without two hexadecimal digits stays); none when no piece has the key.
std::optional<std::string> query_value(std::string_view query, std::string_view name);
// "&", "<" and ">" escaped for element content.
std::string escape_html(std::string_view text);

// The machine's offset from UTC in seconds (east positive), read once per
// process from "/bin/date +%z"; 0 when that cannot be read.
std::int64_t local_offset();
// The offset a "+%z" output gives: "+0200" 7200, "-0430" -16200; 0 with
// fewer than four digits.
std::int64_t offset_of_zone(std::string_view text);

// Whether a job's motion cues must be picked.
namespace cues {
struct Running {
  std::string key;
};
struct Failed {
  std::string key;
  std::string message;
};
using Entry = std::variant<Running, Failed>;

struct Ready {};
struct AlreadyRunning {};
struct FailedBefore {
  std::string message;
};
struct Start {
  std::string key;
};
using Readiness = std::variant<Ready, AlreadyRunning, FailedBefore, Start>;

struct Wanted {
  bool hook = false;
  bool punches = false;
  bool lists = false;
};
// Whether the cues of one kind are stored for the cue-input text.
struct Stored {
  std::function<bool(std::string_view input)> hook;
  std::function<bool(std::string_view input)> punches;
  std::function<bool(std::string_view input)> lists;
};
// "cues:" input ":" and the three wanted flags, each "true" or "false".
std::string key_for(std::string_view input, const Wanted& wanted);
Readiness readiness(const Entry* entry, std::string_view input, std::string_view key,
                    const Wanted& wanted, const Stored& stored);
}  // namespace cues

}  // namespace vx_app
