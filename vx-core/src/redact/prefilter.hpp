#pragma once
// Cheap scans that tell when a redaction pattern cannot match a text, so that
// the common text (a log line without secrets) runs no regular expression.
// Each is a necessary condition of a pattern's match, never a sufficient one.

#include <cstddef>
#include <string_view>

namespace vx_core::redact::detail {

constexpr bool is_ascii_digit(char c) {
  return c >= '0' && c <= '9';
}
constexpr bool is_ascii_alnum(char c) {
  return is_ascii_digit(c) || (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z');
}
constexpr char ascii_lower(char c) {
  return c >= 'A' && c <= 'Z' ? static_cast<char>(c - 'A' + 'a') : c;
}
// The characters of which every secret value is made.
constexpr bool is_value_char(char c) {
  return is_ascii_alnum(c) || c == '.' || c == '_' || c == '-';
}

bool has_ascii_alnum(std::string_view text);

// Whether the text holds a run of at least `len` value characters.
bool has_value_run(std::string_view text, std::size_t len);

// Whether some maximal run of hexadecimal digits in the text is exactly 40
// digits long.
bool has_hex_run_of_40(std::string_view text);

// The marker words of the marked-value patterns, one bit each; "passw"
// begins both password markers.
enum MarkerWord : unsigned {
  kToken = 1,
  kBearer = 2,
  kKey = 4,
  kAuthorization = 8,
  kSecret = 16,
  kPassword = 32,
  kAllMarkers = 63
};

// The marker words that may occur in the text in any letter case: a bit is
// clear only when its word surely does not. The two non-ASCII letters that a
// case-insensitive Unicode match equates with ASCII ones (the Kelvin sign
// with "k", the long s with "s") set every bit.
unsigned marker_words(std::string_view text);

// `marker_words` for the two markers whose values may be short (kPassword,
// kAuthorization) alone, by a faster scan for their rarest letters.
unsigned short_value_markers(std::string_view text);

}  // namespace vx_core::redact::detail
