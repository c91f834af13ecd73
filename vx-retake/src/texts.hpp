#pragma once
// The documents and JSON texts compiled into the component, byte for byte.

#include <string_view>

namespace vx_retake::texts {
std::string_view editing_rules();
std::string_view frozen_rules();
std::string_view stack_intro();
std::string_view stack_output();
std::string_view rules_opening();
std::string_view rules_closing();
std::string_view stack_schema();
std::string_view rules_schema();
std::string_view relay_spec();
}  // namespace vx_retake::texts
