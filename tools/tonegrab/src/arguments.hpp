#pragma once
// The tool's number syntax and the way it writes a time back.

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

namespace tonegrab {

// An optional single sign, then decimal digits only, within 64 bits.
std::optional<std::int64_t> read_integer(std::string_view text);
// A C-locale floating-point number that fills the whole text; no leading
// blanks, nothing empty.
std::optional<double> read_seconds(const std::string& text);
// The shortest text that reads back as `value`; a whole number keeps ".0".
std::string seconds_text(double value);

}  // namespace tonegrab
