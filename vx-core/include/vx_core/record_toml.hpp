#pragma once
// Reading described records from a TOML document (the editing profile): the
// same descriptions and data-error words as JSON, with TOML's own forms.
//
// Tables (standard, inline or dotted keys) read as objects, arrays as the
// positional form; elements beyond a record's or pair's length are ignored.
// An enumeration is a string naming the variant, or a one-entry table whose
// value is an empty table or array; other forms fail with "wanted string or
// table", "wanted exactly 1 element, found 0 elements", "wanted exactly 1
// element, more than 1 element", "expected empty table", "expected empty
// array" or "expected table, found {type}". The error's position is the
// offending node's (line and column counted from 1), when known; a syntax
// error carries the TOML parser's description.

#include <expected>
#include <string_view>

#include "vx_core/record.hpp"

namespace vx_core::record {

namespace erased {
bool read_toml(const Kind& k, void* out, std::string_view text, Error& err);
}

template <class T>
std::expected<T, Error> from_toml(std::string_view text) {
  T out{};
  Error err;
  if (!erased::read_toml(kind_of<T>(), &out, text, err)) return std::unexpected(std::move(err));
  return out;
}

}  // namespace vx_core::record
