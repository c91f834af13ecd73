#pragma once
// JSON text of the JSON-valued columns and the opaque settings, through the
// record engine: compact text in, value trees out, and text that does not
// parse read as absent.

#include <optional>
#include <string>
#include <string_view>

#include "vx_core/json_value.hpp"

namespace vx_app::json_text {

// The value of a JSON text, or none when it does not parse.
std::optional<vx_core::json::Value> parse(std::string_view text);
// Compact text; floats in shortest round-trip form, non-finite ones as null.
std::string compact(const vx_core::json::Value& value);

// A single-precision number as the double that prints like it: 0.1f becomes
// 0.1, not 0.10000000149011612.
double widen(float value);

}  // namespace vx_app::json_text
