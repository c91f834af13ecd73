#include "vx_core/env.hpp"

#include <cstdlib>

#include "vx_core/utf8.hpp"

namespace vx_core::env {
namespace {

constexpr const char* kAllowed[] = {"VANTREL_LOG"};

// The allowed name as a C string, so the process environment is only ever
// asked for a name on the list.
const char* allowed(std::string_view name) {
  for (const char* a : kAllowed)
    if (name == a) return a;
  return nullptr;
}

}  // namespace

std::optional<std::string> var_os(std::string_view name) {
  const char* key = allowed(name);
  if (!key) return std::nullopt;
  const char* value = std::getenv(key);
  if (!value) return std::nullopt;
  return std::string(value);
}

std::expected<std::string, VarError> var(std::string_view name) {
  auto raw = var_os(name);
  if (!raw) return std::unexpected(VarError{VarError::Kind::NotSet, {}});
  if (!utf8::valid(*raw))
    return std::unexpected(VarError{VarError::Kind::NotUnicode, std::move(*raw)});
  return std::move(*raw);
}

}  // namespace vx_core::env
