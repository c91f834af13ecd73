#include "vx_core/env.hpp"

#include <cstdlib>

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

// Strict UTF-8: no overlong forms, no surrogates, nothing above U+10FFFF.
bool valid_utf8(std::string_view s) {
  std::size_t i = 0;
  while (i < s.size()) {
    auto c = static_cast<unsigned char>(s[i]);
    if (c < 0x80) {
      ++i;
      continue;
    }
    std::size_t len;
    unsigned char lo = 0x80, hi = 0xBF;
    if (c >= 0xC2 && c <= 0xDF) {
      len = 2;
    } else if (c >= 0xE0 && c <= 0xEF) {
      len = 3;
      if (c == 0xE0) lo = 0xA0;
      if (c == 0xED) hi = 0x9F;
    } else if (c >= 0xF0 && c <= 0xF4) {
      len = 4;
      if (c == 0xF0) lo = 0x90;
      if (c == 0xF4) hi = 0x8F;
    } else {
      return false;
    }
    if (s.size() - i < len) return false;
    auto second = static_cast<unsigned char>(s[i + 1]);
    if (second < lo || second > hi) return false;
    for (std::size_t k = 2; k < len; ++k) {
      auto b = static_cast<unsigned char>(s[i + k]);
      if (b < 0x80 || b > 0xBF) return false;
    }
    i += len;
  }
  return true;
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
  if (!valid_utf8(*raw))
    return std::unexpected(VarError{VarError::Kind::NotUnicode, std::move(*raw)});
  return std::move(*raw);
}

}  // namespace vx_core::env
