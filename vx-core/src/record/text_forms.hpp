#pragma once
// The small text forms that every reader and writer shares: shortest floats,
// JSON string escapes, and the words of reading-error messages.

#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

namespace vx_core::record::text {

// Shortest decimal text that reads back to the same value at its width, laid
// out by the decimal exponent v of its first digit: plain for -5 <= v <= 15
// (doubles) or -6 <= v <= 12 (singles), a whole value keeping ".0"; otherwise
// "1e16", "2.5e-7" ("1e+16" with exponent_plus). Non-finite values are
// written "NaN", "inf" and "-inf" (writers put null instead).
void append_f64(std::string& out, double v, bool exponent_plus = false);
void append_f32(std::string& out, float v, bool exponent_plus = false);
std::string f64(double v);

// The double narrowed to single precision, beyond the single range infinite.
float narrow(double v);

// A JSON string in double quotes: quotation mark and backslash escaped, \b \t
// \n \f \r, other bytes below 0x20 as \u00xx; everything else unchanged.
void append_quoted(std::string& out, std::string_view s);

// Found words of "invalid type" and "invalid value" messages. Texts from
// the input are shown clipped (error::clipped), here and in the messages
// below that name a key or a variant.
std::string found_string(std::string_view s);  // string "a\"b"
std::string found_int(std::uint64_t v);        // integer `5`
std::string found_int(std::int64_t v);
std::string found_float(double v);  // floating point `2.0`
std::string found_bool(bool v);     // boolean `true`

// "`a`", "`a` or `b`", "one of `a`, `b`, `c`"; empty for no names.
std::string one_of(const std::vector<std::string_view>& names);

std::string invalid_type(std::string_view found, std::string_view expected);
std::string invalid_value(std::string_view found, std::string_view expected);
std::string invalid_length(std::uint64_t n, std::string_view expected);
std::string with_elements(std::string_view expecting, std::size_t n);  // "struct X with 2 elements"
std::string in_sequence(std::size_t n);                                // "2 elements in sequence"
std::string missing_field(std::string_view key);
std::string duplicate_field(std::string_view key);
std::string unknown_field(std::string_view key);  // without the keys a record takes
std::string unknown_field(std::string_view key, std::string_view keys_list);
std::string unknown_variant(std::string_view name, std::string_view names_list);

}  // namespace vx_core::record::text
