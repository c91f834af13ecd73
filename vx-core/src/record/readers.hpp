#pragma once
// The readers of each source, for one another (a text reader hands an
// untagged value to the value reader).

#include <string>

#include "vx_core/json_value.hpp"
#include "vx_core/record.hpp"

namespace vx_core::record::readers {

// Reads `v` by `rules`; nested operation content by `content`. On failure
// `message` holds the reason (value trees have no positions).
bool from_value(const Kind& k, void* out, const json::Value& v, const ValueRules& rules,
                const ValueRules& content, std::string& message);

// A map key from its text: a string, an enumeration name or a number.
bool map_key(const Kind& key_kind, void* key, std::string_view text, NumberKeys rule,
             std::string& message);

}  // namespace vx_core::record::readers
