#include "vx_core/args.hpp"

#include <charconv>

#include "vx_core/error.hpp"

namespace vx_core::args {
namespace {

constexpr std::string_view kChannelPrefix = "__CHANNEL__:";

std::string channel_text(const Channel& c) {
  return std::string(kChannelPrefix) + std::to_string(c.id);
}

std::expected<Channel, std::string> channel_from(std::string text) {
  std::string_view digits = text;
  Channel c;
  if (digits.starts_with(kChannelPrefix)) {
    digits.remove_prefix(kChannelPrefix.size());
    auto [end, ec] = std::from_chars(digits.data(), digits.data() + digits.size(), c.id);
    if (!digits.empty() && ec == std::errc() && end == digits.data() + digits.size()) return c;
  }
  return std::unexpected("invalid channel value `" + error::clipped(text) +
                         "`, expected a string in the `__CHANNEL__:ID` format");
}

// The argument's value; null when an optional argument is absent.
std::expected<const json::Value*, std::string> lookup(const Call& call, std::string_view key,
                                                      bool optional) {
  const std::string command(call.command());
  if (!optional && key.empty())
    return std::unexpected("command " + command +
                           " has an argument with no name with a non-optional value");
  if (!call.body())
    return std::unexpected("command " + command + " expected a value for key " + std::string(key) +
                           " but the IPC call used a bytes payload");
  const json::Value* v = call.body()->find(key);
  if (!v && !optional)
    return std::unexpected("command " + command + " missing required key " + std::string(key));
  return v;
}

}  // namespace

std::expected<const json::Value*, std::string> command_arg(const Call& call, std::string_view key) {
  return lookup(call, key, false);
}

std::string arg_error(const Call& call, std::string_view key, std::string_view reason) {
  std::string out = "invalid args `";
  out.append(key).append("` for command `").append(call.command()).append("`: ").append(reason);
  return out;
}

const record::Kind& describe(record::Of<Channel>) {
  static const record::Kind k = record::converted<Channel, std::string>(channel_text, channel_from);
  return k;
}

namespace detail {

bool read(const record::Kind& k, void* out, const Call& call, std::string_view key, bool optional,
          std::string& error) {
  auto v = lookup(call, key, optional);
  if (!v) {
    error = arg_error(call, key, v.error());
    return false;
  }
  if (!*v) return true;
  record::Error err;
  if (record::erased::read_value(k, out, **v, record::rules::parsed_value, err)) return true;
  error = arg_error(call, key, err.message);
  return false;
}

}  // namespace detail
}  // namespace vx_core::args
