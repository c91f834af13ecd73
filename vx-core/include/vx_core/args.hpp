#pragma once
// Reading the named arguments of a command call.
//
// The interface calls a command by name with one JSON object of named
// arguments (camelCase keys: "jobId", "minS", "onProgress"); commands that
// upload frames send raw bytes instead. A command's wrapper reads its
// arguments one after another, in the order of its parameters, and the first
// that cannot be read ends the call with the text the interface shows:
//
//   vx_core::args::Call call("update_plan", body);
//   auto job = args::read_arg<std::int64_t>(call, "jobId");
//   if (!job) return job.error();  // "invalid args `jobId` for command `update_plan`: ..."
//   auto patch = args::read_arg<PlanPatch>(call, "patch");
//
// Any described kind can be read: scalars (std::size_t with record::as_usize
// is named "usize"), strings, paths, lists, json::Value for raw JSON (never
// fails once found), records, enumerations, operation families and Channel.
// The argument's value is read as a parsed JSON value: its objects hold each
// key once, visited in ascending byte order, so the first wrong member in
// that order is the one reported; an operation's remaining entries follow
// the rules of an operation's content (ops.hpp).

#include <cstdint>
#include <expected>
#include <optional>
#include <string>
#include <string_view>

#include "vx_core/json.hpp"

namespace vx_core::args {

// A command call as the window shell hands it over: its name and its body.
// The call does not own the body.
class Call {
 public:
  Call(std::string_view command, const json::Value& body) : command_(command), body_(&body) {}
  static Call raw_bytes(std::string_view command) { return Call(command); }

  std::string_view command() const { return command_; }
  const json::Value* body() const { return body_; }  // null for raw bytes

 private:
  explicit Call(std::string_view command) : command_(command) {}
  std::string_view command_;
  const json::Value* body_ = nullptr;
};

// The value of a required argument, unread; or the lookup's reason: "command
// {command} missing required key {key}" (also for a body that is not an
// object), "command {command} expected a value for key {key} but the IPC call
// used a bytes payload", "command {command} has an argument with no name with
// a non-optional value".
std::expected<const json::Value*, std::string> command_arg(const Call& call, std::string_view key);

// "invalid args `{key}` for command `{command}`: {reason}".
std::string arg_error(const Call& call, std::string_view key, std::string_view reason);

// A channel of the window shell through which a running command sends
// messages, given as "__CHANNEL__:" and the channel's number.
struct Channel {
  std::uint64_t id = 0;
  friend bool operator==(const Channel&, const Channel&) = default;
};
const record::Kind& describe(record::Of<Channel>);

namespace detail {
// Reads the argument into *out by `k`; on failure `error` holds the argument
// error text. An optional argument that is absent leaves *out untouched.
bool read(const record::Kind& k, void* out, const Call& call, std::string_view key, bool optional,
          std::string& error);
}  // namespace detail

// A required argument: its value read as T, or the argument error text.
template <class T, class F = record::plain>
std::expected<T, std::string> read_arg(const Call& call, std::string_view key) {
  T out{};
  std::string error;
  if (!detail::read(record::kind_of<T, F>(), &out, call, key, false, error))
    return std::unexpected(std::move(error));
  return out;
}

// An optional argument: none when absent or null.
template <class T, class F = record::plain>
std::expected<std::optional<T>, std::string> read_opt_arg(const Call& call, std::string_view key) {
  std::optional<T> out;
  std::string error;
  if (!detail::read(record::kind_of<std::optional<T>, F>(), &out, call, key, true, error))
    return std::unexpected(std::move(error));
  return out;
}

}  // namespace vx_core::args
