#pragma once
// The one gate through which components read environment variables. Only the
// log filter, VANTREL_LOG, is let through; every other name reads as unset
// without the environment being consulted, so the built-in locations, servers
// and defaults always apply. Tests that need an override inject it instead.

#include <expected>
#include <optional>
#include <string>
#include <string_view>

namespace vx_core::env {

struct VarError {
  enum class Kind {
    NotSet,      // not set, or not a name the gate lets through
    NotUnicode,  // set, but not valid UTF-8; `raw` holds the bytes
  };
  Kind kind;
  std::string raw;
};

// The variable's value as UTF-8 text.
std::expected<std::string, VarError> var(std::string_view name);

// The variable's raw bytes, whatever they are; nothing when unset or not let
// through.
std::optional<std::string> var_os(std::string_view name);

}  // namespace vx_core::env
