#pragma once
// Small text readers shared by the parsers of tool output. Each accepts only
// the exact standard syntax it names and reports anything else as no value.

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

#include "vx_core/utf8.hpp"

namespace vx_media::text {

// Removes Unicode white space at both ends (UTF-8 text).
using vx_core::utf8::trim;
// ASCII white space only, as tool output fields use.
std::string_view trim_ascii(std::string_view s);
// An optional "+", then one or more ASCII digits, within range.
std::optional<std::uint64_t> parse_u64(std::string_view s);
std::optional<std::uint32_t> parse_u32(std::string_view s);
// An optional "+" or "-", then one or more ASCII digits, within range.
std::optional<std::int64_t> parse_i64(std::string_view s);

// Nothing for valid UTF-8; otherwise where and how it breaks, in the
// wording "invalid utf-8 sequence of N bytes from index I" or "incomplete
// utf-8 byte sequence from index I".
std::optional<std::string> utf8_error(std::string_view bytes);

}  // namespace vx_media::text
