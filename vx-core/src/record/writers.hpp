#pragma once
// Shared by the writers: whether a field is left out, and value trees as text.

#include <string>

#include "vx_core/json_value.hpp"
#include "vx_core/record.hpp"

namespace vx_core::record::writers {

// True when the field's skip rule leaves it out for this value.
bool omitted(const FieldDesc& f, const void* value);
// Appends a value tree as JSON text (objects in their ascending key order),
// indented as if `depth` levels were open around it; false, with the text
// cut short, when it nests beyond an allowance of `left` levels.
bool append_value(std::string& out, const json::Value& v, const TextStyle& style, int depth,
                  int left);
// A path's text, or false when it is not valid UTF-8.
bool path_text(const std::filesystem::path& p, const std::string*& text);

inline constexpr const char* kBadPath = "path contains invalid UTF-8 characters";

}  // namespace vx_core::record::writers
