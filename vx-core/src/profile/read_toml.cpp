// Reading a profile document through the section descriptions. Each problem
// is reported as "TOML parse error at line L, column C", the source line with
// a marker under the offending spot, and the reason; a problem without a
// known position is the reason alone.

#include <fmt/format.h>

#include "vx_core/profile.hpp"
#include "vx_core/profile/json.hpp"
#include "vx_core/record_toml.hpp"

namespace vx_core::profile {

namespace {

// Parser failures that stand for numbers beyond what the reader holds get
// the reasons callers can rely on; other syntax errors keep the parser's own.
std::string reason(std::string_view message) {
  const bool overflow = message.ends_with("is not representable in 64 bits") ||
                        message.ends_with("could not be interpreted as a value");
  if (overflow && message.starts_with("Error while parsing floating-point"))
    return "floating-point number overflowed";
  if (overflow && message.starts_with("Error while parsing") &&
      message.find(" integer: ") != std::string_view::npos)
    return "integer number overflowed";
  return std::string(message);
}

std::string report(std::string_view text, const record::Error& err) {
  if (!err.has_position()) return reason(err.message);
  std::string_view line = text;
  for (std::uint64_t l = 1; l < err.line; ++l) {
    auto nl = line.find('\n');
    line = nl == std::string_view::npos ? std::string_view{} : line.substr(nl + 1);
  }
  line = line.substr(0, line.find('\n'));
  if (line.ends_with('\r')) line.remove_suffix(1);
  const std::uint64_t column = err.column == 0 ? 1 : err.column;
  const std::string pad(fmt::formatted_size("{}", err.line) + 1, ' ');
  return fmt::format("TOML parse error at line {}, column {}\n{}|\n{} | {}\n{}|{}^\n{}", err.line,
                     column, pad, err.line, line, pad, std::string(column, ' '),
                     reason(err.message));
}

}  // namespace

std::expected<Profile, ProfileError> Profile::from_toml(std::string_view text) {
  auto p = record::from_toml<Profile>(text);
  if (!p) return std::unexpected(ProfileError(report(text, p.error())));
  return *std::move(p);
}

}  // namespace vx_core::profile
