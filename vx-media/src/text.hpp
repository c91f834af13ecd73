#pragma once
// Small text readers shared by the parsers of tool output. Each accepts only
// the exact standard syntax it names and reports anything else as no value.

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

namespace vx_media::text {

// Removes Unicode white space at both ends (UTF-8 text).
std::string_view trim(std::string_view s);
// ASCII white space only, as tool output fields use.
std::string_view trim_ascii(std::string_view s);
// An optional "+", then one or more ASCII digits, within range.
std::optional<std::uint64_t> parse_u64(std::string_view s);
std::optional<std::uint32_t> parse_u32(std::string_view s);
// An optional "+" or "-", then one or more ASCII digits, within range.
std::optional<std::int64_t> parse_i64(std::string_view s);

// Length of the valid UTF-8 sequence at the front of s, or 0 with `bad` set
// to the length of the invalid prefix that one U+FFFD replaces.
std::size_t utf8_sequence(std::string_view s, std::size_t& bad);
// Nothing for valid UTF-8; otherwise where and how it breaks, in the
// wording "invalid utf-8 sequence of N bytes from index I" or "incomplete
// utf-8 byte sequence from index I".
std::optional<std::string> utf8_error(std::string_view bytes);

}  // namespace vx_media::text
