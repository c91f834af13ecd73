#pragma once
// JSON text to value trees and back, for the JSON-valued columns and the
// opaque settings. The one place where text is parsed in this component: it
// moves onto vx_core's record engine when that lands.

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
